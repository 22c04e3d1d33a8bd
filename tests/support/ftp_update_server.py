"""An FTP server for the updater's tests, on 127.0.0.1 at a free port.

Usage: ftp_update_server.py ROOT USER PASSWORD [BYTES_PER_SECOND]
Serves ROOT to USER; listings come in the fixed-column form of the update
server (month-day-year, time, size, name). With BYTES_PER_SECOND downloads
are throttled. Prints "PORT <n>" once it listens; ends when stdin closes."""
import logging
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

logging.disable(logging.CRITICAL)


class DosListing(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for name in listing:
            path = os.path.join(basedir, name)
            st = os.stat(path)
            t = time.localtime(st.st_mtime)
            stamp = time.strftime("%m-%d-%y  %I:%M%p", t)
            size = "<DIR>" if os.path.isdir(path) else str(st.st_size)
            yield f"{stamp:<24}{size:>10} {name}\r\n".encode()


def main():
    root, user, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    handler = type("Handler", (FTPHandler,), {})
    handler.authorizer = authorizer
    handler.abstracted_fs = DosListing
    handler.permit_foreign_addresses = False
    handler.auth_failed_timeout = 0
    if len(sys.argv) > 4:
        dtp = type("Dtp", (ThrottledDTPHandler,), {})
        dtp.read_limit = dtp.write_limit = int(sys.argv[4])
        handler.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", 0), handler)
    print(f"PORT {server.address[1]}", flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), os._exit(0)), daemon=True).start()
    server.serve_forever(timeout=0.2)


main()
