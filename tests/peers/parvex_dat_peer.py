#!/usr/bin/env python3
"""Loopback stand-in for a search server's parameter script that serves a given main
configuration file, for the tests of the configuration file reader.

Binds 127.0.0.1 on a free port, prints "PORT <n>" on its first line of output and serves
until its standard input closes, it has served --max-requests requests, or --lifetime
seconds have passed. Every request is appended to --log as "REQUEST <method> <path>".

Paths:
  /status/...                           the search server's status page (service not running)
  .../get_params.pl?Show=PV_PARVEX_DAT  the bytes of --file
  anything else                         404 Not Found
"""
import argparse
import http.server
import socketserver
import sys
import threading
import time

STATUS_PAGE = b"<BODY><H1>Parvex search status page</H1>\nThe service is not running\n"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def reply(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with self.server.lock:
            self.server.served += 1
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write("REQUEST %s %s\n" % (self.command, self.path))
        if self.path.startswith("/status/"):
            self.reply(200, STATUS_PAGE)
        elif "get_params.pl?Show=PV_PARVEX_DAT" in self.path:
            with open(self.server.file_path, "rb") as served:
                self.reply(200, served.read())
        else:
            self.reply(404, b"")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--file", required=True)
    parser.add_argument("--lifetime", type=float, default=60.0)
    parser.add_argument("--max-requests", type=int, default=100)
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.log_path = args.log
    server.file_path = args.file
    server.lock = threading.Lock()
    server.served = 0
    server.timeout = 0.2
    open(args.log, "a").close()

    stop = threading.Event()

    def watch_stdin():
        try:
            sys.stdin.read()
        finally:
            stop.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    deadline = time.monotonic() + args.lifetime
    while not stop.is_set() and time.monotonic() < deadline and server.served < args.max_requests:
        server.handle_request()
    server.server_close()


if __name__ == "__main__":
    main()
