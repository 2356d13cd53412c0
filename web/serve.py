#!/usr/bin/env python3
"""Serves the page's folder (web/out) over HTTP, and nothing outside it.

    python3 web/serve.py                      # http://127.0.0.1:8080/ on this machine only
    python3 web/serve.py --host 0.0.0.0       # also for a phone on the same network

Only regular files inside the folder are sent: a path that climbs out of it (.., encoded or not),
a symbolic link, a folder (no listings) or a hidden file is answered 404. Files are sent
gzip-compressed to browsers that accept it (the .wasm and .data shrink to a third), and never
kept in the browser's HTTP cache: the page's service worker keeps them, by content hash.
"""
import argparse
import gzip
import http.server
import os
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".png": "image/png", ".webmanifest": "application/manifest+json"}
COMPRESSIBLE = (".html", ".js", ".wasm", ".data", ".webmanifest")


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


class PageHandler(http.server.BaseHTTPRequestHandler):
    server_version = "runner-page"
    sys_version = ""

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
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        if "gzip" in self.headers.get("Accept-Encoding", "") and path.endswith(COMPRESSIBLE):
            body = gzip.compress(body, compresslevel=6)
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        # Cross-origin isolation: the page's clock then reads to microseconds, not a tenth of a
        # millisecond, which the frame-time figures need. The page loads nothing from elsewhere.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.server.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=8080, help="port (default 8080; 0 picks a free one)")
    parser.add_argument("--dir", default=os.path.join(HERE, "out"), help="the page's folder (default web/out)")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    args = parser.parse_args()
    root = os.path.realpath(args.dir)
    if not os.path.isfile(os.path.join(root, "index.html")):
        sys.exit(f"serve: no page in {root}: build it first with web/build.sh")
    if os.path.exists(os.path.join(root, "CMakeCache.txt")):
        sys.exit(f"serve: {root} is a build folder, not the page's: build with web/build.sh and serve web/out")
    with http.server.ThreadingHTTPServer((args.host, args.port), PageHandler) as server:
        server.root = root
        server.quiet = args.quiet
        host, port = server.server_address[:2]
        print(f"serving {root} on http://{host}:{port}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
