#!/usr/bin/python3
"""Loopback stand-in for the community account service (JSON over HTTP, POST only).

The user name chooses the behaviour:
  alice (password "secret")  success with one blog address, two journals, avatar and photo
  noblog                     an account without a journal
  boom                       HTTP 500 with a text body
  garbled                    HTTP 200 with a body that is not JSON
  slow                       answers as alice after SLOW_DELAY seconds
any other password of alice  HTTP 401 with an error text
Sign-up: user "taken" is refused for user name and e-mail (HTTP 409), others are signed up.
Create blog (alice only): name "taken" is refused for its name, a title with "<" for its title
  (HTTP 409, with a general error); others are made with key "blog-<name>"; a private one "p-<name>".
Notices: alice gets a general notice (count 2) and three items (kinds 255 with a picture, 0 and 1);
  no credentials get the notice for everybody (count 0, a text, no items); "quiet" gets nothing;
  a wrong password HTTP 401.
Each request is printed as one JSON line: path and body.
"""
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SLOW_DELAY = 2.0
PNG = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _send(self, code, body, ctype="application/json"):
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/pic/"):
            self._send(200, PNG, "image/png")
        else:
            self._send(404, b"none", "text/plain")

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(n)
        print(json.dumps({"path": self.path, "body": raw.decode("utf-8", "replace"),
                          "type": self.headers.get("Content-Type", "")}), flush=True)
        try:
            req = json.loads(raw)
        except ValueError:
            self._send(400, {"error": "Bad request."})
            return
        user = req.get("username", "")
        if user == "slow":
            time.sleep(SLOW_DELAY)
            user, req["password"] = "alice", "secret"
        if user == "boom":
            self._send(500, b"oops", "text/plain")
            return
        if user == "garbled":
            self._send(200, b"{not json", "application/json")
            return
        base = "http://127.0.0.1:%d" % self.server.server_port
        if self.path == "/signup":
            if user == "taken":
                self._send(409, {"result": 1, "username_error": "This username is already taken.",
                                 "email_error": "This email is already registered."})
            else:
                self._send(200, {"result": 0})
            return
        if self.path == "/createblog":
            if user != "alice" or req.get("password") != "secret":
                self._send(401, {"error": "The username or password is incorrect."})
                return
            name, title = req.get("name", ""), req.get("title", "")
            if name == "taken" or "<" in title:
                self._send(409, {"result": 0,
                                 "name_error": "This web jotara name is already taken." if name == "taken" else "",
                                 "title_error": "The title may not hold markup." if "<" in title else "",
                                 "error": "The web jotara was not created."})
            else:
                key = ("p-" if req.get("private") else "blog-") + name
                self._send(200, {"result": 1, "blog_key": key})
            return
        if self.path == "/notices":
            if "username" not in req:
                self._send(200, {"count": 0, "title": "Velmoor", "text": "Welcome to Velmoor.", "items": []})
            elif user == "quiet" or (user == "alice" and req.get("password") == "secret"):
                if user == "quiet":
                    self._send(200, {"count": 0, "title": "", "text": "", "items": []})
                    return
                self._send(200, {
                    "count": 2, "title": "Alice A.", "text": "You have 2 new notices.", "link": base + "/notices",
                    "items": [
                        {"text": "A picture notice", "title": "Photo", "shown": False, "kind": 255,
                         "color_from": 16777215, "color_to": 255, "width": 400, "picture_url": base + "/pic/n.png"},
                        {"text": "A friend wrote", "title": "Friends", "shown": True, "kind": 0},
                        {"text": "A new comment", "title": "Comments", "shown": False, "kind": 1},
                    ]})
            else:
                self._send(401, {"error": "The username or password is incorrect."})
            return
        if self.path == "/userinfo":
            if user == "noblog":
                self._send(200, {"user_id": "77", "user_key": "k77", "name": "No Blog", "has_blog": False,
                                 "create_blog_url": "https://velmoor.example/create"})
            elif user == "alice" and req.get("password") == "secret":
                self._send(200, {"user_id": 42, "user_key": "key-42", "name": "Alice A.", "has_blog": True,
                                 "homepage": "https://alice.velmoor.example/"})
            else:
                self._send(401, {"error": "The username or password is incorrect."})
            return
        if self.path == "/bloglists":
            if user != "alice" or req.get("password") != "secret":
                self._send(401, {"error": "The username or password is incorrect."})
                return
            self._send(200, {
                "avatar_url": base + "/pic/avatar.png",
                "photo_url": base + "/pic/photo",
                "blogs": [
                    {"name": "Alice's Notes", "url": "https://alice.velmoor.example/", "list_id": "b1",
                     "api_link": "https://velmoor.example/api/b1", "photo_upload_url": "https://velmoor.example/up/b1",
                     "kind": 1, "categories": ["Travel", "Food", "Travel"], "labels": ["red"], "tags": ["t1"]},
                    {"name": "Shared", "url": "https://shared.velmoor.example/", "list_id": 9,
                     "api_link": "", "photo_upload_url": "", "kind": 5, "categories": [], "labels": [], "tags": []},
                ]})
            return
        self._send(404, {"error": "No such service."})


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
