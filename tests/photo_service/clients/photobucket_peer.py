#!/usr/bin/python3
"""Loopback peer of the photo bucket REST service.

Listens on 127.0.0.1 (the API host) and on 127.0.0.2 with the same port (a user's API host).
Every signed request is verified with oauthlib (HMAC-SHA1) against the API host address, whichever
address it arrived at; a bad signature or a timestamp off the service clock answers an Exception
reply. The service clock runs 100 seconds behind the local one ("/time").
GET /log: JSON list of what was seen (method, path, host, params, verified).
"""
import json
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from oauthlib.common import Request
from oauthlib.oauth1.rfc5849 import signature

CONSUMER_SECRET = "peer-consumer-secret"
TOKENS = {"tok-ann": "sec-ann"}
USER, PASSWORD = "ann b", "p&w ü=1"
CLOCK_BEHIND = 100
log = []
lock = threading.Lock()
api_base = ""

OK = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><status>OK</status><content>%s</content></response>"
TAGS = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><status>OK</status>"
        "<content><tagid>1</tagid><tag>sea &amp; sun</tag><url>http://t/1</url><topLeftXCoord>0.25</topLeftXCoord>"
        "<topLeftYCoord>bad</topLeftYCoord></content>"
        "<content><tagid>2</tagid><tag><![CDATA[<b>]]></tag></content></response>")
MEDIA = ("<media type=\"image\" name=\"a.jpg\" description_id=\"d1\" public=\"x\" uploaddate=\"1234567890\" "
         "username=\"ann\"><browseurl>http://b/a</browseurl><url>http://i42.pb.example/a.jpg</url>"
         "<thumb>http://t/a.jpg</thumb><description>Caf\u00e9 &lt;1&gt;</description><title>Sea</title>"
         "<isSponsored>TRUE</isSponsored></media>")


def exception(code, message):
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><status>Exception</status>"
            "<code>%d</code><message>%s</message></response>" % (code, message))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, text, ctype="text/xml; charset=utf-8"):
        data = text.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def verify(self, body):
        """(verified, params, error text) of the request as the API host would check it."""
        parsed = urllib.parse.urlsplit(self.path)
        uri = api_base + self.path
        params = signature.collect_parameters(uri_query=parsed.query, body=body or None,
                                              exclude_oauth_signature=False)
        values = dict(params)
        req = Request(uri, self.command, body or None, {"Content-Type": "application/x-www-form-urlencoded"})
        req.params = [p for p in params if p[0] != "oauth_signature"]
        req.signature = values.get("oauth_signature", "")
        token = values.get("oauth_token")
        if values.get("oauth_consumer_key") != "peer-key":
            return False, values, "Unknown consumer"
        if token is not None and token not in TOKENS:
            return False, values, "Invalid token"
        if not signature.verify_hmac_sha1(req, CONSUMER_SECRET, TOKENS.get(token, "")):
            return False, values, "Invalid signature"
        if abs(int(values.get("oauth_timestamp", "0")) - (int(time.time()) - CLOCK_BEHIND)) > 30:
            return False, values, "Timestamp off the service clock"
        return True, values, ""

    def handle_any(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0)).decode("utf-8")
        path = urllib.parse.urlsplit(self.path).path
        if path == "/log":
            return self.reply(200, json.dumps(log), "application/json")
        if path == "/time":
            return self.reply(200, str(int(time.time()) - CLOCK_BEHIND), "text/plain")
        if path.startswith("/html"):
            return self.reply(500, "<html><body>Service down</body></html>", "text/html")
        ok, values, error = self.verify(body)
        with lock:
            log.append({"method": self.command, "path": path, "raw": self.path,
                        "host": self.server.server_address[0], "params": values, "verified": ok})
        if not ok:
            return self.reply(200, exception(401, error))
        token = values.get("oauth_token")
        if path.startswith("/login/direct/"):
            user = urllib.parse.unquote(path[len("/login/direct/"):])
            if user != USER or values.get("password") != PASSWORD:
                return self.reply(200, exception(401, "Invalid login"))
            host = "127.0.0.2:%d" % self.server.server_address[1]
            return self.reply(200, OK % ("<oauth_token>tok-ann</oauth_token><oauth_token_secret>sec-ann"
                                         "</oauth_token_secret><subdomain>%s</subdomain><homeurl>%s</homeurl>"
                                         % (urllib.parse.quote(host, safe=""), "http%3A%2F%2Fh%2Fann")))
        if path.startswith("/album/") and path.endswith("/url"):
            return self.reply(200, OK % ("<path>albums/ann/%s</path><subdomain><album>s1</album><image>i1</image>"
                                         "<api>api1</api><feed>feed1</feed></subdomain>" % path[7:-4]))
        if self.command == "GET" and path.startswith("/media/") and (path.endswith("/tag") or "/tag/" in path):
            return self.reply(200, TAGS)
        if token is None:
            return self.reply(200, exception(403, "Not signed as a user"))
        if self.command == "DELETE":
            return self.reply(200, OK % "")
        if path.startswith("/media/") and path.endswith("/tag") and self.command == "POST":
            return self.reply(200, OK % ("<tagid>7</tagid><tag>%s</tag>" % values.get("tag", "")
                                         .replace("&", "&amp;").replace("<", "&lt;")))
        if path.startswith("/media/"):
            return self.reply(200, OK % MEDIA)
        return self.reply(404, exception(404, "No such method"))

    do_GET = do_POST = do_PUT = do_DELETE = handle_any


main = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
main.daemon_threads = True
port = main.server_address[1]
api_base = "http://127.0.0.1:%d" % port
user_host = ThreadingHTTPServer(("127.0.0.2", port), Handler)
user_host.daemon_threads = True
threading.Thread(target=user_host.serve_forever, daemon=True).start()
print("PORT %d" % port, flush=True)
main.serve_forever()
