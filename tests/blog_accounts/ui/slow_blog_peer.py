# A blog server that takes every request and holds its reply: it prints "HELD <path>" once the
# request is read and "GONE <path>" when the client closes the connection (it never answers before
# that, within the hour). Prints "PORT <n>" when it listens on 127.0.0.1.
import select
import socket
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def hold(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        print("HELD %s" % self.path, flush=True)
        for _ in range(3600):
            readable, _, _ = select.select([self.connection], [], [], 1.0)
            if readable:
                try:
                    if not self.connection.recv(1, socket.MSG_PEEK):
                        break
                except OSError:
                    break
        print("GONE %s" % self.path, flush=True)
        self.close_connection = True

    do_GET = hold
    do_POST = hold


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
sys.stdout.flush()
server.serve_forever()
