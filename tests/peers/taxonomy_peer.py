#!/usr/bin/env python3
"""Loopback stand-in for a search server that serves a taxonomy choices file, for the tests.

Binds 127.0.0.1 on a free port, prints "PORT <n>" on its first line of output and serves
until its standard input closes, it has served --max-requests requests, or --lifetime
seconds have passed, whichever comes first. Every request line is appended to --log as
"REQUEST <method> <path> <version>".

  .../get_params.pl?Show=PV_TAXONOMY...   the bytes of the file named by --file
  anything else                           404 Not Found
"""
import argparse

import peer_common


class Handler(peer_common.PeerHandler):
    server_version = "TaxonomyPeer"

    def do_GET(self):
        self.record(["REQUEST %s %s %s" % (self.command, self.path, self.request_version)])
        if "get_params.pl?Show=PV_TAXONOMY" in self.path:
            self.reply(200, self.server.body)
        else:
            self.reply(404, b"")


def main():
    parser = argparse.ArgumentParser()
    peer_common.add_serving_arguments(parser, lifetime=60.0, max_requests=50)
    parser.add_argument("--file", required=True)
    args = parser.parse_args()

    server = peer_common.make_server(Handler, args.log)
    with open(args.file, "rb") as source:
        server.body = source.read(1 << 20)
    peer_common.serve(server, args)


if __name__ == "__main__":
    main()
