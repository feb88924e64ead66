#!/usr/bin/python3
"""Loopback pages for the browser frames: every requested path is printed on its own line.

Paths:
  /pv_search.php?...  the search page, titled "results"
  /page/NAME          a page titled NAME
"""
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PAGE = "<!DOCTYPE html><html><head><title>%s</title></head><body><p>%s</p></body></html>"


class Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        print("GET " + self.path, flush=True)
        if self.path.startswith("/pv_search.php"):
            body = PAGE % ("results", "found")
        elif self.path.startswith("/page/"):
            name = self.path[len("/page/"):]
            body = PAGE % (name, name)
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
