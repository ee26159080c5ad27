"""A loopback FTP server for the FTP tests: serves ROOT to one user on a free port, prints
"PORT <n>" once it listens, and runs until it is killed.

  ftp_server.py ROOT USER PASSWORD [--dos] [--no-epsv] [--masquerade ADDRESS] [--read-only] [--log FILE]

--dos lists folders as a DOS-style server does, --no-epsv refuses EPSV (clients fall back to
PASV), --masquerade names another address in PASV replies, --read-only allows no change.
"""
import os
import logging
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class DosFilesystem(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for name in listing:
            path = os.path.join(basedir, name)
            st = self.lstat(path)
            when = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(st.st_mtime))
            size = "<DIR>" if self.isdir(path) else str(st.st_size)
            yield ("%s %14s %s\r\n" % (when, size, name)).encode("utf8")


class NoEpsvHandler(FTPHandler):
    def ftp_EPSV(self, line):
        self.respond("502 Command not implemented.")


def main(argv):
    root, user, password = argv[1:4]
    options = argv[4:]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr" if "--read-only" in options else "elradfmwMT")
    handler = NoEpsvHandler if "--no-epsv" in options else FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0
    if "--dos" in options:
        handler.abstracted_fs = DosFilesystem
    if "--masquerade" in options:
        handler.masquerade_address = options[options.index("--masquerade") + 1]
    if "--log" in options:
        log = logging.getLogger("pyftpdlib")
        log.setLevel(logging.DEBUG)
        log.propagate = False
        log.addHandler(logging.FileHandler(options[options.index("--log") + 1]))
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    logging.basicConfig(level=logging.CRITICAL)
    main(sys.argv)
