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
                                   gives "success". Behind ".../<words>/cgi/" a word of <words>
                                   that is a scenario names it. The body is logged as "BODY " lines, and
                                   the parts that python's email parser finds in it as
                                   "MIME <count> <names>" and "PAYLOAD " lines.
  /split/nph-parvex.exe...         the success page with its address line in two TCP writes
  /stall/nph-parvex.exe...         the title, then silence for 3 seconds
  /silent/nph-parvex.exe...        the title, then silence for 60 seconds
  /noline/nph-parvex.exe...        the title, then up to 64 MB of dots without a line feed; logs
                                   "NOLINE SENT <bytes>" or "NOLINE STOPPED" when the client hung up
  .../master_results.pl?...        a page showing the parts of the last search received (its
                                   title, parameters and peak lines); no search is done

The wizard's server scripts take their behaviour from the folder two levels above the script
(".../<tokens>/cgi/login.pl"): words separated by "_", see the tables below. Their queries are
decoded with urllib.parse; each request is logged as "ACTION <action> <count>" (the count per
action and folder) followed by one "PARAM <name>=<value>" line per decoded parameter.
  .../get_params.pl (no Show=)     plain-text parameter lists, PARAM_REPLIES by word (default "pok");
                                   anything after the script's name (an encoded line feed) gives 400;
                                   the word "psilent": status and headers, then silence for 60 seconds
  .../get_params.pl?Show=KIND&sessionID=S1   the session's files of that kind (SESSION_FILES);
                                   with the word "badenz" the enzymes are the status page; with
                                   "hugeenz", "hugedat", "hugemods" or "hugetax" that kind is
                                   100 MB of records, sent in 1 MB pieces until the client hangs up
                                   (logged as "HUGE SENT <bytes>"); with "bigmods" the mod file
                                   holds 4,000,000 bytes of distinct modifications (85,106)
  .../client.pl?version            VERSION_REPLIES by word (default "Version 2.1.0" after one word)
  .../login.pl?...                 404 unless the words hold "open" (security off) or "sec"
                                   (security on); LOGIN_WORDS change single answers; with the
                                   word "slowout" a logout gets its status line and headers,
                                   then silence for 60 seconds
  .../cgi/update_avail?...         UPDATE_REPLIES by word (default "0"); "updcut" breaks off
                                   after half of the announced reply

With --proxy the peer also answers an absolute-form request ("GET http://host/path") as the
origin server would, so tests can point a client's proxy at it.
"""
import argparse
import email.parser
import html
import email.policy
import struct
import time
import urllib.parse
import zlib

import peer_common

ENZYMES = b"Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\n"
PARVEX_DAT = b"# main configuration\nOptions\nMassDecimalPlaces 2\nend\n"
UNIMOD_XML = b'<?xml version="1.0" encoding="UTF-8"?>\n<umod:unimod xmlns:umod="http://www.unimod.org/xmlns/schema/unimod_2"/>\n'
STATUS_PAGE = b"<BODY><H1>Parvex search status page</H1>\nThe service is not running\n"

PARAM_REPLIES = {
    "pok": b"[DB]\nSwissProt\nNCBInr\n[MODS]\n[CLE]\nTrypsin\nNONE\nnone \n[TAXONOMY]\nAll entries\n"
           b"[DB_type]\nSwissProt AA\n",
    "pdbtwice": b"[DB]\nSwissProt\n[MODS]\nOxidation (M)\n[CLE]\nTrypsin\n[TAXONOMY]\nAll entries\n[DB]\nX\n",
    "plowerdb": b"[DB]\nSwissProt\n[db]\nhidden\n[MODS]\n[CLE]\nTrypsin\n[TAXONOMY]\nAll entries\n",
    "pcrlf": b"[DB]\r\nSwissProt\r\nNCBInr\r\n[MODS]\r\n[CLE]\r\nTrypsin\r\nNONE\r\nnone \r\n"
             b"[TAXONOMY]\r\nAll entries\r\n[DB_type]\r\nSwissProt AA\r\n",
    "pnolf": b"[DB]\nSwissProt\n[MODS]\n[CLE]\nTrypsin\n[TAXONOMY]\nAll entries",
    "phtml": b"<HTML><BODY>Not a search server</BODY></HTML>\n",
}

VERSION_REPLIES = {
    "vx210": b"x Version 2.1.0\n",
    "vat0": b"Version 2.1.0",
    "v215": b"Parvex Version 2.1.5\n",
    "v300": b"Parvex Version 3.0.0\n",
    "v209": b"Parvex Version 2.0.9\n",
    "vproblem": b"<HTML>There is a problem with the server</HTML>\n",
}

# One record of each kind that the "huge" words repeat: (word, kind, head, record with %d).
HUGE_FILES = {
    "hugeenz": ("PV_ENZYMES", b"", b"Title:E%07d\nCleavage:K\nCterm\n*\n"),
    "hugedat": ("PV_PARVEX_DAT", b"Databases\n",
                b"DB%07d\t../sequence/x/x_*.fasta\tAA\t1234\t32\t1\t1\t1\t0\t0\t6\t3\t11\t5\n"),
    "hugemods": ("PV_MOD_FILE", b"", b"Title:M%07d\nResidues:M 147.035400 147.1955\n*\n"),
    "hugetax": ("PV_TAXONOMY", b"", b"Title:T%07d\nInclude: 1\n*\n"),
}
HUGE_PIECES = 100
PIECE_BYTES = 1 << 20
BIG_MOD_RECORD = b"Title:%07d\nResidues:M 147.035400 147.1955\n*\n"  # 47 bytes
BIG_MOD_BYTES = 4000000
MID_MOD_BYTES = 47000  # 1,000 records: fetched in moments, many lines to read


def records(record, first, size):
    """Numbered records from `first` on, as many as fit in `size` bytes."""
    count = size // len(record % 0)
    return b"".join(record % (first + i) for i in range(count)), first + count


UPDATE_REPLIES = {"upd0": b"0", "updhttp": b"http://x/y", "updhttps": b"https://x/y", "updempty": b"",
                  "updlong": b"http://x/" + b"a" * 2991}
# The word "updcut": the 48 bytes of CUT_UPDATE are announced, 24 of them sent, then the
# connection is closed.
CUT_UPDATE = b"http://127.0.0.1:9/updates/parvex-wizard-3.0.exe"

SESSION_FILES = {
    "PV_PARVEX_DAT": b"Databases\n"
                     b"SwissProt\t../sequence/SwissProt/SwissProt_*.fasta\tAA\t1234\t32\t1\t1\t1\t0\t0\t6\t3\t11\t5\n"
                     b"# Inactive\t../sequence/Inactive/Inactive_*.fasta\tAA\t1234\t32\t1\t1\t1\t0\t0\t6\t3\t11\t5\n"
                     b"EST\t../sequence/EST/EST_*.fasta\tNA\t1234\t32\t1\t0\t1\t0\t0\t4\t5\t11\t10\n"
                     b"NCBInr\t../sequence/NCBInr/NCBInr_*.fasta\tAA\t1234\t32\t1\t1\t2\t0\t0\t1\t2\t11\t5\n"
                     b"end\n",
    "PV_ENZYMES": b"Title:Trypsin\nCleavage:KR\nRestrict:P\nCterm\n*\nTitle:Asp-N\nCleavage:BD\nNterm\n*\n",
    "PV_MASSES": b"A: 71.037114, 71.0779\nC: 103.009185, 103.1429\nM: 131.040485, 131.1961\n"
                 b"HYDROGEN: 1.007825, 1.00794\nCARBON: 12.0, 12.011\nNITROGEN: 14.00307, 14.0067\n"
                 b"OXYGEN: 15.99491, 15.9994\nELECTRON: 0.000549, 0.000549\n",
    "PV_MOD_FILE": b"Title:Oxidation (M)\nResidues:M 147.035400 147.1955\n*\n"
                   b"Title:Hidden one (C)\nHidden\nResidues:C 160.030649 160.1942\n*\n"
                   b"Title:Carbamidomethyl (C)\nResidues:C 160.030649 160.1942\n*\n",
    "PV_TAXONOMY": b"Title:All entries\nInclude: 1\n*\nTitle:Mammals\nInclude: 40674\n*\n",
}

# Words that give one session file a reply of its own: (word, kind, reply). The "empty" ones
# hold no record (comments and blank lines only, or an empty Databases section); "manydb" is a
# main configuration of 100,001 short database lines (3.6 MB) and no parse rules.
WORD_FILES = {
    "emptyenz": ("PV_ENZYMES", b""),
    "emptymods": ("PV_MOD_FILE", b"# no modification yet\n\n"),
    "emptytax": ("PV_TAXONOMY", b"# no choice yet\n#\n"),
    "emptydb": ("PV_PARVEX_DAT", b"Databases\nend\n"),
    "manydb": ("PV_PARVEX_DAT", b"Databases\n" + b"".join(
        b"D%d\tp\tAA\t1\t32\t1\t1\t1\t0\t0\t6\t3\t11\t5\n" % n for n in range(100001)) + b"end\n"),
}

# Words of the login script: single answers that differ from the secured server's.
LOGIN_WORDS = {
    "emptysid": ("login", "error=0\nsessionID=\n"),
    "badpw": ("login", "error=4354\nerrorstring=Invalid password\n"),
    "pwexpired": ("login", "error=4359\nerrorstring=Password expired\n"),
    "opensid": ("issecuritydisabled", "error=0\nsessionID=OPENSESSION77\n"),
    "longsid": ("login", "error=0\nsessionID=S1LONGSESSIONID42\n"),
    "accentsid": ("login", "error=0\nsessionID=a\u00e9\u00e9\u00e9\u00e9\n"),  # e-acute: byte 0xE9
    "oddsid": ("login", "error=0\nsessionID=S1 LONG&SESSION;ID42xyz\n"),
    "nopmf": ("ispermitted", "error=4362\nerrorstring=Task not permitted\n"),
    "disabled": ("login", "error=4360\nerrorstring=Account disabled\n"),
}


def words_of(path):
    """The behaviour words: the folder two levels above the script."""
    folders = path.split("?", 1)[0].split("/")
    return folders[-3].split("_") if len(folders) >= 3 else []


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
    # A page of 5,000 warning lines (some 300 KB in the client's log) before its address.
    "warnflood": [TITLE] + ["Warning: line %d of a page of many warnings<BR>" % i for i in range(5000)] + [ADDRESS],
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
        elif "/login.pl" in path:
            self.login_script(path)
        elif "/client.pl" in path:
            self.version_script(path)
        elif "/cgi/update_avail" in path:
            self.update_script(path)
        elif "/master_results.pl" in path:
            self.result_page()
        elif "get_params.pl" in path and not self.kind() and not path.endswith("get_params.pl"):
            self.reply(400, b"", "Bad Request")  # the script's address is plain
        elif "get_params.pl" in path and not self.kind() and "psilent" in words_of(path):
            self.count_action(path, "get_params")
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.end_headers()
            self.wfile.flush()
            time.sleep(60)  # accepts and never answers
        elif "get_params.pl" in path and not self.kind():
            self.count_action(path, "get_params")
            words = words_of(path)
            reply = next((PARAM_REPLIES[w] for w in words if w in PARAM_REPLIES), PARAM_REPLIES["pok"])
            self.reply(200, reply)
        elif "get_params.pl" in path and self.query().get("sessionID") == "S1":
            self.session_file(path)
        elif "get_params.pl" in path:
            self.reply(200, config_reply(self.kind()))
        else:
            self.reply(404, b"", "Not Found")

    def query(self):
        """The decoded parameters of the query (the last value of each name)."""
        query = self.path.split("?", 1)[1] if "?" in self.path else ""
        return dict(urllib.parse.parse_qsl(query, keep_blank_values=True))

    def count_action(self, path, action):
        """Counts `action` for the folder of `path` and logs it with the decoded parameters."""
        key = (tuple(words_of(path)), action)
        with self.server.log_lock:
            count = self.server.actions.get(key, 0) + 1
            self.server.actions[key] = count
        lines = ["ACTION %s %d" % (action, count)]
        lines += ["PARAM %s=%s" % item for item in self.query().items()]
        self.record(lines)
        return count

    def login_script(self, path):
        words = words_of(path)
        query = self.query()
        action = query.get("action", "")
        count = self.count_action(path, action)
        if "open" not in words and "sec" not in words:
            self.reply(404, b"<html>missing</html>", "Not Found")
            return
        answer = self.login_answer(words, action, count, query.get("sessionID", ""))
        if answer is None:
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.end_headers()
            self.wfile.flush()
            time.sleep(60)  # the status line, then nothing
            return
        self.reply(200, answer.encode("cp1252", "replace"))

    @staticmethod
    def login_answer(words, action, count, session):
        for word in words:
            if word in LOGIN_WORDS and LOGIN_WORDS[word][0] == action:
                return LOGIN_WORDS[word][1]
        if action == "issecuritydisabled":
            return "error=0\n" if "open" in words else "error=-3\nerrorstring=Security is enabled\n"
        if action == "login":
            return "error=0\nsessionID=S1\n"
        if action == "webauthentication":
            return "error=4361\nerrorstring=No web server user\n"
        if action == "guestlogin":
            return "error=0\nsessionID=G1\n"
        if action == "logout" and "slowout" in words:
            return None
        if action == "ispermitted":
            if "refuse%d" % count in words:
                return "error=4357\nerrorstring=Session timed out\n"
            return "error=0\nsessionID=%s\n" % session
        if action in ("logout", "newpassword"):
            return "error=0\n"
        return "error=-1\nerrorstring=Unknown action\n"

    def version_script(self, path):
        self.count_action(path, "version")
        words = words_of(path)
        reply = next((VERSION_REPLIES[w] for w in words if w in VERSION_REPLIES), b"Parvex Version 2.1.0\n")
        self.reply(200, reply)

    def update_script(self, path):
        self.count_action(path, "update")
        words = path.split("/cgi/update_avail", 1)[0].rsplit("/", 1)[-1].split("_")
        if "updcut" in words:
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(CUT_UPDATE)))
            self.end_headers()
            self.wfile.write(CUT_UPDATE[:len(CUT_UPDATE) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        reply = next((UPDATE_REPLIES[w] for w in words if w in UPDATE_REPLIES), b"0")
        self.reply(200, reply)

    def session_file(self, path):
        kind = self.kind()
        self.count_action(path, kind)
        words = words_of(path)
        huge = next((HUGE_FILES[w] for w in words if w in HUGE_FILES and HUGE_FILES[w][0] == kind), None)
        own = next((WORD_FILES[w][1] for w in words if w in WORD_FILES and WORD_FILES[w][0] == kind), None)
        if own is not None:
            self.reply(200, own)
        elif kind == "PV_ENZYMES" and "badenz" in words:
            self.reply(200, STATUS_PAGE)
        elif huge is not None:
            self.send_huge(huge[1], huge[2])
        elif kind == "PV_MOD_FILE" and "bigmods" in words:
            self.reply(200, records(BIG_MOD_RECORD, 0, BIG_MOD_BYTES)[0])
        elif kind == "PV_MOD_FILE" and "midmods" in words:
            self.reply(200, records(BIG_MOD_RECORD, 0, MID_MOD_BYTES)[0])
        elif kind in SESSION_FILES:
            self.reply(200, SESSION_FILES[kind])
        else:
            self.reply(404, b"", "Not Found")

    def send_huge(self, head, record):
        """HUGE_PIECES pieces of records after `head`, ended by closing the connection."""
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        sent = 0
        number = 0
        try:
            self.wfile.write(head)
            for _ in range(HUGE_PIECES):
                piece, number = records(record, number, PIECE_BYTES)
                self.wfile.write(piece)
                sent += len(piece)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.record(["HUGE SENT %d" % sent])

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
        with self.server.log_lock:
            self.server.last_search = list(zip(names, [part.get_payload() for part in parts]))

    def result_page(self):
        """What the last search carried, as a page: the peer searches nothing."""
        with self.server.log_lock:
            parts = list(self.server.last_search)
        rows = ["<TR><TD>%s</TD><TD><PRE>%s</PRE></TD></TR>" % (html.escape(name), html.escape(value.strip()))
                for name, value in parts]
        page = ("<HTML><HEAD><TITLE>Search received by the test peer</TITLE></HEAD><BODY>"
                "<H1>Search received by the test peer</H1>"
                "<P>This peer is a test double: it accepted the search form but searched nothing.</P>"
                "<TABLE BORDER=1>%s</TABLE></BODY></HTML>\n") % "".join(rows)
        self.reply(200, page.encode("utf-8"), content_type="text/html; charset=utf-8")

    def search_page(self, path):
        folders = path.split("/nph-parvex.exe", 1)[0].split("/")
        folder = folders[-1]
        # Behind the wizard's ".../<words>/cgi" a word of the server's folder names the page.
        if folder == "cgi" and len(folders) >= 2:
            folder = next((w for w in folders[-2].split("_") if w in SEARCH_PAGES), folder)
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            if folder == "stall":
                self.write_line(TITLE)
                time.sleep(3)
            elif folder == "silent":
                self.write_line(TITLE)
                time.sleep(60)
            elif folder == "noline":
                self.write_line(TITLE)
                self.stream_without_line_feeds(64 << 20)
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

    def stream_without_line_feeds(self, limit):
        chunk = b"." * 65536
        sent = 0
        try:
            while sent < limit:
                self.wfile.write(chunk)
                self.wfile.flush()
                sent += len(chunk)
        except (BrokenPipeError, ConnectionResetError):
            self.record(["NOLINE STOPPED"])
            raise
        self.record(["NOLINE SENT %d" % sent])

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
    server.actions = {}
    server.last_search = []
    peer_common.wrap_tls(server, args)
    peer_common.serve(server, args)


if __name__ == "__main__":
    main()
