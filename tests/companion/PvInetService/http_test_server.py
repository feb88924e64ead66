#!/usr/bin/python3
"""Loopback HTTP server for the transport and wrapper tests.

Usage: http_test_server.py [CERT KEY]   (with a certificate and key it speaks HTTPS)
Paths:
  /echo               JSON: method, path, headers, body_hex, and the request count of the path
  /redirect?to=U&code=C   reply C (default 302) with Location U
  /status/N           reply N with a short text body
  /slow?delay=S       wait S seconds before replying "late"
  /stall              headers and part of the body, then silence
  /truncated          Content-Length 1000 but only 10 bytes, then the connection closes
  /gzip               a gzip-encoded body when asked for gzip
  /deflate?raw=R      a deflate-encoded body (R=1: without the zlib wrapper)
  /badgzip            Content-Encoding gzip with a gzip stream cut in half
  /nothing            closes the connection without a reply
  /bytes?n=N          N bytes of data
  /range              the bytes of "0123456789" from the Range start
  /flaky?key=K&fail=N fails (503) the first N requests of key K, then replies "ok"
  /raw?hex=H&type=T   the given bytes with the given content type
  /stream?n=N         N bytes of data without a length: the body ends when the connection closes
  /zeros?n=N          N zero bytes, gzip-encoded (a few dozen bytes on the wire)
  /endless            data without end until the client goes; then /count?key=endless-closed goes up
  /count?key=K        the count of K as text
  /kept               HTTP/1.1, the connection kept open: the first request of a connection gets "kept",
                      a later one on the same connection is read and counted, and the connection closed
                      unanswered (as when a server drops an idle connection just as a request comes)
"""
import gzip
import json
import ssl
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

counts = {}
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    def parse_request(self):
        if not super().parse_request():
            return False
        if self.path == "/kept" and self.request_version == "HTTP/1.1":
            self.protocol_version = "HTTP/1.1"
            self.close_connection = (self.headers.get("Connection") or "").lower() == "close"
        else:
            # the other paths keep their one-request connections, even on a connection /kept kept open
            self.protocol_version = "HTTP/1.0"
            self.close_connection = True
        return True

    def _reply(self, code, body=b"", ctype="text/plain", extra=None):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _handle(self):
        url = urlparse(self.path)
        q = {k: v[0] for k, v in parse_qs(url.query).items()}
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with lock:
            counts[url.path] = counts.get(url.path, 0) + 1
            count = counts[url.path]
        p = url.path
        if p == "/echo":
            data = json.dumps({"method": self.command, "path": self.path,
                               "headers": {k.lower(): v for k, v in self.headers.items()},
                               "body_hex": body.hex(), "count": count}).encode()
            self._reply(200, data, "application/json")
        elif p == "/redirect":
            self._reply(int(q.get("code", "302")), b"moved", extra={"Location": q["to"]})
        elif p.startswith("/status/"):
            code = int(p.split("/")[2])
            self._reply(code, ("status %d" % code).encode())
        elif p == "/slow":
            time.sleep(float(q.get("delay", "2")))
            self._reply(200, b"late")
        elif p == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(float(q.get("delay", "5")))
        elif p == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
        elif p == "/gzip":
            plain = ("compressed text " * 100).encode()
            if "gzip" in (self.headers.get("Accept-Encoding") or ""):
                self._reply(200, gzip.compress(plain), extra={"Content-Encoding": "gzip"})
            else:
                self._reply(200, plain)
        elif p == "/deflate":
            plain = ("deflated text " * 100).encode()
            if q.get("raw") == "1":
                c = zlib.compressobj(wbits=-15)
                data = c.compress(plain) + c.flush()
            else:
                data = zlib.compress(plain)
            self._reply(200, data, extra={"Content-Encoding": "deflate"})
        elif p == "/badgzip":
            whole = gzip.compress("".join("line %d\n" % i for i in range(5000)).encode())
            self._reply(200, whole[: len(whole) // 2], extra={"Content-Encoding": "gzip"})
        elif p == "/kept":
            self.kept_requests = getattr(self, "kept_requests", 0) + 1
            if self.kept_requests > 1:
                self.close_connection = True
                return
            self._reply(200, b"kept")
        elif p == "/nothing":
            self.close_connection = True
            return
        elif p == "/bytes":
            self._reply(200, b"d" * int(q.get("n", "1000")), "application/octet-stream")
        elif p == "/range":
            data = b"0123456789"
            rng = self.headers.get("Range")
            if rng:
                start = int(rng.split("=")[1].split("-")[0])
                self._reply(206, data[start:], extra={"Content-Range": "bytes %d-9/10" % start})
            else:
                self._reply(200, data)
        elif p == "/flaky":
            key = "flaky:" + q.get("key", "")
            with lock:
                counts[key] = counts.get(key, 0) + 1
                n = counts[key]
            if n <= int(q.get("fail", "1")):
                self._reply(503, b"busy")
            else:
                self._reply(200, ("ok after %d" % n).encode())
        elif p == "/stream":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            self.wfile.write(b"s" * int(q.get("n", "1000")))
            self.close_connection = True
        elif p == "/zeros":
            self._reply(200, gzip.compress(bytes(int(q.get("n", "1000")))), "application/octet-stream",
                        {"Content-Encoding": "gzip"})
        elif p == "/endless":
            self.send_response(200)
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"e" * 4096)
                    self.wfile.flush()
            except OSError:
                with lock:
                    counts["endless-closed"] = counts.get("endless-closed", 0) + 1
            self.close_connection = True
        elif p == "/count":
            with lock:
                n = counts.get(q.get("key", ""), 0)
            self._reply(200, str(n).encode())
        elif p == "/raw":
            self._reply(200, bytes.fromhex(q.get("hex", "")), q.get("type", "text/plain"))
        else:
            self._reply(404, b"no such path")

    do_GET = do_POST = do_PUT = do_DELETE = _handle

    def log_message(self, fmt, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) >= 3:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
