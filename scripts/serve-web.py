#!/usr/bin/env python3
"""Serves the page's site on the loopback, each file gzipped when the browser takes that
(the site holds FILE.gz beside every FILE that shrinks), with the right types.
Usage: serve-web.py FOLDER PORT"""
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
        zipped = path + ".gz"
        use_zipped = "gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(zipped)
        body = open(zipped if use_zipped else path, "rb")
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(os.fstat(body.fileno()).st_size))
        if use_zipped:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return body


if __name__ == "__main__":
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = lambda *args: SiteHandler(*args, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving {folder} on http://127.0.0.1:{server.server_address[1]}/", flush=True)
        server.serve_forever()
