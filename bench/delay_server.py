#!/usr/bin/python3
"""Loopback web server for the crawl benchmarks (standard library only).

Serves a folder on 127.0.0.1 and delays every answer by --delay-ms, as a distant server would.
Keeps connections open (HTTP/1.1) and answers each connection in its own thread. Prints
"PORT <n>" on its first line of output.
"""
import argparse
import os
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TYPES = {".html": "text/html", ".htm": "text/html", ".txt": "text/plain", ".css": "text/css",
         ".js": "application/javascript", ".png": "image/png", ".pdf": "application/pdf"}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        time.sleep(self.server.delay)
        rel = os.path.normpath(urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)).lstrip("/")
        full = os.path.realpath(os.path.join(self.server.root, rel))
        if full != self.server.root and not full.startswith(self.server.root + os.sep):
            return self.send(403, b"outside")
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        try:
            with open(full, "rb") as f:
                body = f.read()
        except OSError:
            return self.send(404, b"<html><head><title>Not here</title></head><body>Not found</body></html>")
        return self.send(200, body, TYPES.get(os.path.splitext(full)[1].lower(), "application/octet-stream"))

    def send(self, code, body, ctype="text/html"):
        try:
            self.send_response(code)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--delay-ms", type=float, default=20.0)
    ap.add_argument("--port", type=int, default=0)
    a = ap.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
    server.daemon_threads = True
    server.root = os.path.realpath(a.root)
    server.delay = a.delay_ms / 1000.0
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
