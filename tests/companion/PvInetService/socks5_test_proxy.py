#!/usr/bin/python3
"""Loopback SOCKS 5 proxy (CONNECT only) that asks for a user name and password (RFC 1929).

Usage: socks5_test_proxy.py USER PASSWORD
Prints "PORT <n>"; every connection it relays is counted on standard output as "RELAY host:port".
"""
import socket
import socketserver
import struct
import sys
import threading

USER = sys.argv[1].encode()
PASSWORD = sys.argv[2].encode()


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def pipe(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    finally:
        try:
            dst.shutdown(socket.SHUT_WR)
        except OSError:
            pass


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        c = self.request
        try:
            ver, n = recv_exact(c, 2)
            methods = recv_exact(c, n)
            if ver != 5 or 2 not in methods:
                c.sendall(b"\x05\xff")
                return
            c.sendall(b"\x05\x02")
            _, ulen = recv_exact(c, 2)
            user = recv_exact(c, ulen)
            plen = recv_exact(c, 1)[0]
            password = recv_exact(c, plen)
            if user != USER or password != PASSWORD:
                c.sendall(b"\x01\x01")
                return
            c.sendall(b"\x01\x00")
            ver, cmd, _, atyp = recv_exact(c, 4)
            if atyp == 1:
                host = socket.inet_ntoa(recv_exact(c, 4))
            elif atyp == 3:
                host = recv_exact(c, recv_exact(c, 1)[0]).decode()
            else:
                c.sendall(b"\x05\x08\x00\x01" + b"\x00" * 6)
                return
            port = struct.unpack(">H", recv_exact(c, 2))[0]
            if cmd != 1:
                c.sendall(b"\x05\x07\x00\x01" + b"\x00" * 6)
                return
            upstream = socket.create_connection((host, port), timeout=30)
            print("RELAY %s:%d" % (host, port), flush=True)
            c.sendall(b"\x05\x00\x00\x01" + socket.inet_aton("127.0.0.1") + struct.pack(">H", 0))
            t = threading.Thread(target=pipe, args=(upstream, c), daemon=True)
            t.start()
            pipe(c, upstream)
            t.join(30)
            upstream.close()
        except (ConnectionError, OSError):
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
