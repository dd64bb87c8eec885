#!/usr/bin/env python3
"""Loopback stand-in for a Fennary enterprise server, for the tests of the server security.

Binds 127.0.0.1 on a free port, prints "PORT <n>" on its first line of output and serves
until its standard input closes, it has served --max-requests requests, or --lifetime
seconds have passed. Every request is appended to --log as "REQUEST <method> <path>".

With --cert and --key it speaks TLS with that certificate.

Paths (each reply 404 Not Found when its option is not given):
  .../rc?rc?command=login...&action=userlist   the bytes of --userlist
  .../rc?rc?command=login...&action=login      the bytes of --login
  .../rc?command=page...&action=check          the bytes of --check
  anything else                                404 Not Found
"""
import argparse

import peer_common


class Handler(peer_common.PeerHandler):
    def do_GET(self):
        self.record(["REQUEST %s %s" % (self.command, self.path)])
        body = None
        if "/rc?rc?command=login" in self.path and self.path.endswith("&action=userlist"):
            body = peer_common.file_bytes(self.server.userlist_path)
        elif "/rc?rc?command=login" in self.path and self.path.endswith("&action=login"):
            body = peer_common.file_bytes(self.server.login_path)
        elif "/rc?command=page" in self.path and self.path.endswith("&action=check"):
            body = peer_common.file_bytes(self.server.check_path)
        if body is None:
            self.reply(404, b"", "Not Found")
        else:
            self.reply(200, body)


def main():
    parser = argparse.ArgumentParser()
    peer_common.add_serving_arguments(parser, lifetime=60.0, max_requests=100)
    parser.add_argument("--userlist")
    parser.add_argument("--login")
    parser.add_argument("--check")
    peer_common.add_tls_arguments(parser)
    args = parser.parse_args()

    server = peer_common.make_server(Handler, args.log)
    server.userlist_path = args.userlist
    server.login_path = args.login
    server.check_path = args.check
    peer_common.wrap_tls(server, args)
    peer_common.serve(server, args)


if __name__ == "__main__":
    main()
