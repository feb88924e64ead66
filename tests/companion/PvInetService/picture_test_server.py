#!/usr/bin/python3
"""Loopback picture server for the download manager and the article picture tests.

Usage: picture_test_server.py FOLDER
Paths:
  /files/NAME          the bytes of FOLDER/NAME; the content type follows the name's extension
  /status/N            reply N with a short HTML body
  /slow/NAME?delay=S   FOLDER/NAME after S seconds
  /endless             a body without end (no Content-Length), until the client goes
  /redirect?to=U       302 to U
  /huge.png            a tiny PNG that declares 100000 x 100000 pixels
  /peak                JSON: the most /slow requests that were waiting at one time, then resets it
"""
import json
import os
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

FOLDER = sys.argv[1] if len(sys.argv) > 1 else "."
TYPES = {".png": "image/png", ".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".gif": "image/gif",
         ".html": "text/html", ".txt": "text/plain"}
lock = threading.Lock()
state = {"now": 0, "peak": 0}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def huge_png():
    ihdr = struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0)
    idat = zlib.compress(b"\0" * 64)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _reply(self, code, body, ctype):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _file(self, name):
        path = os.path.join(FOLDER, os.path.basename(name))
        if not os.path.isfile(path):
            self._reply(404, b"<html><body>Not Found</body></html>", "text/html")
            return
        with open(path, "rb") as f:
            data = f.read()
        self._reply(200, data, TYPES.get(os.path.splitext(name)[1].lower(), "application/octet-stream"))

    def do_GET(self):
        if self.path == "/peak":
            with lock:
                peak = state["peak"]
                state["peak"] = 0
            self._reply(200, json.dumps({"peak": peak}).encode(), "application/json")
            return
        try:
            self._handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def _handle(self):
        url = urlparse(self.path)
        q = {k: v[0] for k, v in parse_qs(url.query).items()}
        p = url.path
        if p.startswith("/files/"):
            self._file(p[len("/files/"):])
        elif p.startswith("/status/"):
            self._reply(int(p[len("/status/"):]), b"<html><body>status</body></html>", "text/html")
        elif p.startswith("/slow/"):
            # Counted while waiting only: the count drops before the reply, so a client that starts its next
            # transfer when one ends is never counted twice.
            with lock:
                state["now"] += 1
                state["peak"] = max(state["peak"], state["now"])
            try:
                time.sleep(float(q.get("delay", "1")))
            finally:
                with lock:
                    state["now"] -= 1
            self._file(p[len("/slow/"):])
        elif p == "/endless":
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Connection", "close")
            self.end_headers()
            block = b"\x89PNG\r\n\x1a\n" + b"\0" * 65528
            for _ in range(100000):  # bounded: about 6 GB, far past any limit
                self.wfile.write(block)
            self.close_connection = True
        elif p == "/redirect":
            self.send_response(302)
            self.send_header("Location", q.get("to", "/"))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif p == "/huge.png":
            self._reply(200, huge_png(), "image/png")
        else:
            self._reply(404, b"<html><body>Not Found</body></html>", "text/html")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
