# A loopback web server of the pictures in the folder argv[1]. A picture whose path holds "hold"
# is answered only after GET /release (or a minute); GET /holding tells how many wait for it.
import sys
import threading
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

release = threading.Event()
holding = 0
lock = threading.Lock()


class Handler(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, body):
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        global holding
        if self.path == "/release":
            release.set()
            self.answer(b"ok")
            return
        if self.path == "/holding":
            with lock:
                self.answer(str(holding).encode())
            return
        if "hold" in self.path:
            with lock:
                holding += 1
            release.wait(60)
            with lock:
                holding -= 1
        super().do_GET()


server = ThreadingHTTPServer(("127.0.0.1", 0), partial(Handler, directory=sys.argv[1]))
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
