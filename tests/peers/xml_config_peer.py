#!/usr/bin/env python3
"""Loopback stand-in for a search server's parameter script that serves given XML
configuration files, for the tests of the Unimod and quantitation configuration readers.

Binds 127.0.0.1 on a free port, prints "PORT <n>" on its first line of output and serves
until its standard input closes, it has served --max-requests requests, or --lifetime
seconds have passed. Every request is appended to --log as "REQUEST <method> <path>".

Paths:
  /badzip/...                                      packed reply whose stream is not zlib
  .../get_params.pl?Show=PV_UNIMODXML_COMPRESSED   --unimod packed: 4-byte little-endian length, then zlib
  .../get_params.pl?Show=PV_QUANTITATIONXML        the bytes of --quantitation
  anything else                                    404 Not Found
"""
import argparse
import struct
import zlib

import peer_common


def packed(data):
    return struct.pack("<I", len(data)) + zlib.compress(data)


class Handler(peer_common.PeerHandler):
    def do_GET(self):
        self.record(["REQUEST %s %s" % (self.command, self.path)])
        unimod = peer_common.file_bytes(self.server.unimod_path)
        quantitation = peer_common.file_bytes(self.server.quantitation_path)
        if self.path.startswith("/badzip/"):
            self.reply(200, struct.pack("<I", 50) + b"this is not a zlib stream")
        elif "get_params.pl?Show=PV_UNIMODXML_COMPRESSED" in self.path and unimod is not None:
            self.reply(200, packed(unimod))
        elif "get_params.pl?Show=PV_QUANTITATIONXML" in self.path and quantitation is not None:
            self.reply(200, quantitation)
        else:
            self.reply(404, b"", "Not Found")


def main():
    parser = argparse.ArgumentParser()
    peer_common.add_serving_arguments(parser, lifetime=60.0, max_requests=100)
    parser.add_argument("--unimod")
    parser.add_argument("--quantitation")
    args = parser.parse_args()

    server = peer_common.make_server(Handler, args.log)
    server.unimod_path = args.unimod
    server.quantitation_path = args.quantitation
    peer_common.serve(server, args)


if __name__ == "__main__":
    main()
