#!/usr/bin/env python3
"""Loopback stand-in for a search server's web scripts, for the tests.

Binds 127.0.0.1 on a free port, prints "PORT <n>" on its first line of output and serves
until its standard input closes, it has served --max-requests requests, or --lifetime
seconds have passed, whichever comes first. Every request is appended to --log as
"REQUEST <method> <path> <version>" followed by its header lines and a line "END".

Paths (the folder before the script name selects a behaviour):
  .../get_params.pl?Show=KIND...   the configuration file of that kind (PV_UNIMODXML_COMPRESSED
                                   in packed form: 4-byte little-endian length, then zlib)
  /notfound/...                    404 Not Found
  /overstated/...                  packed Unimod reply whose stated length is 100 bytes too large
  /badzip/...                      packed Unimod reply whose stream is not zlib
  /status/...                      the search server's status page (service not running)
  /stall/...                       status and headers, then silence for 5 seconds
  /redirect/...                    302 to the same path under /cgi/
  /echo (POST)                     the request body back
  /headers/...                     the request's header lines as the body
"""
import argparse
import ssl
import struct
import time
import zlib

import peer_common

ENZYMES = b"Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n"
PARVEX_DAT = b"# main configuration\nOptions\nMassDecimalPlaces 2\nend\n"
UNIMOD_XML = b'<?xml version="1.0" encoding="UTF-8"?>\n<umod:unimod xmlns:umod="http://www.unimod.org/xmlns/schema/unimod_2"/>\n'
STATUS_PAGE = b"<BODY><H1>Parvex search status page</H1>\nThe service is not running\n"


def packed(data, extra=0):
    return struct.pack("<I", len(data) + extra) + zlib.compress(data)


def config_reply(kind):
    if kind == "PV_ENZYMES":
        return ENZYMES
    if kind == "PV_PARVEX_DAT":
        return PARVEX_DAT
    if kind == "PV_UNIMODXML_COMPRESSED":
        return packed(UNIMOD_XML)
    return ("file of kind " + kind + "\n").encode("ascii", "replace")


class Handler(peer_common.PeerHandler):
    server_version = "SearchServerPeer"

    def record_request(self):
        lines = ["REQUEST %s %s %s" % (self.command, self.path, self.request_version)]
        lines += ["%s: %s" % (name, value) for name, value in self.headers.items()]
        lines.append("END")
        self.record(lines)

    def kind(self):
        query = self.path.split("?", 1)[1] if "?" in self.path else ""
        for part in query.split("&"):
            if part.startswith("Show="):
                return part[5:]
        return ""

    def do_GET(self):
        self.record_request()
        path = self.path
        if path.startswith("/notfound/"):
            self.reply(404, b"<html>missing</html>", "Not Found")
        elif path.startswith("/overstated/"):
            self.reply(200, packed(UNIMOD_XML, 100))
        elif path.startswith("/badzip/"):
            self.reply(200, struct.pack("<I", 50) + b"this is not a zlib stream")
        elif path.startswith("/status/"):
            self.reply(200, STATUS_PAGE)
        elif path.startswith("/stall/"):
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.flush()
            time.sleep(5)
        elif path.startswith("/trickle/"):
            # A reply that never waits long for its next byte and never ends in time.
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            try:
                for _ in range(1000):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(0.2)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", "/cgi/" + path[len("/redirect/"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path.startswith("/headers/"):
            self.reply(200, str(self.headers).encode("utf-8"))
        elif "get_params.pl" in path:
            self.reply(200, config_reply(self.kind()))
        else:
            self.reply(404, b"", "Not Found")

    def do_POST(self):
        self.record_request()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(min(length, 1 << 20))
        if self.path.startswith("/echo"):
            self.reply(200, body)
        else:
            self.reply(404, b"", "Not Found")


class Server(peer_common.PeerServer):
    def handle_error(self, request, client_address):
        # Failed TLS handshakes and dropped connections are expected in the tests.
        pass


def main():
    parser = argparse.ArgumentParser()
    peer_common.add_serving_arguments(parser, lifetime=120.0, max_requests=500)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    server = peer_common.make_server(Handler, args.log, Server)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    peer_common.serve(server, args)


if __name__ == "__main__":
    main()
