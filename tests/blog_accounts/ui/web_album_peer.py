#!/usr/bin/python3
"""The photo facade's loopback peer (photo_service/clients/flickr_peer.py) for the web album
account wizard, which takes an account from its sign-in to its saved album list: the same peer,
with the token reply escaped (a token made from the frob "F-1&2" is well-formed XML) and the
Bababian user's tag list answered (empty), which an album list asks for after the sets.

Usage: web_album_peer.py SECRET
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..", "photo_service", "clients", "flickr_peer.py")

with open(SOURCE, encoding="utf-8") as f:
    text = f.read()
ORIGINAL = '"<auth><token>TOK-" + p["frob"] + "</token>'
assert ORIGINAL in text, "the facade peer's token reply changed"
text = text.replace(ORIGINAL, '"<auth><token>TOK-" + escape(p["frob"]) + "</token>')
text = text.replace("import hashlib\n", "import hashlib\nfrom xml.sax.saxutils import escape\n", 1)
BIND = '    if method == "bababian.user.bind":\n'
assert BIND in text, "the facade peer's Bababian calls changed"
text = text.replace(BIND, '    if method == "bababian.tag.getUserTagList":\n'
                          '        return xmlrpc.client.dumps(([],), methodresponse=True).encode()\n' + BIND, 1)
exec(compile(text, SOURCE, "exec"))
