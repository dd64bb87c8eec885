#!/usr/bin/env python3
"""Loopback stand-in for a search server's parameter script that serves a given
configuration file (for any kind asked for), for the tests of the configuration file readers.

Binds 127.0.0.1 on a free port, prints "PORT <n>" on its first line of output and serves
until its standard input closes, it has served --max-requests requests, or --lifetime
seconds have passed. Every request is appended to --log as "REQUEST <method> <path>".

Paths:
  /status/...                           the search server's status page (service not running)
  .../get_params.pl?Show=KIND           the bytes of --file
  anything else                         404 Not Found
"""
import argparse

import peer_common

STATUS_PAGE = b"<BODY><H1>Parvex search status page</H1>\nThe service is not running\n"


class Handler(peer_common.PeerHandler):
    def do_GET(self):
        self.record(["REQUEST %s %s" % (self.command, self.path)])
        if self.path.startswith("/status/"):
            self.reply(200, STATUS_PAGE)
        elif "get_params.pl?Show=" in self.path:
            with open(self.server.file_path, "rb") as served:
                self.reply(200, served.read())
        else:
            self.reply(404, b"")


def main():
    parser = argparse.ArgumentParser()
    peer_common.add_serving_arguments(parser, lifetime=60.0, max_requests=100)
    parser.add_argument("--file", required=True)
    args = parser.parse_args()

    server = peer_common.make_server(Handler, args.log)
    server.file_path = args.file
    peer_common.serve(server, args)


if __name__ == "__main__":
    main()
