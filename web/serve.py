#!/usr/bin/env python3
"""Serves the built page (web/out) over HTTP.

    python3 web/serve.py                      # http://127.0.0.1:8080/ on this machine only
    python3 web/serve.py --host 0.0.0.0       # also for a phone on the same network

Files are sent gzip-compressed to browsers that accept it (the .wasm and .data shrink to a
third), and never cached, so a rebuilt page is what the next reload gets.
"""
import argparse
import functools
import gzip
import http.server
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
COMPRESSIBLE = (".html", ".js", ".wasm", ".data")


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        # Cross-origin isolation: the page's clock then reads to microseconds, not a tenth of a
        # millisecond, which the frame-time figures need. The page loads nothing from elsewhere.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def do_GET(self):
        path = self.translate_path(self.path)
        accepts_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (accepts_gzip and path.endswith(COMPRESSIBLE) and os.path.isfile(path)):
            return super().do_GET()
        with open(path, "rb") as f:
            body = gzip.compress(f.read(), compresslevel=6)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        if not self.server.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=8080, help="port (default 8080; 0 picks a free one)")
    parser.add_argument("--dir", default=os.path.join(HERE, "out"), help="the built page (default web/out)")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dir, "index.html")):
        sys.exit(f"serve: no page in {args.dir}: build it first with web/build.sh")
    handler = functools.partial(PageHandler, directory=args.dir)
    with http.server.ThreadingHTTPServer((args.host, args.port), handler) as server:
        server.quiet = args.quiet
        host, port = server.server_address[:2]
        print(f"serving {args.dir} on http://{host}:{port}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
