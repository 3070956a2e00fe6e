#!/usr/bin/python3
# A BBS's web server as the mail run meets it: GET the script's URL packs
# and sends the packet (204 with no new mail, 503 while busy), POST
# ?received=<bytes> confirms it (204, or 400 when the size is wrong), and a
# POST with a body stores the reply packet (200, or 409 while an earlier one
# waits). HTTP Basic login.
#
# The BBS's state lives in --dir as for the FTP server: pack/<ID>.qwk is the
# mail waiting to be packed, root/<ID>.qwk the packet until it is confirmed,
# root/<ID>.rep the reply packet the BBS got. Prints "PORT <n>" once it listens.
import argparse
import base64
import os
import shutil
import ssl
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, parse_qs

parser = argparse.ArgumentParser()
parser.add_argument("--dir", required=True)
parser.add_argument("--id", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--path", default="/qwk.ssjs")
parser.add_argument("--busy", action="store_true")
parser.add_argument("--drop-after", type=int, default=-1)
parser.add_argument("--tls-cert")
parser.add_argument("--tls-key")
args = parser.parse_args()

root = os.path.abspath(os.path.join(args.dir, "root"))
pack = os.path.join(args.dir, "pack")
os.makedirs(root, exist_ok=True)
os.makedirs(pack, exist_ok=True)
packet = os.path.join(root, args.id + ".qwk")
reply = os.path.join(root, args.id + ".rep")
login = "Basic " + base64.b64encode((args.user + ":" + args.password).encode()).decode()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def answer(self, code, body=b"", kind="text/plain"):
        self.send_response(code)
        if code == 401:
            self.send_header("WWW-Authenticate", 'Basic realm="BBS"')
        if code != 204:
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if code != 204:
            self.wfile.write(body)

    def allowed(self):
        if urlsplit(self.path).path != args.path:
            self.answer(404, b"no such script")
            return False
        if self.headers.get("Authorization") != login:
            self.answer(401, b"login")
            return False
        return True

    def do_GET(self):
        if not self.allowed():
            return
        if args.busy:
            self.answer(503, b"timeout waiting for packet")
            return
        if not os.path.exists(packet) and os.path.exists(os.path.join(pack, args.id + ".qwk")):
            shutil.move(os.path.join(pack, args.id + ".qwk"), packet)
        if not os.path.exists(packet):
            self.answer(204)
            return
        with open(packet, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", 'inline; filename="%s.qwk"' % args.id)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if 0 <= args.drop_after < len(data):
            self.wfile.write(data[:args.drop_after])
            self.wfile.flush()
            os._exit(3)
        self.wfile.write(data)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        if not self.allowed():
            return
        query = parse_qs(urlsplit(self.path).query)
        if "received" in query:
            if os.path.exists(packet) and int(query["received"][0]) == os.path.getsize(packet):
                os.remove(packet)
                self.answer(204)
            else:
                self.answer(400, b"size does not match")
            return
        if os.path.exists(reply):
            self.answer(409, b"a reply packet is pending")
            return
        with open(reply, "wb") as f:
            f.write(body)
        self.answer(200, b"stored")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if args.tls_cert:
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from bbs_certificate import make_certificate
    make_certificate(args.tls_cert, args.tls_key)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.tls_cert, args.tls_key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
