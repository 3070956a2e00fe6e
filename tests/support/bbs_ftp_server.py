#!/usr/bin/python3
# A BBS's FTP server as the mail run meets it: it offers <ID>.qwk in its
# root and packs it only when the packet is asked for (SIZE or RETR), answers
# 550 when there is no new mail, deletes the packet after a whole transfer,
# and takes <ID>.rep by STOR (553 while an earlier one still waits).
#
# The BBS's state lives in --dir: pack/<ID>.qwk is the mail waiting to be
# packed (the test puts it there), root/ is what FTP shows, root/<ID>.rep the
# reply packet the BBS got. Prints "PORT <n>" once it listens.
import argparse
import os
import select
import shutil
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--dir", required=True)
parser.add_argument("--id", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--drop-after", type=int, default=-1,
                    help="break the connection once this many bytes of the packet went out")
parser.add_argument("--hold-packing", action="store_true",
                    help="pack only once <dir>/release exists")
parser.add_argument("--busy", action="store_true", help="answer 451: packing already runs")
parser.add_argument("--tls-cert")
parser.add_argument("--tls-key")
args = parser.parse_args()

root = os.path.abspath(os.path.join(args.dir, "root"))
pack = os.path.join(args.dir, "pack")
os.makedirs(root, exist_ok=True)
os.makedirs(pack, exist_ok=True)
packet_name = args.id + ".qwk"
reply_name = args.id + ".rep"


base = FTPHandler
if args.tls_cert:
    from pyftpdlib.handlers import TLS_FTPHandler
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from bbs_certificate import make_certificate
    make_certificate(args.tls_cert, args.tls_key)
    from pyftpdlib.handlers import TLS_DTPHandler
    base = TLS_FTPHandler

    class Bbs_dtp_handler(TLS_DTPHandler):
        # A client may begin the data connection's handshake before it sends
        # RETR (curl does): the channel reads it rather than taking it for a
        # closed connection.
        def readable(self):
            return self._ssl_accepting or super().readable()


class Dropping_file:
    """The packet file, which breaks the whole connection after a number of bytes."""

    def __init__(self, handler, f, limit):
        self.handler, self.f, self.limit = handler, f, limit

    def read(self, n):
        left = self.limit - self.f.tell()
        if left <= 0:
            self.handler.drop()
            return b""
        return self.f.read(min(n, left))

    def seek(self, *a):
        return self.f.seek(*a)

    def tell(self):
        return self.f.tell()

    def close(self):
        self.f.close()

    @property
    def closed(self):
        return self.f.closed

    @property
    def name(self):
        return self.f.name


class Bbs_handler(base):
    def client_gone(self):
        try:
            readable, _, _ = select.select([self.socket], [], [], 0.05)
            if not readable:
                return False
            import socket
            return self.socket.recv(1, socket.MSG_PEEK) == b""
        except Exception:
            return True

    # True when a packet now waits in the root; else the answer was sent.
    def packed(self, path):
        if os.path.basename(path).lower() != packet_name.lower():
            if os.path.isfile(path):
                return True
            self.respond("550 No such file.")
            return False
        if args.busy:
            self.respond("451 Packet creation already in progress (are you logged-in concurrently?)")
            return False
        waiting = os.path.join(root, packet_name)
        if not os.path.exists(waiting):
            mail = os.path.join(pack, packet_name)
            if args.hold_packing:
                print("PACKING", flush=True)
            while args.hold_packing and not os.path.exists(os.path.join(args.dir, "release")):
                if self.client_gone():
                    return False
                time.sleep(0.05)
            if os.path.exists(mail):
                shutil.move(mail, waiting)
        if not os.path.exists(waiting):
            self.respond("550 No QWK packet created (no new messages)")
            return False
        return True

    def ftp_SIZE(self, path):
        if self.packed(path):
            return super().ftp_SIZE(path)

    def ftp_RETR(self, file):
        if not self.packed(file):
            return
        return super().ftp_RETR(file)

    def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
        if cmd == "RETR" and args.drop_after >= 0 and file is not None:
            data.file = Dropping_file(self, data.file, args.drop_after)
        return super().push_dtp_data(data, isproducer, file, cmd)

    def drop(self):
        os._exit(3)

    def ftp_STOR(self, file, mode="w"):
        if os.path.basename(file) != reply_name or os.path.dirname(file) != root:
            self.respond("553 Invalid path or filename.")
            return
        if os.path.exists(file):
            self.respond("553 File already exists.")
            return
        return super().ftp_STOR(file, mode)

    def on_file_sent(self, file):
        if os.path.basename(file).lower() == packet_name.lower():
            os.remove(file)


authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, root, perm="elrw")
Bbs_handler.authorizer = authorizer
# Every byte of the packet goes through the file object (no sendfile), so
# that a drop comes where the test asks for it.
Bbs_handler.use_sendfile = False
Bbs_handler.banner = "Test BBS FTP server ready"
Bbs_handler.auth_failed_timeout = 0.01
if args.tls_cert:
    Bbs_handler.certfile = args.tls_cert
    Bbs_handler.keyfile = args.tls_key
    Bbs_handler.dtp_handler = Bbs_dtp_handler
server = ThreadedFTPServer(("127.0.0.1", 0), Bbs_handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever()
