#!/usr/bin/python3
"""Fixture web server for the indexer's HTTP tests (standard library only).

Serves a folder of fixture files and a few special paths, on 127.0.0.1 and a free port, which it
prints as "PORT <n>" on its first line of output; over TLS with --tls-cert and --tls-key. Every request is logged to the --log file as
"<path><TAB><user agent>" before it is answered, and to the --log file's name with ".answering"
added as "<path><TAB><requests being answered as it came>", and waits --delay-seconds before its answer,
and with --delay-spread up to that much longer, by its path (the same path, the same wait).
With --one-at-a-time it answers one request at a time, in the order the requests came, as a
server with a single worker does; with --newest-first as well, the newest waiting request next. With --one-connection a single thread serves one connection at a
time, as a plain HTTPServer with HTTP/1.1 does: it waits on a kept-alive connection for its next
request until the client closes it, and accepts the next connection only then. --listen-queue sets
the queue of connections not yet accepted (Python's default, 5, unless set): past it the kernel
drops the handshakes of further ones, which the client tries again later. With --close-after N each
connection is closed after its Nth answer, which says "Connection: close". With --workers N a pool of
N threads serves the connections, each keeping its connection until the client closes it, as a
server of a few worker threads does: connections past the first N wait in the listen queue until
a worker is free. With --one-request a single thread serves one request per connection, as a
small embedded server does: HTTP/1.0, "Connection: close" and no length, the body ending with the
connection. The most connections open at once and the most requests being answered at once are written,
as "<connections> <requests>", to the --log file's name with ".peaks" added, whenever one grows,
and the connections taken in all to its name with ".opened" added.

An HTML file's "@PORT@" is served as the server's port, so a page can name its host with it. A
request with a query is answered by the file named with it where the folder holds one, as a site
that `wget -m` saved is served back: "/news.php?page=2" by "news.php?page=2", "/list/?page=2" by
"list/index.html?page=2"; else by the file of its path.

Special paths:
  /status/<code>             answers <code> with an HTML page holding a link to /after-<code>.html
  /reason/<code>/<phrase>    answers <code> with its own reason phrase
  /words                     200 whose headers speak of 403 Forbidden, 404 Not Found and 500 Server Error
  /go/<name>                 302 to /moved/<name>.html
  /go-to?u=<address>         302 to <address>
  /climb/a/b/p.html          a page whose links climb above the host with ".." and name hosts with
                             "//" or "\\\\": this server as 127.0.0.1 and as localhost
  /loop                      302 to itself, for ever
  [/<folder>]/elsewhere/<path>  301 to http://localhost:<this port>/<path>: the same server
                             under another host name, which a crawl counts as another site
  /<folder>/to-root/<path>   302 to /<path>, out of the folder
  /slow                      waits --slow-seconds before answering
  /stall[/<name>]            sends the headers and half a body, then waits --slow-seconds
  /empty                     200 with an empty body
  /then-close                200 with a page, then the connection closed without a word
  /charset/<where>/<enc>.html  a page in encoding <enc>; <where> is "header" (charset in the
                             Content-Type header), "meta" (only in the page) or "none"
  /gen/<n>.html              generated pages 0 .. --gen-pages - 1, page n linking to 2n+1, 2n+2
  /calendar/<n>.html         a calendar trap: day n (any whole number) linking to the day before,
                             the day after, a month and a year on, so the pages never run out
  /endless                   200, chunked, a page that never ends
  /long-header               200 with a header line of 16 MB before a whole page
  /endless-header            200 whose header lines never end
  /huge                      200 announcing a 2 GB body, then sending it
  /trickle                   200 with a 1000-byte page, one byte every --trickle-seconds
  /flaky/<n>.html            pages 0 .. 7, page n linking to n + 1; the first request of each
                             breaks off: half a body, then the connection is closed
  /interim/<codes>/<name>    the interim answers <codes> ("102+103") before a 200 page; with
                             <name> "bad-size", "cut" or "no-end", before the chunked body of
                             /bad-chunk/size, /bad-chunk/cut or /bad-chunk/no-end
  /bad-chunk/<kind>          200, chunked, with a broken body: "size" (a chunk size that is no
                             number), "cut" (the connection closed within a chunk), "no-end"
                             (closed before the last chunk)
  /broken/<kind>             a 200 page whose framing is broken, written byte for byte (see
                             BROKEN below), then the connection closed
  /digest/<path>             the file <path>, behind Digest authentication (MD5, qop auth) as
                             user "me", password "secret"; 401 with a challenge otherwise
  /split-coding              200, chunked, "Transfer-Encoding" and "Connection" each said on two lines
  /flaky-doc/<name>          the file <name>; the first request of each breaks off half-way
  /hangup/<name>.html        a page; the first request of each gets no answer: the connection
                             is closed as soon as the request is read
  /silent-once/<name>.html   a page; the first request of each is answered only after
                             --slow-seconds, the later ones at once
  /cookie/set                302 to /cookie/landing.html that sets the cookie "visitor=1",
                             half a second after the request came
  /cookie/needs/<name>.html  a page when the request carries "visitor=1", else 403 Forbidden
  /cookie/every/<name>.html  a page that sets the cookie "last=<name>" with every answer
  /jar/login.html[?then=out]  sets the cookie "member=1", a second after the request came; with
                             "then=out" its page links /jar/logout.html and /jar/gate-1.html .. 3
  /jar/setter.html           sets the cookie "member=1" at once
  /jar/logout.html           removes the cookie "member"
  /jar/member-<n>.html       a page when the request carries "member=1", else 302 to /jar/please.html
  /jar/gate-<n>.html         a page when the request carries "member=1", else 403 Forbidden
  /jar/please.html           the page asking to log in
  /shop/<name>[;params][?q]  a shop on a servlet container: a request without the cookie "JSESSIONID"
                             gets one, and its page writes every link with ";jsessionid=<id>" after
                             the page's name (URL rewriting), as a container's first answer to a
                             new visitor does; one with the cookie plain links. A ";jsessionid="
                             of the path (any case) is the session, never part of the page's name;
                             other ";" parameters are. /shop/ redirects to /shop/index.jsp, its
                             Location rewritten the same way; /shop/go.jsp redirects to
                             /shop/landing.jsp with the session in its Location, cookie or none
  /hangup-twice/<name>.html  a page; the first two requests of each get no answer: the connection
                             is closed as soon as the request is read
  /empty-untyped             200 with an empty body and no Content-Type
  /raw/<name>                the bytes RAW[name] (below) written as they are, then the connection closed
  /coded/<kind>              200 with a Content-Encoding: "gzip", "deflate", "raw-deflate" (raw
                             stream), "gzip-twice" ("gzip, gzip"), "bomb-<MB>" (gzip of MB
                             megabytes of zeros), "bad-gzip" (plain bytes said to be gzip),
                             "cut-gzip" (half a gzip stream), "br" (an encoding we never asked for)
                             and "gzip-times-<n>" (n layers of gzip, "gzip" named n times)
  /typed/<name>[?<query>]    the answers of TYPED (below), each with its own Content-Type or none;
                             any other name a file of the folder typed/
  /untyped/files/<name>      documents, a picture, an archive, a program and a text with no
                             Content-Type (TYPED)
  /named/<name>[?<query>]    a .csv typed as a spreadsheet, and download.php?id=N attachments named
                             by their Content-Disposition (TYPED)
  CONNECT <host:port>        403 Forbidden: a proxy that refuses to open tunnels
"""
import argparse
import gzip
import hashlib
import io
import os
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import zipfile
import zlib
from http.server import BaseHTTPRequestHandler, HTTPServer, ThreadingHTTPServer

TEXTS = {
    "iso-8859-1": "Café crème à la façon",
    "windows-1252": "“Smart” quotes cost 5 € – naïve",
    "utf-8": "Grüße aus Köln, 日本語",
    "shift_jis": "日本語のページ",
    "koi8-r": "Привет, мир",
}

# Answers whose framing breaks HTTP/1.1, each a whole page if its framing were taken at its word:
# the head's lines after the status line, then the body as sent.
BROKEN_PAGE = b"<html><head><title>Broken framing</title></head><body>Broken framing page</body></html>"
BROKEN = {
    "chunk-size": (b"Transfer-Encoding: chunked\r\n",
                   b"%x\r\n%s\r\nzz\r\nnot a chunk\r\n0\r\n\r\n" % (len(BROKEN_PAGE), BROKEN_PAGE)),
    "chunk-overflow": (b"Transfer-Encoding: chunked\r\n",
                       b"%x\r\n%s\r\n10000000000000000\r\nx\r\n0\r\n\r\n" % (len(BROKEN_PAGE), BROKEN_PAGE)),
    "two-lengths": (b"Content-Length: 10\r\nContent-Length: %d\r\n" % len(BROKEN_PAGE), BROKEN_PAGE),
    "negative-length": (b"Content-Length: -1\r\n", BROKEN_PAGE),
}

# Answers written byte for byte, each a whole page if its framing were taken at its word.
RAW_OK = b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
RAW = {
    "chunk-longer": RAW_OK + b"Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n",
    "chunk-line-endless": RAW_OK + b"Transfer-Encoding: chunked\r\n\r\n" + b"1" * 5000,
    "cut-length": RAW_OK + b"Content-Length: 900\r\n\r\n<html><head><title>Cut</title></head><body>half",
    "cut-head": RAW_OK + b"Content-Ty",
    "not-http": b"SSH-2.0-OpenSSH\r\n\r\n",
    "bad-status": b"HTTP/1.1 2OO OKAY\r\nContent-Length: 2\r\n\r\nhi",
    "nameless-header": RAW_OK + b": x\r\nContent-Length: 2\r\n\r\nhi",
    "head-too-long": RAW_OK + b"".join(b"X-Field-%d: %s\r\n" % (n, b"a" * 1000) for n in range(70))
                     + b"Content-Length: 2\r\n\r\nhi",
    "interim-endless": b"HTTP/1.1 103 Early Hints\r\n\r\n" * 17 + RAW_OK + b"Content-Length: 2\r\n\r\nhi",
}

def png_bytes():
    """A 1x1 PNG whose text chunk holds the word "pixelword"."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
            + chunk(b"tEXt", b"Comment\0pixelword") + chunk(b"IDAT", zlib.compress(b"\0\0"))
            + chunk(b"IEND", b""))


def zip_bytes():
    """A ZIP archive holding one stored text file with the word "zipword"."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        z.writestr("inside.txt", "zipword inside the archive")
    return out.getvalue()


def fixture_bytes(*path):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), *path), "rb") as f:
        return f.read()


# /typed/<name>: {path and query: (Content-Type or None, body)}. Documents and binaries at
# addresses without their extension, as download scripts and storage buckets serve them.
TYPED = {
    "/typed/download.php?id=3": ("application/pdf", fixture_bytes("http_site", "report.pdf")),
    "/typed/files/report": ("application/pdf; charset=binary", fixture_bytes("http_site", "report.pdf")),
    "/typed/letter?id=1": ("application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                           fixture_bytes("fixtures", "docs", "report.docx")),
    "/typed/img?id=1": ("image/png", png_bytes()),
    "/typed/attachment.php?id=12": ("application/zip", zip_bytes()),
    "/typed/blob/data": ("application/octet-stream", b"\x00\x01\x02 blobword \x03\x04" * 64),
    "/typed/blob/paper": ("application/octet-stream", fixture_bytes("http_site", "report.pdf")),
    "/typed/blob/page": ("application/octet-stream",
                         b"<html><head><title>Bucket page</title></head><body>Bucket page words</body></html>"),
    "/typed/untyped": (None, b"<html><head><title>Untyped page</title></head><body>Untyped page words</body></html>"),
    "/typed/notes": ("text/plain; charset=utf-8", b"Plain notes words"),
}

# /untyped/files/<name>: files sent with no Content-Type at all, as Apache sends a file whose
# extension it does not know; each is told by its bytes.
ELF_BYTES = (b"\x7fELF\x02\x01\x01\x00" + b"\x00" * 8 + b"\x02\x00\x3e\x00\x01\x00\x00\x00"
             + b"\x00" * 40 + b" elfword program " * 20)
TYPED.update({
    "/untyped/files/report": (None, fixture_bytes("http_site", "report.pdf")),
    "/untyped/files/photo": (None, png_bytes()),
    "/untyped/files/bundle": (None, zip_bytes()),
    "/untyped/files/letter": (None, fixture_bytes("fixtures", "docs", "report.docx")),
    "/untyped/files/sheet": (None, fixture_bytes("fixtures", "docs", "legacy.xls")),
    "/untyped/files/memo": (None, fixture_bytes("fixtures", "docs", "letter.rtf")),
    "/untyped/files/program": (None, ELF_BYTES),
    "/untyped/files/notes": (None, b"Untyped notes words, plain text"),
    "/untyped/files/draft": (None, fixture_bytes("fixtures", "docs", "notes.odt")),
    "/untyped/files/unknown": ("unknown/unknown", fixture_bytes("fixtures", "docs", "paper.pdf")),
})

# /named/<name>: answers read by the name they give themselves (Content-Disposition), or by the
# extension of their address, whatever type they name: {path: (Content-Type, body, headers)}.
NAMED_CSV = b"item,price\r\ncsvword widget,5\r\n"
TYPED.update({
    "/named/prices.csv": ("application/vnd.ms-excel", NAMED_CSV),
    "/named/download.php?id=3": ("application/octet-stream", fixture_bytes("http_site", "report.pdf"),
                                 {"Content-Disposition": 'attachment; filename="manual.pdf"'}),
    "/named/download.php?id=4": ("application/force-download", fixture_bytes("fixtures", "docs", "report.docx"),
                                 {"Content-Disposition":
                                  "attachment; filename=\"fallback.bin\"; filename*=UTF-8''r%C3%A9sum%C3%A9.docx"}),
    "/named/download.php?id=5": ("application/octet-stream", b"name,place\r\nattachword Ann,Paris\r\n",
                                 {"Content-Disposition": 'attachment; filename="../../etc/places.csv"'}),
    "/named/download.php?id=6": ("application/octet-stream", zip_bytes(),
                                 {"Content-Disposition": 'attachment; filename="bundle.zip"'}),
    # A header ended with a ";", as PHP scripts often write it.
    "/named/download.php?id=7": ("application/octet-stream", fixture_bytes("fixtures", "docs", "paper.pdf"),
                                 {"Content-Disposition": "attachment; filename=manual.pdf;"}),
})

DIGEST_USER, DIGEST_PASSWORD, DIGEST_REALM, DIGEST_NONCE = "me", "secret", "fixture", "6b1e9d3c0f"

TYPES = {".html": "text/html", ".htm": "text/html", ".php": "text/html", ".txt": "text/plain",
         ".pdf": "application/pdf",
         ".docx": "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         ".png": "image/png"}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in two writes; without this the second waits for a delayed ACK.
    disable_nagle_algorithm = True
    server_version = "FixtureServer/1"

    def log_message(self, fmt, *args):  # keep test output quiet
        pass

    def handle(self):
        # One connection, which may carry many requests (keep-alive).
        self.server.count("connections", +1)
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client went away
        finally:
            self.server.count("connections", -1)

    def note(self):
        line = "%s\t%s\n" % (self.path, self.headers.get("User-Agent", ""))
        with self.server.log_lock:
            with open(self.server.log_path + ".answering", "a", encoding="utf-8") as f:
                f.write("%s\t%d\n" % (self.path, self.server.answering()))
            with open(self.server.log_path, "a", encoding="utf-8") as f:
                f.write(line)

    def setup(self):
        super().setup()
        if self.server.one_request:
            self.protocol_version = "HTTP/1.0"

    def send(self, code, body=b"", ctype="text/html", extra=None, reason=None):
        self.send_response(code, reason)
        if ctype:
            self.send_header("Content-Type", ctype)
        if self.server.one_request:
            self.send_header("Connection", "close")
        else:
            self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_CONNECT(self):
        self.note()
        self.send(403, b"no tunnels here")
        self.close_connection = True

    def end_headers(self):
        # The Nth answer on a connection closes it, and says so.
        if self.server.close_after and getattr(self, "served", 0) >= self.server.close_after:
            self.send_header("Connection", "close")
        super().end_headers()

    def do_GET(self):
        self.served = getattr(self, "served", 0) + 1
        self.note()
        turn = self.server.queue_up()
        self.server.count("requests", +1)
        try:
            wait = self.server.delay_seconds
            if self.server.delay_spread > 0:
                wait += self.server.delay_spread * (zlib.crc32(self.path.encode()) % 1000) / 1000
            if wait > 0:
                time.sleep(wait)
            self.route()
        except (BrokenPipeError, ConnectionResetError):
            pass
        finally:
            self.server.count("requests", -1)
            self.server.done(turn)

    def route(self):
        path = urllib.parse.urlsplit(self.path).path
        parts = [p for p in path.split("/") if p]
        if len(parts) == 2 and parts[0] == "status" and parts[1].isdigit():
            code = int(parts[1])
            body = ("<html><head><title>Error %d</title></head><body>Error page %d "
                    "<a href=\"/after-%d.html\">next</a></body></html>" % (code, code, code)).encode()
            extra = {"WWW-Authenticate": "Basic realm=\"fixture\""} if code == 401 else None
            return self.send(code, body, extra=extra)
        if len(parts) == 3 and parts[0] == "reason" and parts[1].isdigit():
            body = b"<html><head><title>Reason</title></head><body>Own reason phrase</body></html>"
            return self.send(int(parts[1]), body, reason=urllib.parse.unquote(parts[2]))
        if path == "/words":
            body = b"<html><head><title>Words</title></head><body>Misleading words</body></html>"
            return self.send(200, body, extra={"X-Note": "500 Server Error, 403 Forbidden, 404 Not Found"})
        if len(parts) == 2 and parts[0] == "go":
            return self.send(302, b"", extra={"Location": "/moved/%s.html" % parts[1]})
        if path == "/climb/a/b/p.html":
            port = self.server.server_address[1]
            hrefs = ["../../../../localhost/secret.html", "../../../../../../relocated/page.html",
                     "//127.0.0.1:%d/moved/sibling.html" % port, "\\\\127.0.0.1:%d\\after-404.html" % port,
                     "//localhost:%d/redir-leaf.html" % port]
            body = "<html><head><title>Climbing links</title></head><body>%s</body></html>" % " ".join(
                '<a href="%s">link</a>' % h for h in hrefs)
            return self.send(200, body.encode())
        if path == "/go-to":
            target = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("u", ["/"])[0]
            return self.send(302, b"", extra={"Location": target})
        if "elsewhere" in parts:
            rest = parts[parts.index("elsewhere") + 1:]
            target = "http://localhost:%d/%s" % (self.server.server_address[1], "/".join(rest))
            if path.endswith("/") and rest:
                target += "/"
            return self.send(301, b"", extra={"Location": target})
        if "to-root" in parts[1:]:
            return self.send(302, b"", extra={"Location": "/" + "/".join(parts[parts.index("to-root") + 1:])})
        if path == "/loop":
            return self.send(302, b"", extra={"Location": "/loop"})
        if path == "/slow":
            time.sleep(self.server.slow_seconds)
            return self.send(200, b"<html><head><title>Slow</title></head><body>late</body></html>")
        if parts and parts[0] == "stall":
            body = b"<html><head><title>Stalled</title></head><body>" + b"x" * 2000 + b"</body></html>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:1000])
            self.wfile.flush()
            time.sleep(self.server.slow_seconds)
            self.wfile.write(body[1000:])
            return None
        if path == "/empty":
            return self.send(200, b"")
        if path == "/empty-untyped":
            return self.send(200, b"", ctype=None)
        if path == "/then-close":
            # A whole answer that does not say the connection ends, then its end.
            self.send(200, b"<html><head><title>Then close</title></head><body>Closed after</body></html>")
            self.close_connection = True
            return None
        if len(parts) == 3 and parts[0] == "charset" and parts[2].endswith(".html"):
            return self.charset_page(parts[1], parts[2][:-5])
        if len(parts) == 2 and parts[0] == "gen" and parts[1].endswith(".html"):
            return self.generated_page(parts[1][:-5])
        if len(parts) == 2 and parts[0] == "calendar" and parts[1].endswith(".html"):
            return self.calendar_page(parts[1][:-5])
        if path == "/endless":
            return self.endless()
        if path == "/huge":
            return self.huge()
        if path == "/trickle":
            return self.trickle()
        if parts and parts[0] == "digest":
            return self.digest("/" + "/".join(parts[1:]))
        if path == "/split-coding":
            return self.split_coding()
        if len(parts) == 2 and parts[0] == "flaky-doc":
            return self.flaky_doc(path, parts[1])
        if len(parts) == 2 and parts[0] == "raw" and parts[1] in RAW:
            self.wfile.write(RAW[parts[1]])
            self.wfile.flush()
            self.close_connection = True
            return None
        if len(parts) == 2 and parts[0] == "coded":
            return self.coded(parts[1])
        if len(parts) == 2 and parts[0] == "flaky" and parts[1].endswith(".html"):
            return self.flaky(path, parts[1][:-5])
        if len(parts) == 2 and parts[0] == "hangup" and parts[1].endswith(".html"):
            return self.hang_up(path, parts[1][:-5])
        if len(parts) == 2 and parts[0] == "silent-once" and parts[1].endswith(".html"):
            return self.silent_once(path, parts[1][:-5])
        if parts and parts[0] == "cookie":
            return self.cookie(parts[1:])
        if parts and parts[0] == "shop":
            return self.shop(path)
        if len(parts) == 2 and parts[0] == "jar":
            return self.jar(parts[1])
        if len(parts) == 2 and parts[0] == "hangup-twice" and parts[1].endswith(".html"):
            return self.hang_up(path, parts[1][:-5], times=2)
        if len(parts) == 3 and parts[0] == "interim":
            return self.interim(parts[1].split("+"), parts[2])
        if len(parts) == 2 and parts[0] == "bad-chunk":
            return self.bad_chunk(parts[1])
        if len(parts) == 2 and parts[0] == "broken" and parts[1] in BROKEN:
            return self.broken(*BROKEN[parts[1]])
        if self.path in TYPED:
            ctype, body, *extra = TYPED[self.path]
            return self.send(200, body, ctype, extra[0] if extra else None)
        if path == "/long-header":
            return self.long_header()
        if path == "/endless-header":
            return self.endless_header()
        return self.static_file(path, urllib.parse.urlsplit(self.path).query)

    def flaky(self, path, stem):
        if not stem.isdigit() or int(stem) > 7:
            return self.send(404, b"<html><body>none</body></html>")
        n = int(stem)
        link = '<a href="%d.html">next</a>' % (n + 1) if n < 7 else ""
        page = ("<html><head><title>Flaky %d</title></head><body>Flaky page %d %s</body></html>"
                % (n, n, link)).encode()
        with self.server.log_lock:
            first = path not in self.server.broken
            self.server.broken.add(path)
        if not first:
            return self.send(200, page)
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page[:len(page) // 2])
        self.wfile.flush()
        self.close_connection = True
        return None

    def hang_up(self, path, name, times=1):
        with self.server.log_lock:
            self.server.hung_up[path] = self.server.hung_up.get(path, 0) + 1
            first = self.server.hung_up[path] <= times
        if first:
            self.close_connection = True
            return None
        page = ("<html><head><title>Hung up %s</title></head><body>Answered the second time: %s</body></html>"
                % (name, name)).encode()
        return self.send(200, page)

    def silent_once(self, path, name):
        with self.server.log_lock:
            first = path not in self.server.broken
            self.server.broken.add(path)
        if first:
            time.sleep(self.server.slow_seconds)
        page = ("<html><head><title>Silent once %s</title></head><body>Answered at last: %s</body></html>"
                % (name, name)).encode()
        return self.send(200, page)

    def cookie(self, rest):
        def page(name):
            return ("<html><head><title>Cookie %s</title></head><body>Cookie page %s</body></html>"
                    % (name, name)).encode()
        if rest == ["set"]:
            # Late enough that pages asked beside it go out before its cookie is set.
            time.sleep(0.5)
            return self.send(302, b"", extra={"Location": "/cookie/landing.html", "Set-Cookie": "visitor=1; Path=/"})
        if rest == ["landing.html"]:
            return self.send(200, page("landing"))
        if len(rest) == 2 and rest[0] == "needs" and rest[1].endswith(".html"):
            cookies = [c.strip() for c in self.headers.get("Cookie", "").split(";")]
            if "visitor=1" not in cookies:
                return self.send(403, b"<html><head><title>Forbidden</title></head><body>No visitor cookie</body></html>")
            return self.send(200, page(rest[1][:-5]))
        if len(rest) == 2 and rest[0] == "every" and rest[1].endswith(".html"):
            return self.send(200, page(rest[1][:-5]), extra={"Set-Cookie": "last=%s; Path=/" % rest[1][:-5]})
        return self.send(404, b"<html><body>none</body></html>")

    # The shop's pages and the links each writes; "catalog.jsp;view=all" is a page of its own.
    SHOP = {
        "index.jsp": ["products.jsp", "cart.jsp", "about.jsp", "item.jsp?id=1", "go.jsp", "catalog.jsp;view=all",
                      "help.jsp;JSessionID=5F1A9C0B7D"],
        "products.jsp": ["item.jsp?id=1", "item.jsp?id=2", "index.jsp"],
        "item.jsp": ["products.jsp", "cart.jsp"],
        "cart.jsp": ["index.jsp"],
        "about.jsp": ["index.jsp", "help.jsp"],
        "help.jsp": ["about.jsp"],
        "landing.jsp": ["products.jsp"],
        "catalog.jsp;view=all": ["item.jsp?id=2"],
    }

    def shop(self, path):
        # The session a path carries is no part of the page's name.
        name = path[len("/shop/"):]
        name = ";".join(p for p in name.split(";") if not p.lower().startswith("jsessionid="))
        cookies = [c.strip() for c in self.headers.get("Cookie", "").split(";")]
        given = [c[len("JSESSIONID="):] for c in cookies if c.startswith("JSESSIONID=")]
        known = bool(given)
        session = given[0] if given else ""
        extra = {}
        if not known:
            with self.server.log_lock:
                self.server.sessions += 1
                session = "5F1A9C0B7D%02d" % self.server.sessions
            extra["Set-Cookie"] = "JSESSIONID=%s; Path=/shop; HttpOnly" % session

        def rewritten(link):
            if known or ";jsessionid=" in link.lower():
                return link
            page, query = (link.split("?", 1) + [""])[:2]
            return page + ";jsessionid=" + session + ("?" + query if query else "")
        if name == "":
            extra["Location"] = "/shop/" + rewritten("index.jsp")
            return self.send(302, b"", extra=extra)
        if name == "go.jsp":
            extra["Location"] = "/shop/landing.jsp;jsessionid=" + session
            return self.send(302, b"", extra=extra)
        if name not in self.SHOP:
            return self.send(404, b"<html><body>none</body></html>")
        query = urllib.parse.urlsplit(self.path).query
        title = "Shop " + name.replace(".jsp", "") + (" " + query if query else "")
        body = "<html><head><title>%s</title></head><body>%s %s</body></html>" % (
            title, title, " ".join('<a href="%s">link</a>' % rewritten(l) for l in self.SHOP[name]))
        return self.send(200, body.encode(), extra=extra)

    def jar(self, name):
        def page(title, links=()):
            return ("<html><head><title>%s</title></head><body>%s %s</body></html>"
                    % (title, title, " ".join('<a href="%s">link</a>' % l for l in links))).encode()
        cookies = [c.strip() for c in self.headers.get("Cookie", "").split(";")]
        member = "member=1" in cookies
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        if name == "login.html":
            # Late enough that pages asked beside it go out before its cookie is set.
            time.sleep(1)
            links = ["logout.html", "gate-1.html", "gate-2.html", "gate-3.html"] if query.get("then") == ["out"] else []
            return self.send(200, page("Logged in", links), extra={"Set-Cookie": "member=1; Path=/"})
        if name == "setter.html":
            return self.send(200, page("Setter"), extra={"Set-Cookie": "member=1; Path=/"})
        if name == "logout.html":
            return self.send(200, page("Logged out"),
                             extra={"Set-Cookie": "member=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT"})
        if name == "please.html":
            return self.send(200, page("Please log in"))
        if name.startswith("member-") and name.endswith(".html"):
            if not member:
                return self.send(302, b"", extra={"Location": "/jar/please.html"})
            return self.send(200, page("Member " + name[7:-5]))
        if name.startswith("gate-") and name.endswith(".html"):
            if not member:
                return self.send(403, page("Forbidden"))
            return self.send(200, page("Gate " + name[5:-5]))
        return self.send(404, b"<html><body>none</body></html>")

    def digest(self, rest):
        def md5(text):
            return hashlib.md5(text.encode()).hexdigest()
        given = self.headers.get("Authorization", "")
        if given.startswith("Digest "):
            fields = {}
            for item in given[7:].split(","):
                key, _, value = item.strip().partition("=")
                fields[key] = value.strip('"')
            ha1 = md5("%s:%s:%s" % (DIGEST_USER, DIGEST_REALM, DIGEST_PASSWORD))
            ha2 = md5("GET:%s" % fields.get("uri", ""))
            expected = md5("%s:%s:%s:%s:%s:%s" % (ha1, DIGEST_NONCE, fields.get("nc", ""), fields.get("cnonce", ""),
                                               fields.get("qop", ""), ha2))
            if (fields.get("username") == DIGEST_USER and fields.get("uri") == self.path
                    and fields.get("response") == expected):
                return self.static_file(rest)
        challenge = 'Digest realm="%s", nonce="%s", qop="auth", algorithm=MD5' % (DIGEST_REALM, DIGEST_NONCE)
        return self.send(401, b"<html><body>who are you</body></html>", extra={"WWW-Authenticate": challenge})

    def split_coding(self):
        page = b"<html><head><title>Split coding</title></head><body>One list on two lines</body></html>"
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: identity\r\n"
                         b"Connection: keep-alive\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
        for i in range(0, len(page), 20):
            piece = page[i:i + 20]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()
        self.close_connection = True
        return None

    def flaky_doc(self, path, name):
        full = os.path.join(self.server.root, os.path.basename(name))
        if not os.path.isfile(full):
            return self.send(404, b"none")
        with open(full, "rb") as f:
            body = f.read()
        with self.server.log_lock:
            first = path not in self.server.broken
            self.server.broken.add(path)
        if not first:
            return self.send(200, body, TYPES.get(os.path.splitext(full)[1].lower(), "application/octet-stream"))
        self.send_response(200)
        self.send_header("Content-Type", "application/pdf")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[:len(body) // 2])
        self.wfile.flush()
        self.close_connection = True
        return None

    def interim(self, codes, name):
        reasons = {"100": "Continue", "102": "Processing", "103": "Early Hints"}
        for code in codes:
            self.wfile.write(b"HTTP/1.1 %s %s\r\n" % (code.encode(), reasons.get(code, "Interim").encode()))
            if code == "103":
                self.wfile.write(b"Link: </style.css>; rel=preload; as=style\r\n")
            self.wfile.write(b"\r\n")
            self.wfile.flush()
        if name in ("bad-size", "cut", "no-end"):
            return self.bad_chunk("size" if name == "bad-size" else name)
        page = ("<html><head><title>After %s</title></head><body>Final answer %s</body></html>"
                % (" ".join(codes), name)).encode()
        return self.send(200, page)

    def bad_chunk(self, kind):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        start = b"<html><head><title>Chunks</title></head><body>first chunk "
        self.wfile.write(b"%x\r\n%s\r\n" % (len(start), start))
        if kind == "size":
            self.wfile.write(b"zz\r\nnot a chunk\r\n0\r\n\r\n")
        elif kind == "cut":
            self.wfile.write(b"400\r\nonly part of a chunk")
        # "no-end": no last chunk at all
        self.wfile.flush()
        self.close_connection = True
        return None

    def broken(self, head, body):
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + head + b"\r\n" + body)
        self.wfile.flush()
        self.close_connection = True

    def long_header(self):
        # One header line of 16 MB, then a page that would be whole.
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nX-Long: ")
        block = b"a" * (1 << 20)
        for _ in range(16):
            self.wfile.write(block)
        self.wfile.write(b"\r\nContent-Length: %d\r\n\r\n%s" % (len(BROKEN_PAGE), BROKEN_PAGE))
        self.wfile.flush()
        self.close_connection = True

    def endless_header(self):
        # Header lines without end, until the client gives up (a broken pipe ends the handler),
        # but never past 1 GB.
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n")
        lines = b"".join(b"X-Field-%d: value\r\n" % n for n in range(4096))
        for _ in range((1 << 30) // len(lines)):
            self.wfile.write(lines)
        self.close_connection = True

    def endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        def chunk(data):
            return b"%x\r\n%s\r\n" % (len(data), data)
        self.wfile.write(chunk(b"<html><head><title>Endless</title></head><body>"))
        piece = b"<p>" + b"endless " * 8000 + b"</p>\n"
        # Until the client gives up (a broken pipe ends the handler), but never past 8 GB.
        for _ in range((8 << 30) // len(piece)):
            self.wfile.write(chunk(piece))
        self.wfile.write(b"0\r\n\r\n")

    def huge(self):
        size = 2 << 30
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        block = b"x" * (1 << 20)
        for _ in range(size // len(block)):
            self.wfile.write(block)

    def trickle(self):
        body = b"<html><head><title>Trickle</title></head><body>" + b"t" * 930 + b"</body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for i in range(len(body)):
            self.wfile.write(body[i:i + 1])
            self.wfile.flush()
            time.sleep(self.server.trickle_seconds)

    def coded(self, kind):
        page = (b"<html><head><title>Coded %s</title></head><body>Decoded text of the %s page</body></html>"
                % (kind.encode(), kind.encode()))
        if kind == "gzip":
            return self.send(200, gzip.compress(page), extra={"Content-Encoding": "gzip"})
        if kind == "deflate":
            return self.send(200, zlib.compress(page), extra={"Content-Encoding": "deflate"})
        if kind == "raw-deflate":
            c = zlib.compressobj(wbits=-15)
            return self.send(200, c.compress(page) + c.flush(), extra={"Content-Encoding": "deflate"})
        if kind == "gzip-twice":
            return self.send(200, gzip.compress(gzip.compress(page)), extra={"Content-Encoding": "gzip, gzip"})
        if kind == "bad-gzip":
            return self.send(200, page, extra={"Content-Encoding": "gzip"})
        if kind == "cut-gzip":
            body = gzip.compress(page + b" " * 5000)
            return self.send(200, body[:len(body) // 2], extra={"Content-Encoding": "gzip"})
        if kind == "br":
            return self.send(200, page, extra={"Content-Encoding": "br"})
        if kind.startswith("bomb-") and kind[5:].isdigit():
            return self.send(200, self.server.bomb(int(kind[5:])), extra={"Content-Encoding": "gzip"})
        if kind.startswith("gzip-times-") and kind[11:].isdigit() and 0 < int(kind[11:]) <= 20000:
            n = int(kind[11:])
            return self.send(200, self.server.layers(page, n), extra={"Content-Encoding": ", ".join(["gzip"] * n)})
        return self.send(404, b"no such coding")

    def charset_page(self, where, enc):
        text = TEXTS.get(enc)
        if text is None:
            return self.send(404, b"no such encoding")
        meta = '<meta charset="%s">' % enc if where == "meta" else ""
        page = "<html><head>%s<title>%s</title></head><body><p>%s</p></body></html>" % (meta, text, text)
        ctype = "text/html; charset=%s" % enc if where == "header" else "text/html"
        return self.send(200, page.encode(enc), ctype)

    def calendar_page(self, stem):
        try:
            n = int(stem)
        except ValueError:
            return self.send(404, b"<html><body>none</body></html>")
        links = " ".join('<a href="%d.html">%s</a>' % (n + d, name)
                         for d, name in ((-1, "yesterday"), (1, "tomorrow"), (30, "next month"), (365, "next year")))
        page = ("<html><head><title>Day %d</title></head><body><h1>Day %d</h1><p>Nothing planned.</p>"
                "<p>%s</p></body></html>" % (n, n, links))
        return self.send(200, page.encode())

    def generated_page(self, stem):
        if not stem.isdigit() or int(stem) >= self.server.gen_pages:
            return self.send(404, b"<html><body>none</body></html>")
        n = int(stem)
        links = "".join('<a href="%d.html">page %d</a> ' % (k, k)
                        for k in (2 * n + 1, 2 * n + 2) if k < self.server.gen_pages)
        words = " ".join("word%d" % ((n * 7 + i) % 997) for i in range(120))
        page = ('<html><head><title>Page %d</title><meta name="description" content="Generated page %d">'
                "</head><body><h1>Page %d</h1><p>%s</p><p>%s</p></body></html>" % (n, n, n, words, links))
        return self.send(200, page.encode())

    def static_file(self, path, query=""):
        rel = os.path.normpath(urllib.parse.unquote(path)).lstrip("/")
        full = os.path.realpath(os.path.join(self.server.root, rel))
        if not full.startswith(self.server.root + os.sep) and full != self.server.root:
            return self.send(403, b"outside")
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        named = full + "?" + urllib.parse.unquote(query)
        read = named if query and "/" not in query and os.path.isfile(named) else full
        if not os.path.isfile(read):
            return self.send(404, b"<html><head><title>Not here</title></head><body>Not found</body></html>")
        with open(read, "rb") as f:
            body = f.read()
        if full.endswith(".html"):
            body = body.replace(b"@PORT@", str(self.server.server_address[1]).encode())
        return self.send(200, body, TYPES.get(os.path.splitext(full)[1].lower(), "application/octet-stream"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--slow-seconds", type=float, default=5.0)
    ap.add_argument("--gen-pages", type=int, default=0)
    ap.add_argument("--trickle-seconds", type=float, default=0.2)
    ap.add_argument("--delay-seconds", type=float, default=0.0)
    ap.add_argument("--delay-spread", type=float, default=0.0)
    ap.add_argument("--one-at-a-time", action="store_true")
    ap.add_argument("--newest-first", action="store_true")
    ap.add_argument("--one-connection", action="store_true")
    ap.add_argument("--listen-queue", type=int, default=5)
    ap.add_argument("--close-after", type=int, default=0)
    ap.add_argument("--workers", type=int, default=0)
    ap.add_argument("--one-request", action="store_true")
    ap.add_argument("--tls-cert")
    ap.add_argument("--tls-key")
    a = ap.parse_args()
    one_thread = a.one_connection or a.one_request or a.workers > 0
    server = (HTTPServer if one_thread else ThreadingHTTPServer)(("127.0.0.1", 0), Handler,
                                                                 bind_and_activate=False)
    server.request_queue_size = max(0, a.listen_queue)
    server.server_bind()
    server.server_activate()
    server.close_after = max(0, a.close_after)
    server.one_request = a.one_request
    server.daemon_threads = True
    if a.tls_cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(a.tls_cert, a.tls_key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    server.root = os.path.realpath(a.root)
    server.log_path = a.log
    server.log_lock = threading.Lock()
    server.broken = set()
    server.hung_up = {}
    server.sessions = 0
    # One request at a time: a ticket each, answered when its number is called. Each ended answer
    # calls the oldest waiting ticket, or with --newest-first the newest.
    turns = threading.Condition()
    tickets = {"next": 0, "serving": None}
    waiting = []

    def queue_up():
        if not a.one_at_a_time:
            return None
        with turns:
            mine = tickets["next"]
            tickets["next"] += 1
            if tickets["serving"] is None:
                tickets["serving"] = mine
            else:
                waiting.append(mine)
                turns.wait_for(lambda: tickets["serving"] == mine)
        return mine

    def done(turn):
        if turn is None:
            return
        with turns:
            tickets["serving"] = waiting.pop(-1 if a.newest_first else 0) if waiting else None
            turns.notify_all()
    server.queue_up = queue_up
    server.done = done
    server.slow_seconds = a.slow_seconds
    server.gen_pages = a.gen_pages
    server.trickle_seconds = a.trickle_seconds
    server.delay_seconds = a.delay_seconds
    server.delay_spread = a.delay_spread
    now = {"connections": 0, "requests": 0}
    peaks = {"connections": 0, "requests": 0}
    count_lock = threading.Lock()

    opened = {"connections": 0}

    def count(what, step):
        with count_lock:
            if what == "connections" and step > 0:
                opened["connections"] += 1
                with open(a.log + ".opened", "w", encoding="utf-8") as f:
                    f.write("%d\n" % opened["connections"])
            now[what] += step
            if now[what] > peaks[what]:
                peaks[what] = now[what]
                with open(a.log + ".peaks", "w", encoding="utf-8") as f:
                    f.write("%d %d\n" % (peaks["connections"], peaks["requests"]))
    server.count = count

    def answering():
        with count_lock:
            return now["requests"]
    server.answering = answering
    bombs = {}
    bomb_lock = threading.Lock()

    def bomb(megabytes):
        # gzip of that many megabytes of zeros, made once: about a thousandth of its size.
        with bomb_lock:
            if megabytes not in bombs:
                c = zlib.compressobj(9, zlib.DEFLATED, 31)
                zeros = bytes(1 << 20)
                bombs[megabytes] = b"".join(c.compress(zeros) for _ in range(megabytes)) + c.flush()
            return bombs[megabytes]
    server.bomb = bomb
    stacks = {}

    def stored_gzip(data):
        # One gzip member of stored (not squeezed) deflate blocks: made at the speed of a copy.
        out = bytearray(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff")
        at = 0
        while True:
            block = data[at:at + 65535]
            at += len(block)
            out += bytes([at >= len(data)]) + struct.pack("<HH", len(block), 0xFFFF ^ len(block)) + block
            if at >= len(data):
                break
        return bytes(out + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF))

    def layers(page, n):
        # page in n layers of gzip: the first five squeezed, any further ones stored.
        with bomb_lock:
            if (page, n) not in stacks:
                body = page
                for i in range(n):
                    body = gzip.compress(body, mtime=0) if i < 5 else stored_gzip(body)
                stacks[(page, n)] = body
            return stacks[(page, n)]
    server.layers = layers
    # The bombs the tests ask for are made at once, beside the serving: made on request, the
    # large one could take longer than the fetch deadline a test sets on a busy machine.
    threading.Thread(target=lambda: [bomb(mb) for mb in (64, 2)], daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)

    def worker():
        # Takes the next connection waiting, and serves it until the client closes it.
        while True:
            try:
                request, address = server.get_request()
            except OSError:
                continue
            try:
                server.finish_request(request, address)
            except Exception:
                pass
            server.shutdown_request(request)
    try:
        if a.workers > 0:
            for _ in range(a.workers):
                threading.Thread(target=worker, daemon=True).start()
            threading.Event().wait()
        else:
            server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
