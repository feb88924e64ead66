# A blog's XML-RPC interface over https on a loopback port, with the certificate and key given
# (argv[1], argv[2]): it lists one blog to any user and takes any media file. Prints "PORT <n>" when
# it listens.
import ssl
import sys
from socketserver import ThreadingMixIn
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer


class Server(ThreadingMixIn, SimpleXMLRPCServer):
    daemon_threads = True


def users_blogs(*args):
    return [{"blogid": "1", "blogName": "Private Roads", "url": "https://127.0.0.1/", "xmlrpc": "", "isAdmin": True}]


def upload_file(blog_id, user, password, media):
    return {"id": "7", "file": media["name"], "url": "https://127.0.0.1/uploads/" + media["name"], "type": media["type"]}


server = Server(("127.0.0.1", 0), requestHandler=SimpleXMLRPCRequestHandler, logRequests=False, allow_none=True)
for name in ("blogger.getUsersBlogs", "metaWeblog.getUsersBlogs", "wp.getUsersBlogs"):
    server.register_function(users_blogs, name)
server.register_function(upload_file, "wp.uploadFile")
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
