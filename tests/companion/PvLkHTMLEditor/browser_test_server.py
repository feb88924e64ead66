#!/usr/bin/python3
"""Loopback pages for the browser tests.

Paths:
  /page/NAME     a page titled NAME with a paragraph of text and a link to /page/next
  /redirect      302 to /page/moved
  /script        a page whose script writes into its title whether the program's channel is reachable
  /fileprobe     a page whose script tries to read a local file and writes the outcome into its title
  /never         headers and part of the body, then silence until the server stops
  /picture.png   a 12 x 7 red PNG
  /huge.png      a PNG signature followed by 25 MiB of zeros
"""
import struct
import sys
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PAGE = """<!DOCTYPE html><html><head><title>%s</title></head><body>
<p id="t">Hello searchable words</p><a id="out" href="/page/next">next</a></body></html>"""

SCRIPT = """<!DOCTYPE html><html><head><title>static</title></head><body><p>s</p><script>
document.title = (typeof qt === 'undefined' && typeof QWebChannel === 'undefined') ? 'no-channel' : 'channel';
</script></body></html>"""

PROBE = """<!DOCTYPE html><html><head><title>probing</title></head><body><script>
fetch('file:///etc/hostname').then(function(){document.title='read';}).catch(function(){document.title='blocked';});
</script></body></html>"""


def png(width, height):
    raw = b"".join(b"\x00" + b"\xff\x00\x00" * width for _ in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Handler(BaseHTTPRequestHandler):
    def _html(self, body):
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path.startswith("/page/"):
            self._html(PAGE % self.path[len("/page/"):])
        elif self.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/page/moved")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path == "/script":
            self._html(SCRIPT)
        elif self.path == "/fileprobe":
            self._html(PROBE)
        elif self.path == "/picture.png":
            data = png(12, 7)
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        elif self.path == "/huge.png":
            block = b"\x00" * (1024 * 1024)
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(8 + 25 * len(block)))
            self.end_headers()
            try:
                self.wfile.write(b"\x89PNG\r\n\x1a\n")
                for _ in range(25):
                    self.wfile.write(block)
            except OSError:
                pass
        elif self.path == "/never":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"<html><body><p>started")
            self.wfile.flush()
            while True:
                time.sleep(1)
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
