# A loopback blog server answering metaWeblog.newMediaObject, and wp.uploadFile too when argv[2] is
# "wp"; stores each upload in the folder argv[1], with its type and the method that brought it.
import os
import sys
from xmlrpc.server import SimpleXMLRPCServer, SimpleXMLRPCRequestHandler
from xmlrpc.client import Fault

store = sys.argv[1]
count = [0]


class Handler(SimpleXMLRPCRequestHandler):
    rpc_paths = ("/xmlrpc.php",)

    def log_message(self, *args):
        pass


def upload(method, blog_id, user, password, media):
    if user != "writer" or password != "s3cret&<pw>":
        raise Fault(403, "Incorrect username or password.")
    if blog_id != "7":
        raise Fault(404, "Unknown blog.")
    count[0] += 1
    name = os.path.basename(media["name"])
    with open(os.path.join(store, name), "wb") as f:
        f.write(media["bits"].data)
    with open(os.path.join(store, name + ".type"), "w") as f:
        f.write(media["type"])
    with open(os.path.join(store, name + ".method"), "w") as f:
        f.write(method)
    return {"id": str(count[0]), "file": name, "url": "http://blog.example/media/" + name}


server = SimpleXMLRPCServer(("127.0.0.1", 0), requestHandler=Handler, logRequests=False, allow_none=True)
for method in ["metaWeblog.newMediaObject"] + (["wp.uploadFile"] if sys.argv[2:] == ["wp"] else []):
    server.register_function(lambda *a, m=method: upload(m, *a), method)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
