#!/usr/bin/env python3
"""Loopback stand-in for a Fennary enterprise server, for the tests of the server security.

Binds 127.0.0.1 on a free port, prints "PORT <n>" on its first line of output and serves
until its standard input closes, it has served --max-requests requests, or --lifetime
seconds have passed. Every request is appended to --log as "REQUEST <method> <path>".

Paths:
  .../rc?rc?command=login...&action=userlist   the bytes of --userlist (404 without it)
  anything else                                404 Not Found
"""
import argparse

import peer_common


class Handler(peer_common.PeerHandler):
    def do_GET(self):
        self.record(["REQUEST %s %s" % (self.command, self.path)])
        userlist = peer_common.file_bytes(self.server.userlist_path)
        if "/rc?rc?command=login" in self.path and self.path.endswith("&action=userlist") and userlist is not None:
            self.reply(200, userlist)
        else:
            self.reply(404, b"", "Not Found")


def main():
    parser = argparse.ArgumentParser()
    peer_common.add_serving_arguments(parser, lifetime=60.0, max_requests=100)
    parser.add_argument("--userlist")
    args = parser.parse_args()

    server = peer_common.make_server(Handler, args.log)
    server.userlist_path = args.userlist
    peer_common.serve(server, args)


if __name__ == "__main__":
    main()
