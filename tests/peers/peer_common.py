"""What the loopback test peers share: a threaded HTTP server bound to 127.0.0.1 on a free
port, a quiet request handler with a one-call reply and a request log, the command-line
options every peer takes, and the bounded serving loop.

A peer prints "PORT <n>" on its first line of output and serves until its standard input
closes, it has served --max-requests requests, or --lifetime seconds have passed, whichever
comes first. Requests are appended to the file named by --log.
"""
import http.server
import socketserver
import ssl
import sys
import threading
import time


class PeerHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def reply(self, status, body, reason=None, content_type="text/plain"):
        self.send_response(status, reason)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self, lines):
        """Counts this request as served and appends `lines` to the log."""
        with self.server.log_lock:
            self.server.served += 1
            with open(self.server.log_path, "a", encoding="utf-8", errors="replace") as log:
                for line in lines:
                    log.write(line + "\n")


class PeerServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # Failed TLS handshakes and dropped connections are expected in the tests.
        pass


def file_bytes(path):
    """The bytes of the file `path`, or None when no path is given."""
    if not path:
        return None
    with open(path, "rb") as served:
        return served.read()


def add_serving_arguments(parser, lifetime, max_requests):
    parser.add_argument("--log", required=True)
    parser.add_argument("--lifetime", type=float, default=lifetime)
    parser.add_argument("--max-requests", type=int, default=max_requests)


def add_tls_arguments(parser):
    """--cert and --key: speak TLS with that certificate and key."""
    parser.add_argument("--cert")
    parser.add_argument("--key")


def wrap_tls(server, args):
    """Makes `server` speak TLS when --cert was given."""
    if not args.cert:
        return
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)


def make_server(handler, log_path, server_class=PeerServer):
    server = server_class(("127.0.0.1", 0), handler)
    server.log_path = log_path
    server.log_lock = threading.Lock()
    server.served = 0
    server.timeout = 0.2
    return server


def serve(server, args):
    """Announces the port and serves within the bounds of `args`, then closes the server."""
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
