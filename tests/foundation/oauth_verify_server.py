#!/usr/bin/python3
"""Loopback OAuth 1.0 verifier: every request is checked by oauthlib's endpoint checks.

Usage: oauth_verify_server.py CLIENT_SECRET TOKEN_SECRET
Answers 200 with a JSON body {"valid": true, "params": [[name, value], ...]} for a request whose
signature oauthlib accepts, 401 with {"valid": false, "error": ...} otherwise.
"""
import json
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer

from oauthlib.oauth1 import RequestValidator
from oauthlib.oauth1.rfc5849 import errors
from oauthlib.oauth1.rfc5849.endpoints.base import BaseEndpoint

CLIENT_SECRET = sys.argv[1]
TOKEN_SECRET = sys.argv[2]


class Validator(RequestValidator):
    enforce_ssl = False
    allowed_signature_methods = ("HMAC-SHA1", "PLAINTEXT")

    @property
    def nonce_length(self):
        return 6, 64

    @property
    def client_key_length(self):
        return 3, 64

    @property
    def access_token_length(self):
        return 3, 64

    def get_client_secret(self, client_key, request):
        return CLIENT_SECRET

    def get_access_token_secret(self, client_key, token, request):
        return TOKEN_SECRET


class Handler(BaseHTTPRequestHandler):
    def _verify(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8") if length else None
        uri = "http://%s%s" % (self.headers["Host"], self.path)
        headers = {k: v for k, v in self.headers.items()}
        endpoint = BaseEndpoint(Validator())
        try:
            request = endpoint._create_request(uri, self.command, body, headers)
            endpoint._check_transport_security(request)
            endpoint._check_mandatory_parameters(request)
            ok = endpoint._check_signature(request)
            reply = {"valid": bool(ok), "params": [[k, v] for k, v in request.params]}
            if not ok:
                reply["error"] = "signature rejected"
        except errors.OAuth1Error as e:
            reply = {"valid": False, "error": e.description}
        data = json.dumps(reply, ensure_ascii=False).encode("utf-8")
        self.send_response(200 if reply["valid"] else 401)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = do_POST = do_PUT = do_DELETE = _verify

    def log_message(self, fmt, *args):
        pass


server = HTTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
