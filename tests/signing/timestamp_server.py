#!/usr/bin/env python3
"""The signing tests' own RFC 3161 time-stamp server, on 127.0.0.1 only.

    timestamp_server.py KEYS SCRATCH ANSWERS

Listens on an ephemeral port of 127.0.0.1 and writes that port to
SCRATCH/port once it listens. Each POST of an application/timestamp-query
is answered with the application/timestamp-reply that `openssl ts -reply`
makes, signed by the throwaway time-stamping certificate of keys.sh
(KEYS/timestamping.pem and .key), up to ANSWERS requests ("all": every
one); a request past those is read and never answered, the connection held
open, as a server that has stopped answering does. Each request is logged
in SCRATCH/requests, one line each: "answered" or "held".

The caller bounds its life (timeout) and stops it (kill) when done; it
never stops by itself.
"""

import http.server
import os
import subprocess
import sys
import threading


def main():
    keys, scratch, answers = sys.argv[1], sys.argv[2], sys.argv[3]
    limit = None if answers == "all" else int(answers)
    config = os.path.join(scratch, "tsa.cnf")
    serial = os.path.join(scratch, "tsa-serial")
    with open(serial, "w") as out:
        out.write("01\n")
    with open(config, "w") as out:
        out.write(f"""[tsa]
default_tsa = tsa_config

[tsa_config]
serial = {serial}
crypto_device = builtin
signer_cert = {keys}/timestamping.pem
signer_key = {keys}/timestamping.key
certs = {keys}/ca.pem
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256, sha384, sha512, sha1
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
""")
    lock = threading.Lock()
    count = [0]

    def log(what):
        with open(os.path.join(scratch, "requests"), "a") as out:
            out.write(what + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            query = self.rfile.read(length)
            with lock:
                count[0] += 1
                answer = limit is None or count[0] <= limit
            if not answer:
                log("held")
                threading.Event().wait()  # never answers; the connection stays open
                return
            if self.headers.get("Content-Type") != "application/timestamp-query":
                self.send_error(415, "application/timestamp-query expected")
                log("refused: " + str(self.headers.get("Content-Type")))
                return
            made = subprocess.run(
                ["openssl", "ts", "-reply", "-config", config,
                 "-queryfile", "/dev/stdin", "-out", "/dev/stdout"],
                input=query, capture_output=True, check=False)
            if made.returncode != 0 or not made.stdout:
                sys.stderr.write(made.stderr.decode(errors="replace"))
                self.send_error(500, "openssl ts -reply failed")
                log("failed")
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(made.stdout)))
            self.end_headers()
            self.wfile.write(made.stdout)
            log("answered")

        def log_message(self, *args):
            pass

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", 0), Handler)
    port_file = os.path.join(scratch, "port")
    with open(port_file + ".new", "w") as out:
        out.write(f"{server.server_address[1]}\n")
    os.rename(port_file + ".new", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
