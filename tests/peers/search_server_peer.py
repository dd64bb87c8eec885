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
  /binary/...                      the bytes 00 0A 0D FF
  .../<scenario>/nph-parvex.exe?1... (POST) a search progress page streamed line by line; the
                                   scenarios are the keys of SEARCH_PAGES, any other folder
                                   gives "success". The body is logged as "BODY " lines, and
                                   the parts that python's email parser finds in it as
                                   "MIME <count> <names>" and "PAYLOAD " lines.
  /split/nph-parvex.exe...         the success page with its address line in two TCP writes
  /stall/nph-parvex.exe...         the title, then silence for 3 seconds

With --proxy the peer also answers an absolute-form request ("GET http://host/path") as the
origin server would, so tests can point a client's proxy at it.
"""
import argparse
import email.parser
import email.policy
import struct
import time
import zlib

import peer_common

ENZYMES = b"Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n"
PARVEX_DAT = b"# main configuration\nOptions\nMassDecimalPlaces 2\nend\n"
UNIMOD_XML = b'<?xml version="1.0" encoding="UTF-8"?>\n<umod:unimod xmlns:umod="http://www.unimod.org/xmlns/schema/unimod_2"/>\n'
STATUS_PAGE = b"<BODY><H1>Parvex search status page</H1>\nThe service is not running\n"


TITLE = "<HTML><HEAD><TITLE>Parvex searching...</TITLE></HEAD><BODY>"
ADDRESS = '<SCRIPT>window.location.replace("../cgi/master_results.pl?file=F1.dat")</SCRIPT>'
SEARCH_PAGES = {
    "success": [TITLE, "Searching....", "......10% complete<BR>", "Warning: few peaks",
                "only 2 peaks<BR>", "done, moving on " + ADDRESS],
    "busy": [TITLE, "[M00051] server busy", ADDRESS],
    "busywarn": [TITLE, "Warning: the server", "[M00051] is busy", ADDRESS],
    "notstarted": [TITLE, "[M00327] service down", ADDRESS],
    "zerotag": [TITLE, "[M00000] odd", ADDRESS],
    "shorttag": [TITLE, "[M0051] text", ADDRESS],
    "notitle": ["<HTML><BODY>", ADDRESS],
    "errorafter": [TITLE, ADDRESS, "Sorry, the search failed"],
    "noaddress": [TITLE, "Searching....", "finished"],
    "noprogress": [TITLE, "% complete<BR>", "....% complete<BR>", ADDRESS],
    "breaks": [TITLE, "Warning: next", "<BR>x<BR>", ADDRESS],
}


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
        path = self.origin_path()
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
        elif path.startswith("/binary/"):
            self.reply(200, b"\x00\x0a\x0d\xff", content_type="application/octet-stream")
        elif "get_params.pl" in path:
            self.reply(200, config_reply(self.kind()))
        else:
            self.reply(404, b"", "Not Found")

    def origin_path(self):
        """The path of the request; in proxy mode an absolute-form target loses its origin."""
        path = self.path
        if self.server.proxy and "://" in path:
            rest = path.split("://", 1)[1]
            path = "/" + rest.split("/", 1)[1] if "/" in rest else "/"
        return path

    def do_POST(self):
        self.record_request()
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(min(length, 1 << 20))
        path = self.origin_path()
        if path.startswith("/echo"):
            self.reply(200, body)
        elif "/nph-parvex.exe" in path:
            self.record_body(body)
            self.search_page(path)
        else:
            self.reply(404, b"", "Not Found")

    def record_body(self, body):
        lines = ["BODY " + line for line in body.decode("cp1252", "replace").split("\n")]
        content_type = self.headers.get("Content-Type", "").replace(", boundary=", "; boundary=")
        message = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(
            b"Content-Type: " + content_type.encode("ascii", "replace") + b"\n\n" + body)
        parts = message.get_payload() if message.is_multipart() else []
        names = [part.get_param("name", header="content-disposition") or "" for part in parts]
        lines.append("MIME %d %s" % (len(parts), ",".join(names)))
        for part in parts:
            lines += ["PAYLOAD " + line for line in part.get_payload().split("\n")]
        self.record(lines)

    def search_page(self, path):
        folder = path.split("/nph-parvex.exe", 1)[0].rsplit("/", 1)[-1]
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            if folder == "stall":
                self.write_line(TITLE)
                time.sleep(3)
            elif folder == "split":
                self.write_line(TITLE)
                half = len(ADDRESS) // 2
                self.wfile.write(ADDRESS[:half].encode("cp1252"))
                self.wfile.flush()
                time.sleep(0.2)
                self.write_line(ADDRESS[half:])
            else:
                for line in SEARCH_PAGES.get(folder, SEARCH_PAGES["success"]):
                    self.write_line(line)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def write_line(self, line):
        self.wfile.write(line.encode("cp1252") + b"\n")
        self.wfile.flush()


def main():
    parser = argparse.ArgumentParser()
    peer_common.add_serving_arguments(parser, lifetime=120.0, max_requests=500)
    peer_common.add_tls_arguments(parser)
    parser.add_argument("--proxy", action="store_true")
    args = parser.parse_args()

    server = peer_common.make_server(Handler, args.log)
    server.proxy = args.proxy
    peer_common.wrap_tls(server, args)
    peer_common.serve(server, args)


if __name__ == "__main__":
    main()
