#!/usr/bin/python3
"""Loopback peer of the Google account sign-in ("/accounts/ClientLogin").

Replies by the Email field: good (token), bad (BadAuthentication), unverified (NotVerified),
other (ServiceUnavailable), link (an error naming a secure link), captcha (CaptchaRequired until
the answer "answer" comes with its token), flaky (two failures, then a token), slow (a token after
30 s, for cancelling).
GET /log: JSON list of the requests seen (fields as sent).
GET /accounts/Captcha: the captcha's picture, a PNG whose colour changes with each fetch; users
bigcaptcha and textcaptcha are asked a captcha whose "picture" is over 1 MB, or plain text;
filecaptcha one whose picture is a local file.
"""
import json
import struct
import sys
import zlib
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs

log = []
counts = {}
lock = threading.Lock()


def png(n):
    """A 1x1 PNG of a colour made from n."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    pixel = bytes([0, n % 256, (n * 7) % 256, (n * 13) % 256])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(pixel)) + chunk(b"IEND", b""))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def reply(self, code, text):
        body = text.encode()
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/log":
            with lock:
                return self.reply(200, json.dumps(log))
        if self.path.startswith("/accounts/Captcha"):
            with lock:
                counts["picture"] = counts.get("picture", 0) + 1
                n = counts["picture"]
            body = png(n)
            if "kind=big" in self.path:
                body += b"\0" * (1024 * 1024)
            elif "kind=text" in self.path:
                body = b"not a picture"
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        self.reply(404, "no")

    def do_POST(self):
        raw = self.rfile.read(int(self.headers.get("Content-Length") or 0)).decode()
        f = {k: v[0] for k, v in parse_qs(raw, keep_blank_values=True).items()}
        with lock:
            log.append(f)
            user = f.get("Email", "").split("@")[0]
            counts[user] = counts.get(user, 0) + 1
            n = counts[user]
        if self.path != "/accounts/ClientLogin":
            return self.reply(404, "no")
        token = "SID=s\nLSID=l\nAuth=TOK-%s-%s-%d\n" % (user, f.get("service"), n)
        if user == "good" and f.get("Passwd") == "p&w d":
            return self.reply(200, token)
        if user == "unverified":
            return self.reply(403, "Error=NotVerified\nUrl=https://accounts.example/verify\n")
        if user == "other":
            return self.reply(403, "Error=ServiceUnavailable\n")
        if user == "link":
            return self.reply(403, "Error=Unknown\nUrl=https://accounts.example/help\n")
        if user == "captcha":
            if f.get("logintoken") == "CT1" and f.get("logincaptcha") == "answer":
                return self.reply(200, token)
            return self.reply(403, "Error=CaptchaRequired\nUrl=https://accounts.example/unlock\n"
                                   "CaptchaToken=CT1\nCaptchaUrl=Captcha?ctoken=CT1\n")
        if user == "filecaptcha":
            return self.reply(403, "Error=CaptchaRequired\nCaptchaToken=CT3\nCaptchaUrl=file:///etc/hostname\n")
        if user in ("bigcaptcha", "textcaptcha"):
            return self.reply(403, "Error=CaptchaRequired\nCaptchaToken=CT2\nCaptchaUrl=Captcha?kind=%s\n" % user[:-7])
        if user == "slow":
            time.sleep(30)
            return self.reply(200, token)
        if user == "flaky":
            if n <= 2:
                return self.reply(503, "busy")
            return self.reply(200, token)
        self.reply(403, "Error=BadAuthentication\n")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
