#!/usr/bin/python3
"""Loopback FTP server for the FTP client tests.

Usage: ftp_test_server.py ROOT [CERT KEY]
One user "user" with password "secret" and full rights on ROOT. With CERT and KEY the server speaks
FTPS (AUTH TLS). Prints "PORT n" when ready, then one line "LOGGED-IN" per accepted login,
"LOGIN-FAILED" per refused login and "STORED name" per finished upload. A file whose name holds
"short" is reported one byte shorter than it is (a server that did not get all of it); one whose
name holds "nosize" has no size to tell.
"""
import ctypes
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.CRITICAL)


def main():
    root = sys.argv[1]
    base = FTPHandler
    if len(sys.argv) > 3:
        from OpenSSL import SSL
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler
        from pyftpdlib.handlers import TLS_DTPHandler

        from OpenSSL._util import ffi

        libssl = ctypes.CDLL("libssl.so.3")
        libssl.SSL_set_num_tickets.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
        libssl.SSL_set_num_tickets.restype = ctypes.c_int

        class DataHandler(TLS_DTPHandler):
            # A client may start the data connection's handshake before it names the transfer;
            # the library would take that early read for a closed connection and drop it.
            def readable(self):
                return self._ssl_accepting or self._ssl_want_read or self.receive

            # TLS 1.3 session tickets come after the handshake. On an upload the client may have
            # sent everything and closed before they arrive; its system then answers them with a
            # reset, which throws away what this side had not read yet, and the cut file is taken
            # for a whole one. FTPS servers send no tickets on data connections for that reason.
            def secure_connection(self, ssl_context):
                super().secure_connection(ssl_context)
                if isinstance(self.socket, SSL.Connection):
                    handle = int(ffi.cast("uintptr_t", self.socket._ssl))
                    if libssl.SSL_set_num_tickets(handle, 0) != 1:
                        raise RuntimeError("the data connection would send session tickets")

        base.certfile = sys.argv[2]
        base.keyfile = sys.argv[3]
        base.dtp_handler = DataHandler

    class Handler(base):
        def on_login(self, username):
            print("LOGGED-IN", flush=True)

        def on_login_failed(self, username, password):
            print("LOGIN-FAILED", flush=True)

        def on_file_received(self, file):
            print("STORED %s" % file, flush=True)

        def ftp_SIZE(self, path):
            if "nosize" in path:
                self.respond("502 Command not implemented.")
                return
            if "short" not in path:
                return base.ftp_SIZE(self, path)
            self.respond("213 %d" % (self.fs.getsize(path) - 1))

    authorizer = DummyAuthorizer()
    authorizer.add_user("user", "secret", root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "ready"
    Handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    main()
