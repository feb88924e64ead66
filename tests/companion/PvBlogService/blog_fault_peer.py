# Faulty blog servers on one loopback port (https when a certificate and key follow the blog's
# address), by path:
#   /html     an HTML page with status 200          /cut      an XML-RPC reply cut short
#   /doctype  a reply declaring a document type     /fault    fault 4711 with an escaped message
#   /slow     answers after 30 s (for cancelling)   /proxy    forwards to the blog at argv[1], but
#             drops the answer of the first metaWeblog.newPost it forwards (the post is made)
#   GET /page a page that names no pingback address
#   /moved    307 to /fault on this host             /away     307 to the same server named localhost
#   /huge     a well-formed reply one MB past the 64 MB reply cap
#   /ahead, /behind  forward to the blog; their Date header is two days ahead of, or behind, the clock
#   /record   forwards to the blog and keeps the dates of the posts it carries: GET /recorded lists
#             them (method, dateCreated as sent, whether date_created_gmt came too)
#   /kept     forwards to the blog over HTTP/1.1 connections kept alive; GET /kept/arm?method=NAME makes it
#             drop the next NAME call that arrives on a connection which already had an answer (the call
#             is forwarded, the connection closed unanswered); GET /kept/log lists every call it took
#             (method, digest of the request, whether its connection was reused, whether it was dropped)
#   /drop     forwards to the blog; GET /drop/arm?method=NAME makes it drop the answer of the next NAME
#             call (on /drop or /late): the blog does the call, the connection closes unanswered
#   /late     as /drop, for a blog whose clock runs an hour behind this machine's: the dates of its
#             answers and their Date header are an hour early (posts dated by the blog only)
import datetime
import email.utils
import hashlib
import json
import socket
import re
import ssl
import sys
import threading
import time
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

blog = sys.argv[1] if len(sys.argv) > 1 else ""
dropped = [False]
recorded = []
kept_armed = set()
kept_log = []
drop_armed = set()
LATE_SECONDS = -3600
ISO_DATE = re.compile(rb"<dateTime\.iso8601>([^<]*)</dateTime\.iso8601>")
lock = threading.Lock()
DATE_MEMBER = re.compile(rb"<name>(dateCreated|date_created_gmt)</name>\s*<value>\s*<dateTime\.iso8601>([^<]*)</dateTime\.iso8601>")
METHOD = re.compile(rb"<methodName>([^<]*)</methodName>")

FAULT = (b"<?xml version=\"1.0\"?><methodResponse><fault><value><struct>"
         b"<member><name>faultCode</name><value><int>4711</int></value></member>"
         b"<member><name>faultString</name><value><string>Sorry &amp; no &#8211; not today</string></value></member>"
         b"</struct></value></fault></methodResponse>")
CUT = b"<?xml version=\"1.0\"?><methodResponse><params><param><value><struct><member><name>postid</na"
DOCTYPE = (b"<?xml version=\"1.0\"?><!DOCTYPE methodResponse [<!ENTITY a \"aaaa\">]>"
           b"<methodResponse><params><param><value><string>&a;</string></value></param></params></methodResponse>")


def shifted_dates(body, seconds):
    def one(m):
        text = m.group(1).decode()
        zone = "Z" if text.endswith("Z") else ""
        for form in ("%Y%m%dT%H:%M:%S", "%Y-%m-%dT%H:%M:%S"):
            try:
                at = datetime.datetime.strptime(text.rstrip("Z"), form)
            except ValueError:
                continue
            return ("<dateTime.iso8601>%s%s</dateTime.iso8601>" % ((at + datetime.timedelta(seconds=seconds)).strftime(form), zone)).encode()
        return m.group(0)
    return ISO_DATE.sub(one, body)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, body, kind="text/xml"):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.end_headers()
        self.wfile.write(body)

    def parse_request(self):
        if not super().parse_request():
            return False
        # /kept speaks HTTP/1.1 and keeps its connections open, as most blog servers do
        if self.path.startswith("/kept") and self.request_version == "HTTP/1.1":
            self.protocol_version = "HTTP/1.1"
            self.close_connection = self.headers.get("Connection", "").lower() == "close"
        else:
            # the other paths answer without a length: their end is the connection's, even when a
            # client sends them over a connection /kept kept open
            self.protocol_version = "HTTP/1.0"
            self.close_connection = True
        return True

    def kept_reply(self, body, kind="text/xml"):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def kept_call(self, body):
        method = METHOD.search(body)
        name = method.group(1).decode() if method else ""
        reused = getattr(self, "answered", 0) > 0
        with lock:
            drop = reused and name in kept_armed
            if drop:
                kept_armed.discard(name)
            kept_log.append({"method": name, "digest": hashlib.sha256(body).hexdigest(), "reused": reused, "dropped": drop})
        request = urllib.request.Request(blog, data=body, headers={"Content-Type": "text/xml"})
        answer = urllib.request.urlopen(request, timeout=60).read()
        if drop:
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        self.kept_reply(answer)
        self.answered = getattr(self, "answered", 0) + 1

    def do_GET(self):
        if self.path.startswith("/kept/arm?method="):
            with lock:
                kept_armed.add(self.path.split("=", 1)[1])
            self.kept_reply(b"armed", "text/plain")
        elif self.path.startswith("/drop/arm?method="):
            with lock:
                drop_armed.add(self.path.split("=", 1)[1])
            self.reply(b"armed", "text/plain")
        elif self.path == "/kept/log":
            with lock:
                self.kept_reply(json.dumps(kept_log).encode(), "application/json")
        elif self.path == "/recorded":
            with lock:
                self.reply(json.dumps(recorded).encode(), "application/json")
        elif self.path == "/page":
            self.reply(b"<html><head><title>Plain</title></head><body>No pings here</body></html>", "text/html")
        else:
            self.send_error(404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/kept":
            self.kept_call(body)
        elif self.path == "/html":
            self.reply(b"<html><body><h1>Welcome</h1></body></html>", "text/html")
        elif self.path == "/cut":
            self.reply(CUT)
        elif self.path == "/doctype":
            self.reply(DOCTYPE)
        elif self.path == "/fault":
            self.reply(FAULT)
        elif self.path in ("/moved", "/away"):
            host = "127.0.0.1" if self.path == "/moved" else "localhost"
            self.send_response(307)
            self.send_header("Location", "http://%s:%d/fault" % (host, self.server.server_address[1]))
            self.end_headers()
        elif self.path == "/huge":
            chunk = b"a" * (1024 * 1024)
            head = b"<?xml version=\"1.0\"?><methodResponse><params><param><value><string>"
            tail = b"</string></value></param></params></methodResponse>"
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(head) + 65 * len(chunk) + len(tail)))
            self.end_headers()
            try:
                self.wfile.write(head)
                for _ in range(65):
                    self.wfile.write(chunk)
                self.wfile.write(tail)
            except OSError:
                pass  # the client stopped reading at its cap
        elif self.path in ("/ahead", "/behind"):
            request = urllib.request.Request(blog, data=body, headers={"Content-Type": "text/xml"})
            answer = urllib.request.urlopen(request, timeout=60).read()
            shift = 2 * 86400 * (1 if self.path == "/ahead" else -1)
            self.send_response_only(200)
            self.send_header("Date", email.utils.formatdate(time.time() + shift, usegmt=True))
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)
        elif self.path == "/record":
            method = METHOD.search(body)
            dates = {m.group(1).decode(): m.group(2).decode() for m in DATE_MEMBER.finditer(body)}
            if method and method.group(1) in (b"metaWeblog.newPost", b"metaWeblog.editPost", b"wp.newPage", b"wp.editPage"):
                with lock:
                    recorded.append({"method": method.group(1).decode(), "dateCreated": dates.get("dateCreated"),
                                     "gmt": "date_created_gmt" in dates})
            request = urllib.request.Request(blog, data=body, headers={"Content-Type": "text/xml"})
            self.reply(urllib.request.urlopen(request, timeout=60).read())
        elif self.path in ("/drop", "/late"):
            method = METHOD.search(body)
            name = method.group(1).decode() if method else ""
            request = urllib.request.Request(blog, data=body, headers={"Content-Type": "text/xml"})
            answer = urllib.request.urlopen(request, timeout=60).read()
            with lock:
                drop = name in drop_armed
                drop_armed.discard(name)
            if drop:
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            shift = LATE_SECONDS if self.path == "/late" else 0
            if shift:
                answer = shifted_dates(answer, shift)
            self.send_response_only(200)
            self.send_header("Date", email.utils.formatdate(time.time() + shift, usegmt=True))
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)
        elif self.path == "/slow":
            time.sleep(30)
            self.reply(FAULT)
        elif self.path == "/proxy":
            request = urllib.request.Request(blog, data=body, headers={"Content-Type": "text/xml"})
            answer = urllib.request.urlopen(request, timeout=60).read()
            with lock:
                drop = b"<methodName>metaWeblog.newPost</methodName>" in body and not dropped[0]
                if drop:
                    dropped[0] = True
            if drop:
                self.connection.close()
                return
            self.reply(answer)
        else:
            self.send_error(404)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
