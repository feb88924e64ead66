#!/usr/bin/python3
"""Loopback peer of the photo bucket REST service.

Listens on 127.0.0.1 (the API host) and on 127.0.0.2 with the same port (a user's API host).
Every signed request is verified with oauthlib (HMAC-SHA1) against the API host address, whichever
address it arrived at; a bad signature or a timestamp off the service clock answers an Exception
reply. The service clock runs 100 seconds behind the local one ("/time").
GET /log: JSON list of what was seen (method, path, host, params, verified); multipart uploads are
read with `email` and their fields (the signed ones) verified like a form body.
"""
import email
import email.policy
import json
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from oauthlib.common import Request
from oauthlib.oauth1.rfc5849 import signature

CONSUMER_SECRET = "peer-consumer-secret"
TOKENS = {"tok-ann": "sec-ann", "req-ann": "req-sec"}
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


ALBUMS = ("<album name=\"me\" photo_count=\"3\" video_count=\"1\" subalbum_count=\"2\" username=\"ann\">"
          + MEDIA + MEDIA.replace("image", "video") + MEDIA.replace("Sea", "Sun")
          + "<album name=\"me/trips\" photo_count=\"bad\" subalbum_count=\"1\">"
          + "<album name=\"me/trips/2009\" photo_count=\"1\" subalbum_count=\"0\">" + MEDIA + "</album></album>"
          + "<album name=\"me/misc\" subalbum_count=\"0\"/></album>")
COMMENT = ("<comment><comment_content>%s</comment_content><contributor_username>bob</contributor_username>"
           "<contributor_album_url>/albums/bob</contributor_album_url><display_date>1234567890</display_date></comment>")
RSS = """<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/" xmlns:dc="http://purl.org/dc/elements/1.1/">
<channel><title>Ann &amp; trips</title><link>http://s1/ann</link><description>Album</description>
<pubDate>Fri, 01 May 2009 10:00:00 GMT</pubDate><generator>pb</generator><language>en</language><ttl>60</ttl>
<item><title>One</title><link>http://b/1</link><dc:creator>ann</dc:creator><pubDate>1 May 2009</pubDate>
<media:content url="http://i1.pb.example/a/one.jpg"><media:description>First</media:description>
<media:thumbnail url="http://t/one.jpg"/></media:content></item>
<item><title>Two</title><link>http://b/2</link></item></channel></rss>"""
RDF = """<?xml version="1.0" encoding="UTF-8"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/">
<channel><title>Old</title><link>http://s1/old</link><description>Older feed</description></channel>
<title>Old</title><link>http://s1/old</link><description>Older feed</description>
<item><title>R1</title><link>http://i1.pb.example/r1.jpg</link><description>d1</description></item></rdf:RDF>"""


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

    def verify(self, body, fields=None):
        """(verified, params, error text) of the request as the API host would check it."""
        parsed = urllib.parse.urlsplit(self.path)
        uri = api_base + self.path
        if fields is not None:
            params = signature.collect_parameters(uri_query=parsed.query, exclude_oauth_signature=False) + fields
            body = ""
        else:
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
        raw = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        ctype = self.headers.get("Content-Type", "")
        fields, upload = None, None
        if ctype.startswith("multipart/form-data"):
            msg = email.message_from_bytes(b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + raw,
                                           policy=email.policy.HTTP)
            fields = []
            for part in msg.iter_parts():
                name = part.get_param("name", header="content-disposition")
                if name == "uploadfile":
                    upload = {"filename": part.get_filename(), "type": part.get_content_type(),
                              "bytes": part.get_payload(decode=True).hex()}
                else:
                    fields.append((name, part.get_payload(decode=True).decode("utf-8")))
            body = ""
        else:
            body = raw.decode("utf-8")
        path = urllib.parse.urlsplit(self.path).path
        if path == "/log":
            return self.reply(200, json.dumps(log), "application/json")
        if path == "/time":
            return self.reply(200, str(int(time.time()) - CLOCK_BEHIND), "text/plain")
        if path.startswith("/html"):
            return self.reply(500, "<html><body>Service down</body></html>", "text/html")
        if path.startswith("/feed/"):
            with lock:
                log.append({"method": self.command, "path": path, "host": self.server.server_address[0]})
            return self.reply(200, RDF if path.endswith(".rdf") else RSS, "application/rss+xml")
        ok, values, error = self.verify(body, fields)
        with lock:
            log.append({"method": self.command, "path": path, "raw": self.path, "upload": upload,
                        "host": self.server.server_address[0], "params": values, "verified": ok})
        if not ok:
            return self.reply(200, exception(401, error))
        token = values.get("oauth_token")
        if path == "/login/request":
            return self.reply(200, "oauth_token=req-ann&oauth_token_secret=req-sec&next_step="
                              "http%3A%2F%2Fpb.example%2Fauth%3Fa%3D1%26b%3D2", "text/plain")
        if path == "/login/access":
            if token != "req-ann":
                return self.reply(200, "oauth_problem=token_rejected", "text/plain")
            host = "127.0.0.2:%d" % self.server.server_address[1]
            return self.reply(200, "oauth_token=tok-ann&oauth_token_secret=sec-ann&subdomain=%s&homeurl="
                              "http%%3A%%2F%%2Fh%%2Fann%%3Fx%%3D1%%26y" % urllib.parse.quote(host, safe=""),
                              "text/plain")
        if path.startswith("/search/"):
            return self.reply(200, OK % ("<result><primary>%s%s</primary><secondary>%s</secondary></result>"
                                         % (MEDIA, MEDIA.replace("Sea", "Sky"), MEDIA)))
        if path.endswith("/comment") and self.command == "GET":
            return self.reply(200, OK % (COMMENT % "Nice &amp; warm" + COMMENT % "Two"))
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
        if path.startswith("/user/") and path.endswith("/search"):
            name = urllib.parse.unquote(path[len("/user/"):-len("/search")])
            page = int(values.get("page", "0"))
            total, shown = {"pages3": (3, page), "repeat": (5, 1), "none": (0, 1)}.get(name, (1, 1))
            media = "" if name == "none" else (MEDIA.replace("Sea", "p%d" % page)
                                                + MEDIA.replace("image", "video").replace("Sea", "v%d" % page))
            return self.reply(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><status>OK</status>"
                              "<content page=\"%d\" totalpages=\"%d\">%s</content></response>" % (shown, total, media))
        if path.endswith("/upload") and self.command == "POST":
            return self.reply(200, OK % MEDIA.replace("Sea", values.get("title", "")
                                                        .replace("&", "&amp;").replace("<", "&lt;")))
        if path.startswith("/album/") and self.command == "POST":
            if values.get("name") == "refused":
                return self.reply(200, exception(409, "Album exists"))
            return self.reply(200, OK % "")
        if path.startswith("/album/") and self.command == "GET":
            return self.reply(200, OK % ALBUMS)
        if path.endswith("/comment") and self.command == "POST":
            return self.reply(200, OK % (COMMENT % values.get("comment", "").replace("&", "&amp;")
                                         .replace("<", "&lt;")))
        if path.endswith("/meta"):
            return self.reply(200, OK % ("<width>640</width><height>%s</height><exif><Resolution>72 dpi</Resolution>"
                                         "<Comment>c</Comment></exif>" % ("x" if "bad" in path else "480")))
        if path.endswith("/link"):
            return self.reply(200, OK % ("<url>http://l/u</url><thumb>http://l/t</thumb><fullsize>http://l/f</fullsize>"
                                         "<sharetag>s</sharetag><bbcodetag>b</bbcodetag><album>http://l/a</album>"
                                         "<tagembedtag>e</tagembedtag>"))
        if "/tag/" in path and self.command == "PUT":
            return self.reply(200, OK % ("<tagid>%s</tagid><tag>%s</tag>" % (path.rsplit("/", 1)[1],
                                                                             values.get("tag", ""))))
        if path.startswith("/media/") and path.endswith("/tag") and self.command == "POST":
            if values.get("tag") == "refused":
                return self.reply(200, exception(400, "Bad tag"))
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
