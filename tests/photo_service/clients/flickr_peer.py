#!/usr/bin/python3
"""Loopback peer of the photo facade's XML-RPC services.

Usage: flickr_peer.py SECRET
  POST /services/xmlrpc/   signed XML-RPC calls: the member order and api_sig are checked
  POST /services/upload/   the signed multipart upload (read with email)
  POST /bababian/xmlrpc    positional calls (no signature)
  POST /canned/KEY         a fixed reply: html, cut, empty, http500, truncated, deep, entities
  GET/POST /api/rest/      signed REST calls (signature over the decoded values)
  POST /api/upload/        the signed multipart upload of the REST service
  GET  /log                JSON list of what the peer saw
  GET  /release            lets a held upload answer
"""
import hashlib
import json
import sys
import threading
import xml.etree.ElementTree as ET
import xmlrpc.client
from email.parser import BytesParser
from email.policy import HTTP
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlparse

SECRET = sys.argv[1]
log = []
lock = threading.Lock()
release = threading.Event()


def record(entry):
    with lock:
        log.append(entry)


def sign(pairs):
    text = SECRET + "".join(k + v for k, v in pairs)
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def fault(code, text):
    return xmlrpc.client.dumps(xmlrpc.client.Fault(code, text), methodresponse=True).encode("utf-8")


def answer(text):
    return xmlrpc.client.dumps((text,), methodresponse=True, encoding="utf-8").encode("utf-8")


PHOTO = '<photo id="{id}" secret="s{id}" server="7" farm="3" title="{title}"/>'


def flickr(method, p):
    if method == "flickr.auth.getFrob":
        return answer("<frob>F-1&amp;2</frob>")
    if method == "flickr.auth.getToken":
        return answer("<auth><token>TOK-" + p["frob"] + "</token><perms>write</perms></auth>")
    if method == "flickr.auth.checkToken":
        perms = {"del": "DELETE", "odd": "admin"}.get(p["auth_token"], "read")
        return answer("<auth><token>NEW-" + p["auth_token"] + "</token><perms>" + perms + "</perms></auth>")
    if method == "flickr.photosets.getList":
        if p["user_id"] == "empty":
            return answer("<photosets></photosets>")
        if p["user_id"] == "jotara":
            return answer('<photosets><photoset id="21" photos="1"><title>Jotara</title><description/></photoset></photosets>')
        return answer('<photosets><photoset id="11" photos="4"><title>Caf\u00e9 &amp; &lt;b&gt;</title>'
                      '<description>first</description></photoset>'
                      '<photoset id="12" photos="x"><title>bad</title></photoset></photosets>'
                      if p["user_id"] == "badcount" else
                      '<photosets><photoset id="11" photos="4"><title>Caf\u00e9 &amp; &lt;b&gt;</title>'
                      '<description>first</description></photoset>'
                      '<photoset id="12" photos="0"><title>Zwei</title><description/></photoset></photosets>')
    if method == "flickr.photos.search":
        tags = p.get("tags", "")
        page = int(p["page"])
        pages = {"one": 1, "three": 3, "zero": 0, "hole": 5}.get(tags, 1)
        if tags == "hole" and page >= 2:
            return answer('<photos page="%d" pages="5"></photos>' % page)
        photos = "".join(PHOTO.format(id="%d%d" % (page, i), title="p%d-%d" % (page, i)) for i in range(2))
        if tags == "zero":
            return answer('<photos page="%d" pages="0">%s</photos>' % (page, photos))
        return answer('<photos page="%d" pages="%d">%s</photos>' % (page, pages, photos))
    if method == "flickr.photosets.getPhotos":
        # set "11" shares photo 11 with the account's own photos; "13" holds faulty pictures
        ids = {"11": ["11", "21"], "13": ["empty", "page", "31"], "14": ["41", "hold"]}.get(p["photoset_id"], [])
        photos = "".join(PHOTO.format(id=i, title="set-" + i) for i in ids)
        return answer('<photoset id="%s" page="1" pages="1">%s</photoset>' % (p["photoset_id"], photos))
    if method == "flickr.photos.delete":
        if p["photo_id"] == "bad":
            return fault(1, "Photo \"bad\" not found")
        return answer("")
    if method == "flickr.photos.getInfo":
        extra = ' originalsecret="os" originalformat="png"' if p["photo_id"] == "orig" else ""
        return answer('<photo id="%s" secret="sec" server="9" farm="2"%s><title>T</title>'
                      '<description>D</description><visibility ispublic="1" isfriend="0" isfamily="0"/>'
                      '<tags><tag>a</tag><tag>b</tag></tags></photo>' % (p["photo_id"], extra))
    return answer("<ok/>")


def bababian(method, params):
    if method == "bababian.set.getSetList":
        page = int(params[2])
        sets = [{"photo": "http://img/%d_240.jpg" % page, "settitle": "S%d" % page, "setid": "s%d" % page,
                 "count": "%d" % page}]
        return xmlrpc.client.dumps(([{"photo_total": "9", "page_total": params[1] == "three" and "3" or "1",
                                      "page_cur": str(page)}] + sets,), methodresponse=True).encode()
    if method == "bababian.set.getSetPhotoList":
        # A set of 250 photos, paged as asked.
        page, per = int(params[2]), int(params[3])
        first = (page - 1) * per
        photos = [{"src": "http://img/%d_240.jpg" % i, "did": "d%d" % i} for i in range(first, min(first + per, 250))]
        head = [{"photo": "http://img/cover.jpg", "settitle": "S", "description": "", "setid": params[1], "view": "7"},
                {"photo_total": "250", "page_total": str((250 + per - 1) // per), "page_cur": str(page)}]
        return xmlrpc.client.dumps((head + photos,), methodresponse=True).encode()
    if method == "bababian.user.bind":
        return xmlrpc.client.dumps((["second", "first"],), methodresponse=True).encode()
    return fault(2, "unknown")


def rsp(inner, stat="ok"):
    return ('<?xml version="1.0" encoding="utf-8"?><rsp stat="%s">%s</rsp>' % (stat, inner)).encode("utf-8")


def rest(method, p, override):
    if method == "yupoo.auth.getFrob":
        return rsp("<frob>YF&amp;1</frob>")
    if method == "yupoo.auth.checkToken":
        return rsp('<auth><token>%s</token><perms>delete</perms><user id="u1" username="checked"/></auth>' % p["auth_token"])
    if method == "yupoo.albums.getList":
        if p["user_id"] == "none":
            return rsp("<albums/>")
        return rsp('<albums><album id="u-77" photos="3" ownername="owner"><title>A &amp; B</title>'
                   '<description>d</description></album><album id="88" photos="x" ownername="owner2">'
                   '<title>C</title></album></albums>')
    if method == "yupoo.photos.delete":
        if override != "DELETE":
            return rsp('<err code="2" msg="Not a delete"/>', "fail")
        if p["photo_id"] == "bad":
            return rsp('<err code="1" msg="Photo not found"/>', "fail")
        return rsp("")
    if method == "yupoo.photos.search":
        if p.get("tags") == "none":
            return rsp('<result page="1" pages="0" total="0"></result>')
        page = int(p["page"])
        photos = "".join('<photo id="%d%d" title="t%d-%d" dir="d" filename="f%d%d"/>' % (page, i, page, i, page, i)
                         for i in range(2))
        return rsp('<result page="%d" pages="2" total="4">%s</result>' % (page, photos))
    if method == "yupoo.test.html":
        return b"<html><body>busy</body></html>"
    return rsp("")


def check_rest_sig(pairs):
    values = dict(pairs)
    signed = sorted([(k, v) for k, v in pairs if k != "api_sig"], key=lambda kv: kv[0].lower())
    return values.get("api_sig") == sign(signed)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in two writes: without this a kept-alive connection waits for the
    # client's delayed acknowledgement before every reply body.
    disable_nagle_algorithm = True

    def log_message(self, *a):
        pass

    def reply(self, code, body, ctype="text/xml"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/api/rest/"):
            return self.rest(parse_qsl(urlparse(self.path).query, keep_blank_values=True), "GET", self.path)
        if self.path == "/log":
            with lock:
                body = json.dumps(log).encode()
            return self.reply(200, body, "application/json")
        if self.path == "/release":
            release.set()
            return self.reply(200, b"ok", "text/plain")
        self.reply(404, b"no")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        if self.path.startswith("/canned/"):
            key = self.path[len("/canned/"):]
            record({"path": self.path})
            if key == "html":
                return self.reply(200, b"<html><body>Service unavailable</body></html>", "text/html")
            if key == "cut":
                return self.reply(200, b'<?xml version="1.0"?><methodResponse><params><param><value><str')
            if key == "empty":
                return self.reply(200, b"")
            if key == "http500":
                return self.reply(500, b"<html>oops</html>", "text/html")
            if key == "nocloser":
                return self.reply(200, b'<?xml version="1.0"?><methodResponse><params><param><value>'
                                       b'<string>whole</string></value></param></params></methodRespo')
            if key == "deep":
                return self.reply(200, b'<?xml version="1.0"?><methodResponse><params><param><value>'
                                       + b'<array><data><value>' * 10000 + b'x'
                                       + b'</value></data></array>' * 10000
                                       + b'</value></param></params></methodResponse>')
            if key == "entities":
                return self.reply(200, b'<?xml version="1.0"?><!DOCTYPE methodResponse [<!ENTITY e "'
                                       + b'e' * 4000 + b'">]><methodResponse><params><param><value><string>'
                                       + b'&e;' * 1000 + b'</string></value></param></params></methodResponse>')
            return self.reply(404, b"")
        if self.path == "/services/upload/":
            return self.upload(body)
        if self.path == "/upload":
            record({"path": self.path, "ctype": self.headers["Content-Type"], "body_hex": body.hex()})
            if b"session_key\"\r\n\r\nrefuse" in body:
                return self.reply(200, "<html>\u4e0a\u4f20\u5931\u8d25</html>".encode("utf-8"), "text/html; charset=utf-8")
            page = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=utf-8"></head><body>\u4e0a\u4f20\u6210\u529f\r\n'
                    '<a href="/phoinfo/ABC123">photo</a><input value="http://img.example/p/ABC123_240.jpg">'
                    '</body></html>')
            return self.reply(200, page.encode("utf-8"), "text/html; charset=utf-8")
        if self.path == "/api/upload/":
            return self.upload(body, rest_reply=True)
        if self.path == "/api/rest/":
            return self.rest(parse_qsl(body.decode("utf-8"), keep_blank_values=True), "POST", body.decode())
        try:
            params, method = xmlrpc.client.loads(body)
        except Exception as e:  # a body that is not XML-RPC
            record({"path": self.path, "error": str(e)})
            return self.reply(400, b"bad request")
        if self.path == "/bababian/xmlrpc":
            record({"path": self.path, "method": method, "params": list(params)})
            return self.reply(200, bababian(method, params))
        # Member order as sent, read from the raw document.
        root = ET.fromstring(body)
        names = [m.find("name").text for m in root.iter("member")]
        p = params[0]
        entry = {"path": self.path, "method": method, "order": names, "params": p}
        record(entry)
        if names[-1] != "api_sig" or names[:-1] != sorted(names[:-1], key=str.lower):
            return self.reply(200, fault(97, "Bad member order"))
        if "secret" in p:
            return self.reply(200, fault(98, "Secret sent"))
        if p["api_sig"] != sign([(k, p[k]) for k in names[:-1]]):
            return self.reply(200, fault(96, "Invalid signature"))
        self.reply(200, flickr(method, p))

    def rest(self, pairs, verb, raw):
        p = dict(pairs)
        override = self.headers.get("X-HTTP-Method-Override", "")
        record({"path": "/api/rest/", "verb": verb, "method": p.get("method"), "params": p, "raw": raw,
                "override": override, "sig_ok": check_rest_sig(pairs)})
        if not check_rest_sig(pairs):
            return self.reply(200, rsp('<err code="96" msg="Invalid signature"/>', "fail"))
        self.reply(200, rest(p.get("method"), p, override))

    def upload(self, body, rest_reply=False):
        msg = BytesParser(policy=HTTP).parsebytes(
            b"Content-Type: " + self.headers["Content-Type"].encode() + b"\r\n\r\n" + body)
        fields = []
        photo = None
        for part in msg.iter_parts():
            name = part.get_param("name", header="content-disposition")
            if name == "photo":
                photo = part.get_payload(decode=True)
                fields.append(["photo", part.get_filename(), part.get_content_type()])
            else:
                fields.append([name, part.get_payload(decode=True).decode("utf-8")])
        values = {f[0]: f[1] for f in fields if f[0] != "photo"}
        signed = [(f[0], f[1]) for f in fields if f[0] not in ("photo", "api_sig")]
        ok_sig = values.get("api_sig") == sign(signed)
        record({"path": self.path, "fields": fields, "sig_ok": ok_sig,
                "photo_md5": hashlib.md5(photo or b"").hexdigest(), "photo_size": len(photo or b""),
                "client_port": self.client_address[1]})
        if values.get("title") == "hold":
            record({"holding": True})
            release.wait(60)
        if not ok_sig:
            return self.reply(200, b'<rsp stat="fail"><err code="96" msg="Invalid signature"/></rsp>')
        if values.get("title") == "refuse":
            return self.reply(200, b'<rsp stat="fail"><err code="5" msg="Filetype was not recognised"/></rsp>')
        if rest_reply:
            return self.reply(200, rsp('<photo id="Y55"/>'))
        self.reply(200, b'<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="ok"><photoid>P77</photoid></rsp>')


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
