#!/usr/bin/env python3
"""Blog homepages for auto-discovery, on 127.0.0.1.

Argument: the blog peer's XML-RPC address (the endpoint the good RSD documents name).
Each case is a folder: /<case>/ is its homepage, /<case>/rsd.xml its RSD.
"""
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ENDPOINT = sys.argv[1]
STOP = threading.Event()


def rsd(apis):
    entries = "".join('<api name="%s" preferred="%s" apiLink="%s" blogID="1"/>' % (n, "true" if i == 0 else "false", l)
                      for i, (n, l) in enumerate(apis))
    return ('<?xml version="1.0" encoding="UTF-8"?><rsd version="1.0" xmlns="http://archipelago.phrasewise.com/rsd">'
            '<service><engineName>PeerPress</engineName><homePageLink>/</homePageLink><apis>%s</apis></service></rsd>' % entries)


def page(head):
    return "<!DOCTYPE html><html><head><title>A blog</title>%s</head><body><p>Hello</p></body></html>" % head


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, kind="text/html"):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        port = self.server.server_address[1]
        path = self.path.split("?")[0]
        good = rsd([("WordPress", ENDPOINT), ("MetaWeblog", ENDPOINT)])
        homes = {
            "/relative/": page('<link rel="EditURI" type="application/rsd+xml" title="RSD" href="rsd.xml" />'),
            "/single/": page("<LINK HREF='/relative/rsd.xml' TYPE='application/rsd+xml' REL='EditURI'>"),
            "/otherhost/": page('<link rel="EditURI" href="http://localhost:%d/otherhost/rsd.xml">' % port),
            "/broken/": page('<link rel="EditURI" href="rsd.xml">'),
            "/html/": page('<link rel="EditURI" href="rsd.xml">'),
            "/empty/": page('<link rel="EditURI" href="rsd.xml">'),
            "/doctype/": page('<link rel="EditURI" href="rsd.xml">'),
            "/unknown/": page('<link rel="EditURI" href="rsd.xml">'),
            "/none/": page('<link rel="alternate" href="/feed">'),
            "/huge/": page('<link rel="EditURI" href="rsd.xml">') + " " * (3 * 1024 * 1024),
        }
        rsds = {
            "/relative/rsd.xml": good,
            "/huge/rsd.xml": good,
            "/otherhost/rsd.xml": rsd([("WordPress", "http://localhost:%d/xmlrpc.php" % port)]),
            "/broken/rsd.xml": '<?xml version="1.0"?><rsd><service><apis><api name="WordPress"',
            "/html/rsd.xml": "<html><body>Not here</body></html>",
            "/empty/rsd.xml": "",
            "/doctype/rsd.xml": ('<?xml version="1.0"?><!DOCTYPE rsd [<!ENTITY a "%s">]><rsd><service><apis>'
                                 '<api name="WordPress" apiLink="&a;"/></apis></service></rsd>' % ENDPOINT),
            "/unknown/rsd.xml": rsd([("Telepathy", "http://127.0.0.1:%d/telepathy" % port)]),
        }
        if path == "/stall/":
            STOP.wait(120)
            return
        if path in homes:
            return self.reply(200, homes[path])
        if path in rsds:
            return self.reply(200, rsds[path], "application/rsd+xml")
        if path == "/endpoint/html":
            return self.reply(200, "<html><body>A page</body></html>")
        self.reply(404, "<html><body>Not found</body></html>")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        if self.path == "/endpoint/html":
            return self.reply(200, "<html><body>A page, not XML-RPC</body></html>")
        self.reply(404, "<html><body>Not found</body></html>")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
try:
    server.serve_forever()
finally:
    STOP.set()
