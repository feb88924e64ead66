#!/usr/bin/python3
"""Reads a multipart/form-data body with Python's email parser.

Usage: multipart_parse.py BODY_FILE CONTENT_TYPE
Prints one JSON list: for each part {"name", "filename", "content_type", "data_hex"}.
"""
import json
import sys
from email import policy
from email.parser import BytesParser

body = open(sys.argv[1], "rb").read()
head = ("Content-Type: %s\r\nMIME-Version: 1.0\r\n\r\n" % sys.argv[2]).encode("ascii")
msg = BytesParser(policy=policy.HTTP).parsebytes(head + body)
if not msg.is_multipart():
    print(json.dumps({"error": "not multipart"}))
    sys.exit(1)
parts = []
for part in msg.iter_parts():
    parts.append({
        "name": part.get_param("name", header="content-disposition"),
        "filename": part.get_filename(),
        "content_type": part.get_content_type() if part.get("Content-Type") else None,
        "data_hex": part.get_payload(decode=True).hex(),
    })
defects = [str(d) for d in msg.defects]
print(json.dumps({"parts": parts, "defects": defects}))
