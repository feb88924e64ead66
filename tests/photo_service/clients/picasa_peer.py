#!/usr/bin/python3
"""Loopback peer of the photo albums data service (Atom feeds under "/data/").

Every request is logged (method, path, headers, body as text); request entries are read with
ElementTree and multipart/related uploads with `email`, and what they held is logged too.
GET /log: JSON list of what was seen. Paths holding "broken" answer a cut reply, "denied" 403.
"""
import email
import email.policy
import json
import threading
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ATOM = "{http://www.w3.org/2005/Atom}"
GPHOTO = "{http://schemas.google.com/photos/2007}"
log = []
lock = threading.Lock()

ALBUMS = """<?xml version='1.0' encoding='UTF-8'?>
<feed xmlns='http://www.w3.org/2005/Atom' xmlns:gphoto='http://schemas.google.com/photos/2007'
 xmlns:media='http://search.yahoo.com/mrss/'>
<updated>2009-05-01T10:00:00.000Z</updated><title type='text'>ann &amp; co</title>
<generator version='1.00' uri='http://gen.example/'>Gen</generator>
<author><name>Ann</name><uri>http://u.example/ann</uri></author>
<gphoto:user>ann</gphoto:user><gphoto:nickname>Ann N</gphoto:nickname>
<link rel='alternate' href='http://web.example/ann'/>
<entry><published>2009-04-30T08:00:00.000Z</published><updated>2009-05-01T10:00:00.000Z</updated>
<title type='text'><![CDATA[Trip <1>]]></title><summary>Sea &lt;&amp;&gt; sun</summary>
<link rel='edit' href='http://h/e/1'/><link rel='alternate' href='http://web.example/a1'/>
<link rel='edit' href='http://h/edit/album/100/7'/>
<gphoto:id>100</gphoto:id><gphoto:name>Trip</gphoto:name><gphoto:access>PRIVATE</gphoto:access>
<gphoto:numphotos>3</gphoto:numphotos><gphoto:albumType>blogger</gphoto:albumType>
<media:group><media:keywords>a, b , c</media:keywords>
<media:content url='http://img/1.jpg' type='image/jpeg' width='800' height='600'/></media:group></entry>
<entry><title>Empty</title><gphoto:id>101</gphoto:id><gphoto:access>odd</gphoto:access>
<gphoto:albumType>Blogger</gphoto:albumType><media:group><media:keywords>x,,y</media:keywords></media:group></entry>
</feed>"""

PHOTOS = """<?xml version='1.0' encoding='UTF-8'?>
<feed xmlns='http://www.w3.org/2005/Atom' xmlns:gphoto='http://schemas.google.com/photos/2007'
 xmlns:media='http://search.yahoo.com/mrss/' xmlns:exif='http://schemas.google.com/photos/exif/2007'>
<title>Trip</title><gphoto:id>100</gphoto:id><gphoto:numphotos>2</gphoto:numphotos>
<gphoto:access>all</gphoto:access>
<entry><title>p1</title><gphoto:id>501</gphoto:id><gphoto:width>1600</gphoto:width>
<gphoto:version>9</gphoto:version><content type='image/jpeg' src='http://img/p1.jpg'/>
<exif:tags><exif:fstop>2.8</exif:fstop><exif:flash>true</exif:flash></exif:tags>
<media:group><media:content url='http://img/p1.jpg' type='image/jpeg'/>
<media:thumbnail url='http://img/t1.jpg' width='72' height='54'/>
<media:thumbnail url='http://img/t2.jpg' width='144' height='108'/></media:group></entry>
<entry><title>p2</title><gphoto:id>502</gphoto:id><gphoto:width>512</gphoto:width>
<content src='http://img/p2.jpg?imgmax=512'/></entry>
</feed>"""

BADWIDTH = PHOTOS.replace("<gphoto:width>512</gphoto:width>", "<gphoto:width>wide</gphoto:width>")

ONE = """<?xml version='1.0' encoding='UTF-8'?>
<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gphoto='http://schemas.google.com/photos/2007'
 xmlns:media='http://search.yahoo.com/mrss/'>
<id>http://h/entry/777</id><title>%s</title><gphoto:id>777</gphoto:id><gphoto:version>4</gphoto:version>
<gphoto:width>640</gphoto:width><link rel='edit' href='http://h/edit/777/4'/>
<link rel='media-edit' href='http://h/media/777/4'/>
<media:group><media:content url='http://img/777.jpg' type='image/jpeg'/><media:keywords>k1,k2</media:keywords>
<media:thumbnail url='http://img/777_72.jpg' width='72' height='54'/>
<media:thumbnail url='http://img/777_288.jpg' width='288' height='216'/>
<media:thumbnail url='http://img/777_160.jpg' width='160' height='120'/></media:group>
</entry>"""


def entry_fields(text):
    root = ET.fromstring(text)
    out = {"root": root.tag}
    for child in root:
        tag = child.tag.replace(ATOM, "").replace(GPHOTO, "gphoto:")
        if tag == "category":
            out["category"] = child.get("term") + " " + child.get("scheme")
        elif tag == "generator":
            out["generator"] = "%s|%s|%s" % (child.get("uri"), child.get("version"), child.text)
        elif tag.endswith("}group"):
            out["keywords"] = "".join(k.text or "" for k in child)
        else:
            out[tag] = child.text or ""
            if child.get("type"):
                out[tag + "@type"] = child.get("type")
    return out


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def reply(self, code, text, ctype="application/atom+xml; charset=UTF-8"):
        body = text.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self, body):
        rec = {"method": self.command, "path": self.path,
               "headers": {k: self.headers.get_all(k) for k in self.headers.keys()}}
        ctype = self.headers.get("Content-Type", "")
        if ctype.startswith("multipart/related"):
            msg = email.message_from_bytes(b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + body,
                                           policy=email.policy.HTTP)
            parts = list(msg.iter_parts())
            rec["parts"] = [p.get_content_type() for p in parts]
            rec["entry"] = entry_fields(parts[0].get_payload(decode=True).decode("utf-8"))
            rec["photo"] = parts[1].get_payload(decode=True).hex()
        elif ctype.startswith("application/atom+xml") and body:
            rec["xmldecl"] = body.startswith(b"<?xml")
            rec["entry"] = entry_fields(body.decode("utf-8"))
        else:
            rec["bodyhex"] = body.hex()
        with lock:
            log.append(rec)

    def do_GET(self):
        if self.path == "/log":
            with lock:
                return self.reply(200, json.dumps(log), "application/json")
        self.record(b"")
        if "denied" in self.path:
            return self.reply(403, "<html>no</html>", "text/html")
        if self.path.startswith("/data/feed/api/user/") and "kind=album" in self.path:
            if "EMPTY" in (self.headers.get("Authorization") or ""):
                return self.reply(200, ALBUMS[:ALBUMS.index("<entry>")] + "</feed>")
            return self.reply(200, ALBUMS)
        if "/albumid/here" in self.path or "/albumid/away" in self.path:
            # An album whose edit address is on this service, or on another host.
            host = self.headers.get("Host") if "/albumid/here" in self.path else "elsewhere.example"
            return self.reply(200, ONE.replace("http://h/edit/777/4", "http://%s/data/entry/api/edit/here" % host)
                              % "album")
        if "kind=photo" in self.path:
            return self.reply(200, BADWIDTH if "/albumid/bad" in self.path else PHOTOS)
        if "broken" in self.path:
            return self.reply(200, PHOTOS[:300])
        return self.reply(200, ONE % "one")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.record(body)
        if "denied" in self.path:
            return self.reply(403, "<html>no</html>", "text/html")
        if self.headers.get("X-HTTP-Method-Override") == "DELETE":
            return self.reply(200, "")
        return self.reply(201, ONE % "created")

    def do_PUT(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.record(body)
        return self.reply(200, ONE % "updated")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
