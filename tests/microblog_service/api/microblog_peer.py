#!/usr/bin/python3
"""Loopback peer of the microblog clients: one HTTP server per host kind on 127.0.0.1.

Prints "PORT <control port>", then one "KIND <name> <port>" line per host kind and "READY".
Replies are scripted through the control port; every other request is logged with the
outcome of its OAuth check (python3-oauthlib) and answered from the script.

Control (JSON bodies, on the control port):
  POST /_control/reset                 forget replies, log and credentials
  POST /_control/credentials           {"consumers": {key: secret}, "tokens": {token: secret}}
  POST /_control/reply                 {"kind", "method", "path", "status", "body", "type",
                                        "delay", "truncate", "repeat"} queued per kind, method, path
  POST /_control/browse                {"url": authorize address, "deny", "plain"}: follows the
                                        sign-in redirect (deny: denied=token; plain: the token alone)
  GET  /_control/log                   the logged requests
"""
import base64
import email.parser
import email.policy
import hashlib
import json
import sys
import threading
import time
import urllib.parse
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from oauthlib.oauth1.rfc5849 import signature, utils

KINDS = ["twitter", "twitterupload", "fanfouweb", "fanfou", "sina", "tencent", "netease", "sohu", "plurk",
         "jiwai", "zuosa", "digu", "huotu", "follow5", "renren"]

lock = threading.Lock()
replies = {}      # (kind, method, path) -> list of reply dicts
log = []
consumers = {}
tokens = {}
callbacks = {}    # request token -> oauth_callback
ports = {}
counter = 0       # "{n}" in a reply body: a number new for every reply


def reset():
    with lock:
        replies.clear()
        log.clear()
        consumers.clear()
        tokens.clear()
        callbacks.clear()


def read_parts(content_type, raw):
    """The parts of a multipart/form-data body: name -> value text, or file name, type, size and SHA-1."""
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + raw)
    parts = []
    for part in message.iter_parts():
        name = part.get_param("name", header="content-disposition")
        data = part.get_payload(decode=True) or b""
        filename = part.get_param("filename", header="content-disposition")
        if filename is None:
            parts.append({"name": name, "value": data.decode("utf-8")})
        else:
            parts.append({"name": name, "filename": filename, "type": part.get_content_type(), "size": len(data),
                          "sha1": hashlib.sha1(data).hexdigest()})
    return parts


def basic_credentials(headers):
    """The "name:password" of a Basic line, decoded as UTF-8; None without one."""
    auth = headers.get("Authorization", "")
    if not auth.startswith("Basic "):
        return None
    return base64.b64decode(auth[6:]).decode("utf-8")


def check_oauth(method, host, path, query, body, headers, content_type, extra_params=()):
    """Verifies the signature with oauthlib's signature functions and reports where the pairs were."""
    auth = headers.get("Authorization", "")
    # The header's values are percent-encoded (RFC 5849, 3.5.1).
    header_params = [(k, utils.unescape(v)) for k, v in utils.parse_authorization_header(auth)] \
        if auth.startswith("OAuth ") else []
    query_params = urllib.parse.parse_qsl(query, keep_blank_values=True)
    in_query = any(k.startswith("oauth_") for k, _ in query_params)
    in_header = bool(header_params)
    if not in_query and not in_header:
        return {"signed": False}
    form = content_type.startswith("application/x-www-form-urlencoded")
    body_params = urllib.parse.parse_qsl(body, keep_blank_values=True) if form and body else []
    if in_query:
        oauth = dict(query_params)
    else:
        oauth = dict(header_params)
    # The signature base of the pairs the client sent: the query and form pairs, and the header's
    # oauth pairs when the query carries none (a client may put them in both; then they must agree).
    params = [(k, v) for k, v in query_params if k != "oauth_signature"]
    params += body_params
    params += list(extra_params)
    if not in_query:
        params += [(k, v) for k, v in header_params if k not in ("oauth_signature", "realm")]
    norm = signature.normalize_parameters(params)
    uri = signature.base_string_uri("http://" + host + path)
    base = signature.signature_base_string(method, uri, norm)
    secret = consumers.get(oauth.get("oauth_consumer_key", ""), None)
    token_secret = tokens.get(oauth.get("oauth_token", ""), "")
    sent = oauth.get("oauth_signature", "")
    expected = signature.sign_hmac_sha1(base, secret or "", token_secret) if secret is not None else None
    agree = True
    if in_query and in_header:
        hd = dict(header_params)
        agree = all(hd.get(k) == oauth.get(k) for k in ("oauth_nonce", "oauth_timestamp", "oauth_consumer_key",
                                                          "oauth_signature"))
    return {
        "signed": True,
        "valid": expected is not None and sent == expected and agree,
        "in_query": in_query,
        "in_header": in_header,
        "realm": dict(header_params).get("realm"),
        "header_names": [k for k, _ in header_params],
        "oauth": {k: v for k, v in oauth.items() if k != "oauth_signature"},
    }


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    kind = "control"

    def log_message(self, *args):
        pass

    def send_text(self, status, text, ctype="text/plain; charset=utf-8"):
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def control(self, method, path, body):
        if path == "/_control/reset":
            reset()
            return self.send_text(200, "ok")
        if path == "/_control/log":
            with lock:
                return self.send_text(200, json.dumps(log), "application/json")
        data = json.loads(body.decode("utf-8") or "{}")
        if path == "/_control/credentials":
            with lock:
                consumers.update(data.get("consumers", {}))
                tokens.update(data.get("tokens", {}))
            return self.send_text(200, "ok")
        if path == "/_control/reply":
            key = (data["kind"], data.get("method", "GET"), data["path"])
            with lock:
                replies.setdefault(key, []).append(data)
            return self.send_text(200, "ok")
        if path == "/_control/browse":
            threading.Thread(target=browse, args=(data["url"], bool(data.get("deny")), bool(data.get("plain"))),
                             daemon=True).start()
            return self.send_text(200, "ok")
        return self.send_text(404, "unknown control")

    def handle_any(self, method):
        parsed = urllib.parse.urlsplit(self.path)
        body = self.read_body()
        if self.kind == "control":
            return self.control(method, parsed.path, body)
        text = body.decode("utf-8", "replace")
        ctype = self.headers.get("Content-Type", "")
        parts = read_parts(ctype, body) if ctype.startswith("multipart/form-data") else None
        # Sohu Weibo signs its multipart "status" part (a form-encoded value) as a form pair.
        extra = []
        if parts and self.kind == "sohu":
            extra = [(k, v) for p in parts if p["name"] == "status" and "value" in p
                     for k, v in urllib.parse.parse_qsl("status=" + p["value"], keep_blank_values=True)]
        check = check_oauth(method, self.headers.get("Host", ""), parsed.path, parsed.query, text,
                            dict(self.headers), ctype, extra)
        form = dict(urllib.parse.parse_qsl(text, keep_blank_values=True)) if ctype.startswith(
            "application/x-www-form-urlencoded") else {}
        query = dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True))
        if "oauth_callback" in query or "oauth_callback" in form:
            pass
        entry = {"kind": self.kind, "method": method, "path": parsed.path, "query": query, "form": form,
                 "content_type": ctype, "body": text if parts is None else "", "parts": parts, "oauth": check,
                 "authorization": "Authorization" in self.headers, "basic": basic_credentials(self.headers)}
        with lock:
            log.append(entry)
            queue = replies.get((self.kind, method, parsed.path), [])
            reply = queue[0] if queue else None
            if reply and not reply.get("repeat"):
                queue.pop(0)
        if reply is None:
            return self.send_text(404, "<?xml version=\"1.0\"?><hash><error>no scripted reply</error></hash>")
        callback = query.get("oauth_callback") or check.get("oauth", {}).get("oauth_callback")
        if callback and reply.get("token"):
            with lock:
                callbacks[reply["token"]] = callback
        if reply.get("delay"):
            time.sleep(reply["delay"])
        with lock:
            global counter
            counter += 1
            number = counter
        data = reply.get("body", "").replace("{n}", str(number)).encode("utf-8")
        self.send_response(reply.get("status", 200))
        self.send_header("Content-Type", reply.get("type", "text/xml; charset=utf-8"))
        if reply.get("truncate"):
            self.send_header("Content-Length", str(len(data) + 100))
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


def browse(url, deny=False, plain=False):
    """The test's browser: the user agrees at once and the service sends the verifier to the callback
    (after a stranger's answer, which must be refused); deny: the user refuses (denied=token);
    plain: the service sends the token alone, as services of OAuth 1.0 do."""
    token = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(url).query)).get("oauth_token", "")
    with lock:
        callback = callbacks.get(token)
    if not callback:
        return
    if deny:
        answer = {"denied": token}
    elif plain:
        answer = {"oauth_token": token}
    else:
        answer = {"oauth_token": token, "oauth_verifier": "v-好"}
    for attempt in ({"oauth_token": "wrong", "oauth_verifier": "stolen"}, answer):
        target = callback + "?" + urllib.parse.urlencode(attempt)
        try:
            urllib.request.urlopen(target, timeout=10).read()
        except Exception:
            pass


def serve(kind):
    handler = type("H_" + kind, (Handler,), {"kind": kind})
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    control = serve("control")
    print("PORT %d" % control, flush=True)
    for kind in KINDS:
        ports[kind] = serve(kind)
        print("KIND %s %d" % (kind, ports[kind]), flush=True)
    print("READY", flush=True)
    try:
        sys.stdin.read()
    except Exception:
        pass
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
