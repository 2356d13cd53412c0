#!/usr/bin/env python3
"""Serves the page's folder (web/out) over HTTP, and nothing outside it.

    python3 web/serve.py                      # http://127.0.0.1:8080/ on this machine only
    python3 web/serve.py --host 0.0.0.0       # also for a phone on the same network

Only regular files inside the folder are sent: a path that climbs out of it (.., encoded or not),
a symbolic link, a folder (no listings) or a hidden file is answered 404. The page's files are
sent compressed to browsers that accept it: brotli (the `brotli` tool) where it is smaller than
gzip, else gzip; each copy is made once per version of a file, not per request. Browsers keep
nothing without asking: every file has an ETag and is revalidated (304 when unchanged); the
page's service worker keeps them for offline visits, by content hash.

Fit to share: a connection that sends nothing for a while is closed, the listening queue is
deep, and when connections would use up the descriptors the process may have, the oldest are
closed first, so idle connections never stop it serving anyone.
"""
import argparse
import gzip
import hashlib
import http.server
import os
import resource
import shutil
import socket
import subprocess
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".png": "image/png",
         ".webmanifest": "application/manifest+json; charset=utf-8"}
COMPRESSIBLE = (".html", ".js", ".wasm", ".data", ".webmanifest")
IDLE_SECONDS = 10          # a connection that sends nothing for this long is closed
BACKLOG = 1024             # connections waiting to be accepted
SPARE_DESCRIPTORS = 64     # kept free for the files being sent and the copies being made


def resolve(root, target):
    """The file under `root` that the request target names, or None when it names none there."""
    if target.startswith(("http://", "https://")):   # the absolute form of a request line
        target = urllib.parse.urlsplit(target).path or "/"
    path = urllib.parse.urlsplit(target).path
    if not path.startswith("/"):
        return None
    parts = urllib.parse.unquote(path, errors="strict").split("/")[1:]
    if parts == [""]:
        parts = ["index.html"]
    for part in parts:
        # no climbing, no empty or hidden names ("//etc/passwd", ".git"), no other separators
        if part in ("", ".", "..") or part.startswith(".") or "\\" in part or "\0" in part:
            return None
    candidate = os.path.join(root, *parts)
    # Every step is a real folder or file of root, none a symbolic link to elsewhere.
    step = root
    for part in parts:
        step = os.path.join(step, part)
        if os.path.islink(step):
            return None
    if not os.path.isfile(candidate) or os.path.realpath(candidate) != candidate:
        return None
    return candidate


def accepted_encodings(header):
    """The content codings an Accept-Encoding header allows ("br;q=0" or "*;q=0" refuse)."""
    allowed, wildcard = {}, None
    for item in header.split(","):
        name, _, params = item.strip().partition(";")
        quality = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        name = name.strip().lower()
        if name == "*":
            wildcard = quality > 0
        elif name:
            allowed[name] = quality > 0
    return {coding for coding in ("br", "gzip") if allowed.get(coding, wildcard is True)}


class Versions:
    """Each version of a file read once, with its tag and its compressed copies, made once."""

    def __init__(self, brotli_tool):
        self.brotli_tool = brotli_tool
        self.lock = threading.Lock()
        self.entries = {}   # path -> (version, Entry)

    def get(self, path):
        status = os.stat(path)
        version = (status.st_mtime_ns, status.st_size, status.st_ino)
        with self.lock:
            kept = self.entries.get(path)
            if kept and kept[0] == version:
                return kept[1]
            entry = Entry(path, self.brotli_tool)
            self.entries[path] = (version, entry)
            return entry


class Entry:
    def __init__(self, path, brotli_tool):
        self.path = path
        self.brotli_tool = brotli_tool
        self.lock = threading.Lock()
        self.body = None
        self.copies = {}
        self.brotli_started = False

    def identity(self):
        with self.lock:
            if self.body is None:
                with open(self.path, "rb") as f:
                    self.body = f.read()
                self.tag = '"' + hashlib.sha256(self.body).hexdigest()[:20] + '"'
            return self.body

    def copy(self, coding):
        """The body in `coding`, or None when that copy is no smaller or not made yet. The gzip
        copy is made at once (a tenth of a second for the .wasm); brotli's best takes seconds,
        so it is made aside, and gzip goes out until it is there."""
        body = self.identity()
        if coding == "gzip":
            with self.lock:   # one request makes it; the others wait for it rather than make it again
                if "gzip" not in self.copies:
                    self.copies["gzip"] = smaller(gzip.compress(body, compresslevel=9, mtime=0), body)
                return self.copies["gzip"]
        with self.lock:
            if "br" in self.copies or not self.brotli_tool or self.brotli_started:
                return self.copies.get("br")
            self.brotli_started = True
        threading.Thread(target=self.make_brotli, daemon=True).start()
        return None

    def make_brotli(self):
        try:
            packed = subprocess.run([self.brotli_tool, "--stdout", "--quality=11", "-"], input=self.body,
                                    capture_output=True, check=True, timeout=600).stdout
        except (OSError, subprocess.SubprocessError):
            packed = None
        gzipped = self.copy("gzip")
        if packed is not None and gzipped is not None and len(packed) >= len(gzipped):
            packed = None   # brotli only where it helps
        with self.lock:
            self.copies["br"] = smaller(packed, self.body) if packed is not None else None


def smaller(packed, body):
    return packed if len(packed) < len(body) else None


def warm_up(server):
    """Makes the copies of every compressible file before the first visitor asks for them."""
    for folder, _, names in os.walk(server.root):
        for name in names:
            path = os.path.join(folder, name)
            if name.endswith(COMPRESSIBLE) and resolve(server.root, "/" + os.path.relpath(path, server.root)):
                try:
                    entry = server.versions.get(path)
                    entry.copy("gzip")
                    entry.copy("br")
                except OSError:
                    pass


class PageServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = BACKLOG

    def __init__(self, address, handler, root, quiet):
        super().__init__(address, handler)
        self.root = root
        self.quiet = quiet
        self.versions = Versions(shutil.which("brotli"))
        self.open_lock = threading.Lock()
        self.open_connections = {}   # socket -> when it was accepted
        soft, _ = resource.getrlimit(resource.RLIMIT_NOFILE)
        self.most_connections = max(16, soft - SPARE_DESCRIPTORS)

    def process_request(self, request, client_address):
        with self.open_lock:
            self.open_connections[request] = time.monotonic()
            if len(self.open_connections) > self.most_connections:
                # Shed the oldest: mostly idle ones, which would be closed soon anyway.
                for oldest in sorted(self.open_connections, key=self.open_connections.get)[:16]:
                    try:
                        oldest.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
        super().process_request(request, client_address)

    def shutdown_request(self, request):
        with self.open_lock:
            self.open_connections.pop(request, None)
        super().shutdown_request(request)

    def handle_error(self, request, client_address):
        pass   # a client that went away mid-answer is no error of ours


class PageHandler(http.server.BaseHTTPRequestHandler):
    server_version = "runner-page"
    sys_version = ""
    timeout = IDLE_SECONDS

    def do_GET(self):
        self.send_page(with_body=True)

    def do_HEAD(self):
        self.send_page(with_body=False)

    def send_page(self, with_body):
        try:
            path = resolve(self.server.root, self.path)
        except UnicodeDecodeError:
            path = None
        if path is None:
            self.send_error(404, "Not found")
            return
        try:
            entry = self.server.versions.get(path)
            body = entry.identity()
        except OSError:
            self.send_error(404, "Not found")
            return
        coding = None
        if path.endswith(COMPRESSIBLE):
            accepted = accepted_encodings(self.headers.get("Accept-Encoding", ""))
            for candidate in ("br", "gzip"):
                if candidate in accepted and entry.copy(candidate) is not None:
                    coding = candidate
                    body = entry.copy(candidate)
                    break
        # One tag per file version and coding, so a cache never mixes the two.
        tag = entry.tag if coding is None else entry.tag[:-1] + "-" + coding + '"'
        unchanged = tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]
        self.send_response(304 if unchanged else 200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("ETag", tag)
        if path.endswith(COMPRESSIBLE):
            self.send_header("Vary", "Accept-Encoding")
        if coding and not unchanged:
            self.send_header("Content-Encoding", coding)
        if not unchanged:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body and not unchanged:
            self.wfile.write(body)

    def end_headers(self):
        # Kept, but asked about every time: a rebuilt page is never shown from an old copy.
        self.send_header("Cache-Control", "no-cache")
        # Cross-origin isolation: the page's clock then reads to microseconds, not a tenth of a
        # millisecond, which the frame-time figures need. The page loads nothing from elsewhere.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.server.quiet:
            super().log_message(format, *args)


def raise_descriptor_limit():
    """As many connections as the system lets this process have (Debian's soft limit is 1,024)."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    wanted = hard if hard != resource.RLIM_INFINITY else 65536
    if soft < wanted:
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(wanted, 65536), hard))
        except (ValueError, OSError):
            pass


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=8080, help="port (default 8080; 0 picks a free one)")
    parser.add_argument("--dir", default=os.path.join(HERE, "out"), help="the page's folder (default web/out)")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    parser.add_argument("--descriptors", type=int, default=0, help=argparse.SUPPRESS)   # tests: a lower limit
    args = parser.parse_args()
    root = os.path.realpath(args.dir)
    if not os.path.isfile(os.path.join(root, "index.html")):
        sys.exit(f"serve: no page in {root}: build it first with web/build.sh")
    if os.path.exists(os.path.join(root, "CMakeCache.txt")):
        sys.exit(f"serve: {root} is a build folder, not the page's: build with web/build.sh and serve web/out")
    if args.descriptors > 0:
        resource.setrlimit(resource.RLIMIT_NOFILE, (args.descriptors, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))
    else:
        raise_descriptor_limit()
    threading.stack_size(512 * 1024)   # a thread per connection: small stacks, many connections
    with PageServer((args.host, args.port), PageHandler, root, args.quiet) as server:
        host, port = server.server_address[:2]
        threading.Thread(target=warm_up, args=(server,), daemon=True).start()
        print(f"serving {root} on http://{host}:{port}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
