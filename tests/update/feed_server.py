#!/usr/bin/env python3
"""A small update server on 127.0.0.1 for the update tests and benchmarks.

usage: feed_server.py ROOT   (prints the port, then serves until killed)

  /vorla/update.json            ROOT/update.json
  /files/NAME?chunks=N&delay=MS  ROOT/files/NAME in N pieces, MS between them
             &nolength=1         without Content-Length
             &cut=K              announces the whole length, closes after K bytes
             &rate=B             at about B bytes per second
  /status/CODE                  that status
  /big.json[?nolength=1]        50 MB of feed-like text
  /endless/NAME                 bytes without end, no length
  /redirect?to=URL              302 to URL
"""
import http.server
import os
import socketserver
import sys
import time
import urllib.parse

ROOT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, data, q):
        nolength = q.get("nolength") == "1"
        cut = int(q["cut"]) if "cut" in q else None
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if not nolength:
            self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        if cut is not None:
            data = data[:cut]
        chunks = int(q.get("chunks", "1"))
        delay = float(q.get("delay", "0")) / 1000.0
        rate = int(q.get("rate", "0"))
        if rate > 0:
            piece = max(1, rate // 20)
            for i in range(0, len(data), piece):
                self.wfile.write(data[i:i + piece])
                self.wfile.flush()
                time.sleep(piece / rate)
        elif chunks > 1:
            size = (len(data) + chunks - 1) // chunks
            for i in range(0, len(data), size):
                self.wfile.write(data[i:i + size])
                self.wfile.flush()
                time.sleep(delay)
        else:
            view = memoryview(data)
            for i in range(0, len(data), 1 << 20):
                self.wfile.write(view[i:i + (1 << 20)])
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        u = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(u.query))
        path = u.path
        try:
            if path == "/vorla/update.json":
                with open(os.path.join(ROOT, "update.json"), "rb") as f:
                    self.send_body(f.read(), q)
            elif path.startswith("/files/"):
                name = os.path.basename(path)
                with open(os.path.join(ROOT, "files", name), "rb") as f:
                    self.send_body(f.read(), q)
            elif path.startswith("/status/"):
                code = int(path.rsplit("/", 1)[1])
                body = b"no"
                self.send_response(code)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            elif path == "/big.json":
                self.send_body(b'{"version":"9.9.9","notes":"' + b"x" * (50 << 20) + b'"}', q)
            elif path.startswith("/endless/"):
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                block = b"\0" * (1 << 20)
                while True:
                    self.wfile.write(block)
            elif path == "/redirect":
                self.send_response(302)
                self.send_header("Location", q["to"])
                self.send_header("Content-Length", "0")
                self.end_headers()
            else:
                self.send_error(404)
        except (BrokenPipeError, ConnectionResetError):
            pass
        except FileNotFoundError:
            self.send_error(404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    srv = Server(("127.0.0.1", 0), Handler)
    print(srv.server_address[1], flush=True)
    srv.serve_forever()


if __name__ == "__main__":
    main()
