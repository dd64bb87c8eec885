#!/usr/bin/env python3
"""Loopback stand-in for a misbehaving search server, for the wizard's tests.

Binds 127.0.0.1 on a free port, prints "PORT <n>" on its first line of output and serves
until its standard input closes, it has served --max-requests requests, or --lifetime
seconds have passed, whichever comes first. Every request is logged as
"REQUEST <method> <path>"; every long reply ends with "SENT <bytes>" or "STOPPED <bytes>"
(the client hung up), so a test sees how much the client took.

The first folder of the path selects the behaviour; the scripts' names do not matter, except
that a POST to .../nph-parvex.exe... is answered with a search progress page:
  /big/<bytes>/...        200 with a body of <bytes> bytes: "x Version 2.1.0" and lines of "y"
  /manydb/<count>/...     plain-text parameter lists whose [DB] holds <count> one-word lines
  /cut/...                plain-text parameter lists cut inside [MODS] (the last section): the
                          stated Content-Length is 1000 bytes larger than what is sent
  /e500/...               HTTP 500 with complete plain-text parameter lists (without
                          "Oxidation (M)")
  /stall/...              200, Content-Length 1000, the first [DB] lines, then silence (30 s)
  /trickle/...            200, a reply of 100000 bytes sent one byte every 0.2 s (at most
                          300 bytes, then it stops)
  /v4g/...                "x Version 4294967298.0.0"
  /errors/<count>/...     (POST) a progress page with <count> lines "Sorry, ..." before the
                          result address
The loops that send are bounded in count and time.
"""
import argparse
import threading
import time

import peer_common

LISTS_HEAD = b"[DB]\nSwissProt\n[CLE]\nTrypsin\n[TAXONOMY]\nAll entries\n[MODS]\n"
TITLE = b"<HTML><HEAD><TITLE>Parvex searching...</TITLE></HEAD><BODY>\n"
ADDRESS = b'<SCRIPT>window.location.replace("../cgi/master_results.pl?file=F1.dat")</SCRIPT>\n'
CHUNK = 64 * 1024
MAX_BYTES = 512 * 1024 * 1024
MAX_COUNT = 50 * 1000 * 1000


def number(text, limit):
    try:
        return max(0, min(int(text), limit))
    except ValueError:
        return 0


class Handler(peer_common.PeerHandler):
    server_version = "HostileServerPeer"

    def folders(self):
        return self.path.split("?", 1)[0].strip("/").split("/")

    def head(self, status, length, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def stream(self, pieces):
        """Sends the byte strings of `pieces` and logs how far it came."""
        sent = 0
        try:
            for piece in pieces:
                self.wfile.write(piece)
                sent += len(piece)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.record(["STOPPED %d" % sent])
            return
        self.record(["SENT %d" % sent])

    def do_GET(self):
        self.record(["REQUEST GET %s" % self.path])
        folders = self.folders()
        kind = folders[0]
        argument = folders[1] if len(folders) > 1 else ""
        if kind == "big":
            size = number(argument, MAX_BYTES)
            self.head(200, size)
            self.stream(self.big_body(size))
        elif kind == "manydb":
            count = number(argument, MAX_COUNT)
            self.head(200, None)
            self.stream(self.many_databases(count))
        elif kind == "cut":
            body = LISTS_HEAD + b"Acetyl (N-term)\n"
            self.head(200, len(body) + 1000)
            self.stream([body])
        elif kind == "e500":
            body = LISTS_HEAD + b"Acetyl (N-term)\n"
            self.head(500, len(body))
            self.stream([body])
        elif kind == "stall":
            self.head(200, 1000)
            self.stream([b"[DB]\nSwissProt\n"])
            self.wait(30.0)
        elif kind == "trickle":
            self.head(200, 100000)
            self.stream(self.trickle(300, 0.2))
        elif kind == "v4g":
            self.reply(200, b"x Version 4294967298.0.0\n")
        else:
            self.reply(404, b"", "Not Found")

    def do_POST(self):
        self.record(["REQUEST POST %s" % self.path])
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(min(length, 1 << 20))
        folders = self.folders()
        if folders[0] != "errors" or len(folders) < 2:
            self.reply(404, b"", "Not Found")
            return
        count = number(folders[1], MAX_COUNT)
        self.head(200, None, "text/html")
        self.stream(self.error_page(count))

    def wait(self, seconds):
        """Holds the connection open and silent for at most `seconds`, or until the client goes."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not self.server.stopping.is_set():
            time.sleep(0.1)

    def trickle(self, count, interval):
        for i in range(count):
            if self.server.stopping.is_set():
                return
            yield b"[DB]\nx\n"[i % 7:i % 7 + 1]
            self.wfile.flush()
            time.sleep(interval)

    @staticmethod
    def big_body(size):
        first = b"x Version 2.1.0\n"[:size]
        yield first
        left = size - len(first)
        line = (b"y" * 63 + b"\n") * (CHUNK // 64)
        while left > 0:
            piece = line[:min(left, len(line))]
            left -= len(piece)
            yield piece

    @staticmethod
    def many_databases(count):
        yield b"[DB]\n"
        block = b"db\n" * (CHUNK // 3)
        left = count
        while left > 0:
            lines = min(left, CHUNK // 3)
            yield block[:lines * 3]
            left -= lines
        yield b"[MODS]\nOxidation (M)\n[CLE]\nTrypsin\n[TAXONOMY]\nAll entries\n"

    @staticmethod
    def error_page(count):
        yield TITLE
        block = []
        for i in range(count):
            block.append(b"Sorry, error line %d of the search<BR>\n" % i)
            if len(block) == 1000:
                yield b"".join(block)
                block = []
        yield b"".join(block)
        yield ADDRESS


def main():
    parser = argparse.ArgumentParser()
    peer_common.add_serving_arguments(parser, lifetime=120.0, max_requests=500)
    args = parser.parse_args()
    server = peer_common.make_server(Handler, args.log)
    server.stopping = threading.Event()
    try:
        peer_common.serve(server, args)
    finally:
        server.stopping.set()


if __name__ == "__main__":
    main()
