# A weblog ping service on 127.0.0.1 (python's own xmlrpc.server): takes weblogUpdates.ping and
# weblogUpdates.extendedPing at /ping and /other and prints every call as one JSON line (path, method
# and parameters).
import json
import sys
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer


PATH = [""]


class Quiet(SimpleXMLRPCRequestHandler):
    rpc_paths = ("/RPC2", "/ping", "/other")

    def log_message(self, *args):
        pass

    def do_POST(self):
        PATH[0] = self.path  # one request at a time
        super().do_POST()


def record(method):
    def call(*params):
        print(json.dumps({"path": PATH[0], "method": method, "params": list(params)}), flush=True)
        return {"flerror": False, "message": "Thanks for the ping."}
    return call


server = SimpleXMLRPCServer(("127.0.0.1", 0), requestHandler=Quiet, logRequests=False, allow_none=True)
server.register_function(record("weblogUpdates.ping"), "weblogUpdates.ping")
server.register_function(record("weblogUpdates.extendedPing"), "weblogUpdates.extendedPing")
print("PORT %d" % server.server_address[1], flush=True)
sys.stdout.flush()
server.serve_forever()
