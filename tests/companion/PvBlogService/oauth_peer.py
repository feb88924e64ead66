#!/usr/bin/python3
"""An OAuth 1.0a host on 127.0.0.1, checked by python3-oauthlib.

POST /oauth/request_token, GET /oauth/authorize?oauth_token=T[&decision=deny], POST /oauth/access_token.
The authorize page answers with a redirect to the callback the request token was made with: with the
verifier, or with denied=T when the decision is "deny". GET /log lists the requests' paths and whether
oauthlib found them valid.
"""
import json
import secrets
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlencode, urlparse

from oauthlib.oauth1 import AccessTokenEndpoint, RequestTokenEndpoint, RequestValidator

CLIENT_KEY = "peer-client-key"
CLIENT_SECRET = "peer-client-secret"
lock = threading.Lock()
request_tokens = {}  # token -> {secret, callback, verifier}
access_tokens = {}
nonces = set()
log = []


class Validator(RequestValidator):
    enforce_ssl = False
    client_key_length = (3, 64)
    request_token_length = (3, 64)
    access_token_length = (3, 64)
    nonce_length = (5, 64)
    verifier_length = (3, 64)
    safe_characters = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_")

    @property
    def dummy_client(self):
        return "dummy-client"

    @property
    def dummy_request_token(self):
        return "dummy-request"

    def check_client_key(self, key):
        return True

    def check_request_token(self, token):
        return True

    def check_verifier(self, verifier):
        return True

    def validate_client_key(self, key, request):
        return key == CLIENT_KEY

    def get_client_secret(self, key, request):
        return CLIENT_SECRET if key == CLIENT_KEY else "dummy"

    def validate_timestamp_and_nonce(self, key, timestamp, nonce, request, request_token=None, access_token=None):
        with lock:
            if (key, nonce) in nonces:
                return False
            nonces.add((key, nonce))
        return True

    def validate_requested_realms(self, key, realms, request):
        return True

    def get_default_realms(self, key, request):
        return []

    def validate_redirect_uri(self, key, uri, request):
        return uri.startswith("http://127.0.0.1:")

    def save_request_token(self, token, request):
        with lock:
            request_tokens[token["oauth_token"]] = {"secret": token["oauth_token_secret"],
                                                    "callback": request.redirect_uri, "verifier": None}

    def validate_request_token(self, key, token, request):
        with lock:
            return token in request_tokens

    def get_request_token_secret(self, key, token, request):
        with lock:
            return request_tokens.get(token, {}).get("secret", "dummy")

    def validate_verifier(self, key, token, verifier, request):
        with lock:
            return request_tokens.get(token, {}).get("verifier") == verifier

    def verify_request_token(self, token, request):
        with lock:
            return token in request_tokens

    def get_realms(self, token, request):
        return []

    def get_redirect_uri(self, token, request):
        with lock:
            return request_tokens[token]["callback"]

    def invalidate_request_token(self, key, token, request):
        with lock:
            request_tokens.pop(token, None)

    def save_access_token(self, token, request):
        with lock:
            access_tokens[token["oauth_token"]] = token["oauth_token_secret"]


validator = Validator()
request_endpoint = RequestTokenEndpoint(validator)
access_endpoint = AccessTokenEndpoint(validator)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def reply(self, status, body, headers=None):
        data = body.encode()
        self.send_response(status)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urlparse(self.path)
        if url.path == "/log":
            with lock:
                return self.reply(200, json.dumps(log))
        if url.path == "/oauth/authorize":
            q = {k: v[0] for k, v in parse_qs(url.query).items()}
            token = q.get("oauth_token", "")
            with lock:
                entry = request_tokens.get(token)
                log.append({"path": url.path, "valid": entry is not None})
                if entry is None:
                    return self.reply(400, "unknown token")
                if q.get("decision") == "deny":
                    target = entry["callback"] + "?" + urlencode({"denied": token})
                else:
                    entry["verifier"] = secrets.token_hex(8)
                    target = entry["callback"] + "?" + urlencode({"oauth_token": token, "oauth_verifier": entry["verifier"]})
            return self.reply(302, "", {"Location": target})
        self.reply(404, "no")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0)).decode()
        uri = "http://%s%s" % (self.headers.get("Host"), self.path)
        headers = {k: v for k, v in self.headers.items()}
        if self.path == "/oauth/request_token":
            h, b, s = request_endpoint.create_request_token_response(uri, "POST", body, headers)
        elif self.path == "/oauth/access_token":
            h, b, s = access_endpoint.create_access_token_response(uri, "POST", body, headers)
            if s == 200:
                b += "&screen_name=peer-writer"
        else:
            return self.reply(404, "no")
        with lock:
            log.append({"path": self.path, "valid": s == 200})
        self.reply(s, b or "", {"Content-Type": "application/x-www-form-urlencoded"})


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
