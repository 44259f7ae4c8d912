#!/usr/bin/env python3
"""Serves the page's site on the loopback, each file gzipped when the browser takes that
(the site holds FILE.gz beside every FILE that shrinks), with the right types, and with its
time of change, so that a browser keeps what it was sent (WebKit keeps nothing it cannot
revalidate) and asks again only whether it changed.
Usage: serve-web.py FOLDER PORT"""
import email.utils
import http.server
import os
import sys

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json", ".bas": "text/plain"}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404)
            return None
        changed = int(os.stat(path).st_mtime)
        if self.unchanged_since_asked(changed):
            self.send_response(304)
            self.send_site_headers(path, changed)
            self.end_headers()
            return None
        zipped = path + ".gz"
        use_zipped = "gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(zipped)
        body = open(zipped if use_zipped else path, "rb")
        self.send_response(200)
        self.send_site_headers(path, changed)
        self.send_header("Content-Length", str(os.fstat(body.fileno()).st_size))
        if use_zipped:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        return body

    def send_site_headers(self, path, changed):
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Last-Modified", self.date_time_string(changed))

    def unchanged_since_asked(self, changed):
        asked = self.headers.get("If-Modified-Since")
        if not asked:
            return False
        try:
            return changed <= email.utils.parsedate_to_datetime(asked).timestamp()
        except (TypeError, ValueError):
            return False


if __name__ == "__main__":
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = lambda *args: SiteHandler(*args, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving {folder} on http://127.0.0.1:{server.server_address[1]}/", flush=True)
        server.serve_forever()
