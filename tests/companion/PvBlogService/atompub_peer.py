#!/usr/bin/python3
"""Loopback Atom publishing peer: answers as an AtomPub blog and as the Google host's Atom feeds,
and checks what the client sends. Every request that breaks a rule is answered with an error and
recorded; GET /control/violations lists them.

Blogs (user "author", password "pässword 1"; argv[1] is the Google sign-in peer's token prefix):
  /atom/service      posts (open categories, replies feeds), pages, media, paged feeds (5 a page)
  /plain/service     posts only; a fixed category list out of line; no replies, pages or media
  /elsewhere/service posts whose edit links name another host (localhost)
  /fault/<kind>/service  html, cut, doctype, huge (65 MB), slow (30 s); moved (307 to /atom/service),
                     away (307 to localhost)
  /feeds/default/blogs   the Google host: one blog, posts at /feeds/7001/posts/default
Rules checked: Basic credentials (or "GoogleLogin auth=" a token of user "good" or "captcha" for the Google
feeds); no credentials in the request line; entries as application/atom+xml;type=entry in UTF-8
with zoned RFC 3339 dates; a Slug header of printable ASCII that decodes as UTF-8 on every POST;
If-Match on every PUT, 412 when it names an old version.
Control (no credentials): GET /control/violations, GET /control/log, GET /control/entry?path=P,
GET /control/media, POST /control/race?path=P (the next GET of P is followed by a change on the
server), POST /control/seed?collection=C&n=N (answers the new entries' paths), POST /control/comment?path=P&author=A&text=T,
POST /control/drop?collection=C (the next entry posted to C is made, but its answer is lost: the
connection closes), GET /control/titles?collection=C.
Pages (no credentials): GET /posts/<slug> the post's page (a style sheet, a script, a handler), GET /style.css.
"""
import base64
import json
import re
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET
from datetime import datetime, timedelta, timezone
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ATOM = "http://www.w3.org/2005/Atom"
APP = "http://www.w3.org/2007/app"
THR = "http://purl.org/syndication/thread/1.0"
USER = "author"
PASSWORD = "pässword 1"
TOKEN = re.compile(r"^GoogleLogin auth=TOK-(good|captcha)-blogger-\d+$")
DATE = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$")
PAGE = 5

lock = threading.Lock()
violations = []
log = []
entries = {}      # path -> entry dict
collections = {}  # collection path -> [entry paths], newest first
media = {}        # file name -> bytes
races = set()
drops = set()
counter = [0]

for c in ("/atom/blog/posts", "/atom/blog/pages", "/plain/blog/posts", "/elsewhere/blog/posts",
          "/feeds/7001/posts/default"):
    collections[c] = []


def esc(text):
    return (text or "").replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def now():
    return datetime.now(timezone.utc)


def iso(dt):
    return dt.astimezone(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def parse_date(text):
    return datetime.fromisoformat(text.replace("Z", "+00:00"))


def new_entry(collection, title, content, published=None, categories=(), draft=False, slug=""):
    with lock:
        counter[0] += 1
        n = counter[0]
    path = "%s/%d" % (collection, n)
    e = {"path": path, "id": "tag:peer,2026:%d" % n, "title": title, "content": content,
         "published": published or now(), "updated": now(), "categories": list(categories),
         "draft": draft, "slug": slug, "version": 1, "comments": [], "collection": collection}
    with lock:
        entries[path] = e
        collections[collection].insert(0, path)
    return e


def entry_xml(e, host, root=True):
    plain = e["collection"].startswith("/plain/")
    edit_host = "localhost:%d" % server.server_address[1] if e["collection"].startswith("/elsewhere/") else host
    google = e["collection"].startswith("/feeds/")
    replies = ""
    if not plain:
        rpath = e["path"].replace("/posts/default/", "/") + "/comments/default" if google else e["path"] + "/comments"
        replies = '<link rel="replies" type="application/atom+xml" href="http://%s%s" thr:count="%d"/>' % (
            host, rpath, len(e["comments"]))
    cats = "".join('<category %sterm="%s"/>' % ('scheme="http://www.blogger.com/atom/ns#" ' if google else "", esc(c))
                   for c in e["categories"])
    ns = ' xmlns="%s" xmlns:app="%s" xmlns:thr="%s"' % (ATOM, APP, THR) if root else ""
    return ('<entry%s><id>%s</id><title type="text">%s</title><published>%s</published><updated>%s</updated>'
            '<author><name>%s</name></author>%s<content type="html">%s</content>'
            '<link rel="edit" href="http://%s%s"/><link rel="alternate" type="text/html" href="http://%s/posts/%s"/>%s%s'
            '<app:control><app:draft>%s</app:draft></app:control></entry>') % (
        ns, e["id"], esc(e["title"]), iso(e["published"]), iso(e["updated"]), USER,
        ('<summary type="text">%s</summary>' % esc(e["summary"])) if e.get("summary") else "", esc(e["content"]),
        edit_host, e["path"], host, urllib.parse.quote(e["slug"] or e["path"].rsplit("/", 1)[1]), replies, cats,
        "yes" if e["draft"] else "no")


def service_doc(host, name):
    if name == "atom":
        body = ('<workspace><atom:title>Peer Blog</atom:title>'
                '<collection href="http://%s/atom/blog/posts"><atom:title>Posts</atom:title>'
                '<accept>application/atom+xml;type=entry</accept>'
                '<categories fixed="no"><atom:category term="News"/><atom:category term="Tips &amp; Tricks"/></categories>'
                '</collection>'
                '<collection href="http://%s/atom/blog/pages"><atom:title>Pages</atom:title>'
                '<accept>application/atom+xml;type=entry</accept></collection>'
                '<collection href="http://%s/atom/blog/media"><atom:title>Media</atom:title>'
                '<accept>image/png</accept><accept>image/jpeg</accept><accept>image/*</accept></collection>'
                '</workspace>') % (host, host, host)
    elif name == "plain":
        body = ('<workspace><atom:title>Plain Blog</atom:title>'
                '<collection href="/plain/blog/posts"><atom:title>Entries</atom:title>'
                '<accept>application/atom+xml;type=entry</accept><categories href="/plain/categories"/></collection>'
                '</workspace>')
    else:
        body = ('<workspace><atom:title>Elsewhere</atom:title>'
                '<collection href="http://%s/elsewhere/blog/posts"><atom:title>Posts</atom:title></collection>'
                '</workspace>') % host
    return '<?xml version="1.0" encoding="utf-8"?><service xmlns="%s" xmlns:atom="%s">%s</service>' % (APP, ATOM, body)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def violation(self, text):
        with lock:
            violations.append("%s %s: %s" % (self.command, self.path, text))

    def reply(self, code, body=b"", ctype="application/atom+xml; charset=utf-8", headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def body(self):
        return self.rfile.read(int(self.headers.get("Content-Length") or 0))

    def host(self):
        return "127.0.0.1:%d" % self.server.server_address[1]

    # ------------------------------------------------------------ checks

    def authorised(self):
        line = urllib.parse.unquote(self.path)
        if PASSWORD in line or urllib.parse.quote(PASSWORD) in self.path or "auth=" in self.path:
            self.violation("credentials in the request line")
        auth = self.headers.get("Authorization", "")
        if self.path.startswith("/feeds/"):
            ok = bool(TOKEN.match(auth))
        else:
            ok = auth == "Basic " + base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
        if not ok:
            self.reply(401, "Sign in.", "text/plain", [("WWW-Authenticate", 'Basic realm="peer"')])
        return ok

    def slug(self):
        raw = self.headers.get("Slug")
        if raw is None:
            self.violation("no Slug header")
            return ""
        if any(ord(ch) < 0x20 or ord(ch) > 0x7e for ch in raw):
            self.violation("Slug not percent-encoded: %r" % raw)
        try:
            return urllib.parse.unquote(raw, errors="strict")
        except UnicodeDecodeError:
            self.violation("Slug not UTF-8")
            return raw

    def read_entry(self):
        ctype = (self.headers.get("Content-Type") or "").replace(" ", "").lower()
        if ctype.split(";charset")[0] != "application/atom+xml;type=entry":
            self.violation("entry sent as %r" % ctype)
            self.reply(415, "Entries only.", "text/plain")
            return None
        raw = self.body()
        try:
            raw.decode("utf-8")
        except UnicodeDecodeError:
            self.violation("entry not UTF-8")
            self.reply(400, "Not UTF-8.", "text/plain")
            return None
        try:
            root = ET.fromstring(raw)
        except ET.ParseError as err:
            self.violation("entry not XML: %s" % err)
            self.reply(400, "Not XML.", "text/plain")
            return None
        if root.tag != "{%s}entry" % ATOM:
            self.violation("root is %s" % root.tag)
        out = {"title": root.findtext("{%s}title" % ATOM) or "", "content": root.findtext("{%s}content" % ATOM) or "",
               "summary": root.findtext("{%s}summary" % ATOM) or "",
               "categories": [c.get("term") for c in root.findall("{%s}category" % ATOM)],
               "draft": (root.findtext("{%s}control/{%s}draft" % (APP, APP)) or "no").strip() == "yes"}
        for name in ("published", "updated"):
            text = root.findtext("{%s}%s" % (ATOM, name))
            if text is None:
                continue
            if not DATE.match(text.strip()):
                self.violation("%s without its zone: %r" % (name, text))
                self.reply(400, "Dates need their zone.", "text/plain")
                return None
            if name == "published":
                out["published"] = parse_date(text.strip())
        return out

    # ------------------------------------------------------------ requests

    def control(self):
        url = urllib.parse.urlparse(self.path)
        q = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        with lock:
            if url.path == "/control/violations":
                return self.reply(200, json.dumps(violations), "application/json")
            if url.path == "/control/log":
                return self.reply(200, json.dumps(log), "application/json")
            if url.path == "/control/media":
                return self.reply(200, json.dumps({k: len(v) for k, v in media.items()}), "application/json")
            if url.path == "/control/entry":
                e = entries.get(q.get("path"))
                if not e:
                    return self.reply(404, "null", "application/json")
                return self.reply(200, json.dumps({"title": e["title"], "content": e["content"], "summary": e.get("summary", ""),
                                                   "published": iso(e["published"]), "categories": e["categories"],
                                                   "draft": e["draft"], "slug": e["slug"], "version": e["version"]}),
                                  "application/json")
            if url.path == "/control/race":
                races.add(q["path"])
                return self.reply(200, "{}", "application/json")
            if url.path == "/control/drop":
                drops.add(q["collection"])
                return self.reply(200, "{}", "application/json")
            if url.path == "/control/titles":
                return self.reply(200, json.dumps([entries[p]["title"] for p in collections[q["collection"]]]), "application/json")
        if url.path == "/control/seed":
            made = [new_entry(q["collection"], "Seeded %d" % (i + 1), "<p>Seeded %d</p><!--more--><p>rest</p>" % (i + 1),
                              now() - timedelta(hours=100 - i), ["News"])["path"] for i in range(int(q["n"]))]
            return self.reply(200, json.dumps({"paths": made}), "application/json")
        if url.path == "/control/comment":
            with lock:
                e = entries[q["path"]]
                e["comments"].append({"id": "tag:peer,2026:c%d" % (len(e["comments"]) + 1), "author": q["author"],
                                      "text": q["text"], "published": now()})
            return self.reply(200, "{}", "application/json")
        return self.reply(404, "no", "text/plain")

    def feed(self, collection, page, title):
        host = self.host()
        with lock:
            paths = list(collections[collection])
            items = [entries[p] for p in paths[page * PAGE:(page + 1) * PAGE]]
            more = len(paths) > (page + 1) * PAGE
        google = collection.startswith("/feeds/")
        body = ''.join(entry_xml(e, host, False) for e in items)
        nxt = '<link rel="next" href="%s?page=%d"/>' % (collection, page + 1) if more else ""
        alt = '<link rel="alternate" type="text/html" href="http://%s/"/>' % host
        return ('<?xml version="1.0" encoding="utf-8"?><feed xmlns="%s" xmlns:app="%s" xmlns:thr="%s"%s>'
                '<id>tag:peer,2026:%s</id><title>%s</title><updated>%s</updated>%s%s%s</feed>') % (
            ATOM, APP, THR, ' xmlns:gd="http://schemas.google.com/g/2005"' if google else "", collection,
            esc(title), iso(now()), alt, nxt, body)

    def comments_feed(self, e):
        body = "".join(('<entry><id>%s</id><title>c</title><updated>%s</updated><published>%s</published>'
                        '<author><name>%s</name><email>r@example.org</email></author><content type="html">%s</content>'
                        '<thr:in-reply-to ref="%s"/></entry>') % (c["id"], iso(c["published"]), iso(c["published"]),
                                                                   esc(c["author"]), esc(c["text"]), e["id"])
                       for c in e["comments"])
        return '<?xml version="1.0"?><feed xmlns="%s" xmlns:thr="%s"><id>c</id><title>Comments</title><updated>%s</updated>%s</feed>' % (
            ATOM, THR, iso(now()), body)

    def do_GET(self):
        if self.path.startswith("/control/"):
            return self.control()
        if not self.path.startswith("/fault/slow"):
            with lock:
                log.append({"method": "GET", "path": self.path})
        if self.path.startswith("/fault/"):
            kind = self.path.split("/")[2]
            if kind == "html":
                return self.reply(200, "<!DOCTYPE html><html><body>Sign in</body></html>", "text/html")
            if kind == "doctype":
                return self.reply(200, '<?xml version="1.0"?><!DOCTYPE service [<!ENTITY a "aaaa">]><service xmlns="%s"/>' % APP)
            if kind in ("moved", "away"):
                # a move on this host, and one to the same server under another name
                host = "127.0.0.1" if kind == "moved" else "localhost"
                return self.reply(307, "", "text/plain", [("Location", "http://%s:%d/atom/service" % (host, self.server.server_address[1]))])
            if kind == "slow":
                with lock:
                    log.append({"method": "GET", "path": self.path, "waiting": True})
                time.sleep(30)
                return self.reply(200, service_doc(self.host(), "atom"), "application/atomsvc+xml")
            if kind == "huge":
                # past the client's reply size limit (64 MB)
                pad = b" " * (65 * 1024 * 1024)
                return self.reply(200, b'<?xml version="1.0"?><service xmlns="' + APP.encode() + b'">' + pad + b"</service>",
                                  "application/atomsvc+xml")
            if kind == "cut":
                text = service_doc(self.host(), "atom").encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/atomsvc+xml")
                self.send_header("Content-Length", str(len(text)))
                self.end_headers()
                self.wfile.write(text[: len(text) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
        if self.path == "/style.css":
            return self.reply(200, "body { color: #123456; }", "text/css")
        if self.path.startswith("/posts/"):
            return self.post_page(urllib.parse.unquote(self.path[len("/posts/"):]))
        if not self.authorised():
            return
        url = urllib.parse.urlparse(self.path)
        page = int((urllib.parse.parse_qs(url.query).get("page") or ["0"])[0])
        path = url.path
        if path in ("/atom/service", "/plain/service", "/elsewhere/service"):
            return self.reply(200, service_doc(self.host(), path.split("/")[1]), "application/atomsvc+xml")
        if path == "/plain/categories":
            return self.reply(200, '<?xml version="1.0"?><app:categories xmlns:app="%s" xmlns="%s" fixed="yes">'
                                   '<category term="News"/><category term="Tips &amp; Tricks"/></app:categories>' % (APP, ATOM),
                              "application/atomcat+xml")
        if path == "/feeds/default/blogs":
            host = self.host()
            return self.reply(200, ('<?xml version="1.0"?><feed xmlns="%s"><id>blogs</id><title>Blogs</title><updated>%s</updated>'
                                    '<entry><id>tag:blogger.com,1999:user-1.blog-7001</id><title type="text">Google Peer Blog</title>'
                                    '<updated>%s</updated><link rel="alternate" type="text/html" href="http://%s/g/"/>'
                                    '<link rel="http://schemas.google.com/g/2005#post" type="application/atom+xml" '
                                    'href="http://%s/feeds/7001/posts/default"/></entry></feed>') % (ATOM, iso(now()), iso(now()), host, host))
        if path in collections:
            return self.reply(200, self.feed(path, page, path))
        m = re.match(r"^/feeds/7001/comments/default$", path)
        if m:
            with lock:
                allc = [e for e in entries.values() if e["collection"] == "/feeds/7001/posts/default"]
            body = "".join(self.comments_feed(e) for e in allc)
            return self.reply(200, self.comments_feed({"id": "", "comments": [c for e in allc for c in e["comments"]]}))
        comments = path.endswith("/comments") or path.endswith("/comments/default")
        if comments:
            base = path[: -len("/comments")] if path.endswith("/comments") else path[: -len("/comments/default")]
            if base.startswith("/feeds/7001/"):
                base = "/feeds/7001/posts/default/" + base.rsplit("/", 1)[1]
            with lock:
                e = entries.get(base)
            if not e:
                return self.reply(404, "No such post.", "text/plain")
            return self.reply(200, self.comments_feed(e))
        with lock:
            e = entries.get(path)
            if e:
                text = entry_xml(e, self.host())
                etag = '"v%d"' % e["version"]
                if path in races:
                    # someone else edits the post right after this read
                    races.discard(path)
                    e["version"] += 1
                    e["title"] += " (changed on the blog)"
        if not e:
            return self.reply(404, "No such entry.", "text/plain")
        return self.reply(200, '<?xml version="1.0" encoding="utf-8"?>' + text, headers=[("ETag", etag)])

    def post_page(self, slug):
        with lock:
            found = [e for e in entries.values() if (e["slug"] or e["path"].rsplit("/", 1)[1]) == slug]
        if not found:
            return self.reply(404, "No such page.", "text/plain")
        e = found[0]
        return self.reply(200, ('<!DOCTYPE html><html><head><title>%s - Peer Blog</title>'
                                '<link rel="stylesheet" href="/style.css"><script>document.title = "x";</script></head>'
                                '<body onload="start()"><h1 class="title">%s</h1><div class="post">%s</div></body></html>') % (
            esc(e["title"]), esc(e["title"]), e["content"]), "text/html; charset=utf-8")

    def do_POST(self):
        if self.path.startswith("/control/"):
            return self.control()
        with lock:
            log.append({"method": "POST", "path": self.path, "slug": self.headers.get("Slug"),
                        "type": self.headers.get("Content-Type")})
        if not self.authorised():
            self.body()
            return
        path = urllib.parse.urlparse(self.path).path
        if path == "/atom/blog/media":
            ctype = self.headers.get("Content-Type") or ""
            name = self.slug()
            data = self.body()
            if not ctype.startswith("image/"):
                self.violation("media sent as %r" % ctype)
                return self.reply(415, "Pictures only.", "text/plain")
            with lock:
                counter[0] += 1
                stored = "%d-%s" % (counter[0], name)
                media[stored] = data
            host = self.host()
            text = ('<?xml version="1.0"?><entry xmlns="%s"><id>tag:peer,2026:m%s</id><title>%s</title><updated>%s</updated>'
                    '<content type="%s" src="http://%s/files/%s"/><link rel="edit" href="http://%s/atom/blog/media/%s.atom"/>'
                    '<link rel="edit-media" href="http://%s/atom/blog/media/%s"/></entry>') % (
                ATOM, stored, esc(name), iso(now()), ctype, host, urllib.parse.quote(stored), host,
                urllib.parse.quote(stored), host, urllib.parse.quote(stored))
            return self.reply(201, text, headers=[("Location", "http://%s/atom/blog/media/%s.atom" % (host, urllib.parse.quote(stored)))])
        if path not in collections:
            self.body()
            return self.reply(405, "Not a collection.", "text/plain")
        slug = self.slug()
        got = self.read_entry()
        if got is None:
            return
        e = new_entry(path, got["title"], got["content"], got.get("published"), got["categories"], got["draft"], slug)
        e["summary"] = got["summary"]
        with lock:
            lost = path in drops
            drops.discard(path)
        if lost:
            # made, but the answer never arrives
            self.close_connection = True
            self.connection.shutdown(2)
            return
        host = self.host()
        return self.reply(201, '<?xml version="1.0" encoding="utf-8"?>' + entry_xml(e, host),
                          headers=[("Location", "http://%s%s" % (host, e["path"])), ("ETag", '"v1"')])

    def do_PUT(self):
        with lock:
            log.append({"method": "PUT", "path": self.path, "ifmatch": self.headers.get("If-Match")})
        if not self.authorised():
            self.body()
            return
        path = urllib.parse.urlparse(self.path).path
        with lock:
            e = entries.get(path)
        if not e:
            self.body()
            return self.reply(404, "No such entry.", "text/plain")
        match = self.headers.get("If-Match")
        if match is None:
            self.violation("edit without If-Match")
            self.body()
            return self.reply(428, "If-Match needed.", "text/plain")
        if match != '"v%d"' % e["version"]:
            self.body()
            return self.reply(412, "The entry changed.", "text/plain")
        got = self.read_entry()
        if got is None:
            return
        with lock:
            e.update({k: got[k] for k in ("title", "content", "categories", "draft", "summary")})
            if "published" in got:
                e["published"] = got["published"]
            e["updated"] = now()
            e["version"] += 1
        return self.reply(200, '<?xml version="1.0" encoding="utf-8"?>' + entry_xml(e, self.host()),
                          headers=[("ETag", '"v%d"' % e["version"])])

    def do_DELETE(self):
        with lock:
            log.append({"method": "DELETE", "path": self.path})
        if not self.authorised():
            return
        path = urllib.parse.urlparse(self.path).path
        with lock:
            e = entries.pop(path, None)
            if e:
                collections[e["collection"]].remove(path)
        if not e:
            return self.reply(404, "No such entry.", "text/plain")
        return self.reply(200, "", "text/plain")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
