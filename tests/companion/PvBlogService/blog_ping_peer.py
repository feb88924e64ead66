# Weblog ping services on one loopback port, by path; every call received is printed as one JSON line
# (path, method, parameters, content type).
#   /ok       takes weblogUpdates.extendedPing and weblogUpdates.ping
#   /plain    knows weblogUpdates.ping only: the extended call is a fault
#   /refuse   answers with flerror set and a message
import json
import xmlrpc.client
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        try:
            params, method = xmlrpc.client.loads(body)
        except Exception:
            self.send_error(400)
            return
        print(json.dumps({"path": self.path, "method": method, "params": list(params),
                          "type": self.headers.get("Content-Type", "")}), flush=True)
        if self.path == "/plain" and method != "weblogUpdates.ping":
            answer = xmlrpc.client.dumps(xmlrpc.client.Fault(-32601, "server error. requested method not found"),
                                         methodresponse=True)
        elif self.path == "/refuse":
            answer = xmlrpc.client.dumps(({"flerror": True, "message": "Blog &amp; address not accepted"},),
                                         methodresponse=True)
        elif self.path in ("/ok", "/plain"):
            answer = xmlrpc.client.dumps(({"flerror": False, "message": "Thanks for the ping."},), methodresponse=True)
        else:
            self.send_error(404)
            return
        data = answer.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
