"""The web page against the network, from loopback addresses that stand for other hosts: idle
connections that hold the page at its connection limit, clients that trickle a header line now
and then, one host guessing passwords, and requests whose framing two parsers could read two
ways. Every loop here is bounded and every socket has a time-out.

Usage: web_hostile.py PORT PASSWORD WORK_DIR
"""
import os
import socket
import sys
import threading
import time

PORT = int(sys.argv[1])
PASSWORD = sys.argv[2]
URL = "http://127.0.0.1:%d" % PORT


def connect(host, timeout=5):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    s.bind((host, 0))
    s.connect(("127.0.0.1", PORT))
    return s


def request(host, data, timeout=10):
    """Sends data and reads until the server closes or the answer is complete."""
    s = connect(host, timeout)
    try:
        s.sendall(data)
        reply = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            reply += chunk
            head, sep, body = reply.partition(b"\r\n\r\n")
            if sep:
                length = [l for l in head.split(b"\r\n") if l.lower().startswith(b"content-length:")]
                if length and len(body) >= int(length[0].split(b":")[1]):
                    break
        return reply
    finally:
        s.close()


def status(reply):
    return int(reply.split(b" ", 2)[1]) if reply.startswith(b"HTTP/1.1 ") else 0


def page_load(host, timeout=10):
    try:
        return status(request(host, b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % PORT,
                              timeout))
    except OSError:
        return 0


def post(host, path, body, headers=b"", origin=True, cl=True):
    data = b"POST " + path + b" HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % PORT
    if origin:
        data += b"Origin: " + URL.encode() + b"\r\n"
    if cl:
        data += b"Content-Length: %d\r\n" % len(body)
    return data + headers + b"\r\n" + body


def login_body(password):
    return b'{"password":"' + password.encode() + b'"}'


def hold_idle(hosts, per_host):
    held = []
    for host in hosts:
        for _ in range(per_host):
            try:
                held.append(connect(host))
            except OSError:
                pass
    return held


def closed_by_server(s, wait):
    s.settimeout(wait)
    try:
        return s.recv(1) == b""
    except socket.timeout:
        return False
    except OSError:
        return True


failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


# 1. Connections that send nothing, from more hosts than the page has slots for; one more host
# connects while the page is at its limit. Once the program times the idle ones out, that
# client is served, and so is a page load from yet another host.
held = hold_idle(["127.0.0.%d" % h for h in range(2, 12)], 8)
time.sleep(0.5)
waiting = connect("127.0.0.20", timeout=30)
waiting.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % PORT)
reply = b""
try:
    reply = waiting.recv(200)
except OSError:
    pass
check(status(reply) == 200, "a client that connected at the limit is served once the idle "
      "connections time out (%r)" % reply[:40])
waiting.close()
cut = sum(closed_by_server(s, 10) for s in held)
check(cut == len(held), "every idle connection was closed (%d of %d)" % (cut, len(held)))
for s in held:
    s.close()
check(page_load("127.0.0.21") == 200, "a page load from a fourth host after the idle flood")

# 2. Clients that trickle a header line every 4 s from four hosts, 200 connections, reconnecting
# when cut. Page loads from a fifth host meanwhile.
stop = threading.Event()
trickled = {"cut": 0, "opened": 0}
lock = threading.Lock()


def trickle(host):
    conns = []
    for _ in range(50):
        try:
            s = connect(host)
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            conns.append(s)
            with lock:
                trickled["opened"] += 1
        except OSError:
            pass
    for _ in range(5):  # five rounds of 4 s: 20 s of attack
        if stop.wait(4):
            break
        for s in list(conns):
            try:
                s.sendall(b"X-Slow: 1\r\n")
            except OSError:
                with lock:
                    trickled["cut"] += 1
                conns.remove(s)
                s.close()
                try:
                    n = connect(host)
                    n.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                    conns.append(n)
                except OSError:
                    pass
    for s in conns:
        s.close()


attackers = [threading.Thread(target=trickle, args=("127.0.0.%d" % h,)) for h in range(30, 34)]
for t in attackers:
    t.start()
time.sleep(1)
loads = []
for _ in range(5):
    started = time.monotonic()
    code = page_load("127.0.0.40", timeout=5)
    loads.append((code, round(time.monotonic() - started, 2)))
    time.sleep(2)
stop.set()
for t in attackers:
    t.join()
check(sum(code == 200 for code, _ in loads) >= 4, "page loads during the trickle: %r" % loads)
check(trickled["cut"] > 0, "trickling clients were cut (%d of %d)" % (trickled["cut"],
                                                                    trickled["opened"]))

# 3. One host keeps many wrong logins waiting; the right password from another is answered at
# once, with a session.
guesses = []
for _ in range(40):
    try:
        s = connect("127.0.0.50", timeout=30)
        s.sendall(post("127.0.0.50", b"/api/login", login_body("guess")))
        guesses.append(s)
    except OSError:
        pass
time.sleep(0.5)
started = time.monotonic()
reply = request("127.0.0.51", post("127.0.0.51", b"/api/login", login_body(PASSWORD)), 10)
took = time.monotonic() - started
check(status(reply) == 200, "the owner logs in from another host while one guesses (%.2f s)" % took)
for s in guesses:
    s.close()
cookie = [l for l in reply.split(b"\r\n") if l.lower().startswith(b"set-cookie:")][0]
cookie = cookie.split(b":", 1)[1].split(b";")[0].strip()
token = reply.split(b'"token":"')[1].split(b'"')[0]
auth = b"Cookie: " + cookie + b"\r\nX-Domira-Token: " + token + b"\r\n"

# Open pages hold event streams for good: as many as the page keeps, from four hosts, leave
# room for a login and a page load from another.
streams = []
for h in range(60, 64):
    for _ in range(6):
        s = connect("127.0.0.%d" % h, timeout=10)
        s.sendall(b"GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s\r\n" % (PORT, auth))
        streams.append(s)
opened = 0
for s in streams:
    try:
        opened += s.recv(200).startswith(b"HTTP/1.1 200")
    except OSError:
        pass
check(opened == len(streams), "%d of %d event streams open" % (opened, len(streams)))
reply = request("127.0.0.64", post("127.0.0.64", b"/api/login", login_body(PASSWORD)), 10)
check(status(reply) == 200, "a login beside the open pages")
check(page_load("127.0.0.64") == 200, "a page load beside the open pages")
for s in streams:
    s.close()

# The network attack is over: the bus send loop beside it stops here, and has stopped before the
# page suspends the interface.
open(sys.argv[3] + "/stop", "w").close()
for _ in range(600):
    if os.path.exists(sys.argv[3] + "/loop.done"):
        break
    time.sleep(0.1)


def execute(command, extra=b"", cl=True):
    body = b'{"command":"' + command + b'"}'
    return status(request("127.0.0.51", post("127.0.0.51", b"/api/execute", body,
                                             auth + extra, cl=cl)))


# 4. Framing two parsers could read two ways, and a Host that is no name of this server: each
# refused, and nothing runs. A3 is off at the start; none of these may switch it on.
body = b'{"command":"A,3,ON"}'
framing = [
    ("two different Content-Length headers", 400,
     post("127.0.0.51", b"/api/execute", body, auth + b"Content-Length: 5\r\n")),
    ("Content-Length with chunked", 400,
     post("127.0.0.51", b"/api/execute", b"%x\r\n" % len(body) + body + b"\r\n0\r\n\r\n",
          auth + b"Transfer-Encoding: chunked\r\n")),
    ("a transfer coding other than chunked", 501,
     post("127.0.0.51", b"/api/execute", body, auth + b"Transfer-Encoding: gzip\r\n", cl=False)),
    ("a chunked body past the limit", 413,
     post("127.0.0.51", b"/api/execute", b"1000\r\n" + b"x" * 4096 + b"\r\n" + b"1000\r\n" +
          b"x" * 4096 + b"\r\n0\r\n\r\n", auth + b"Transfer-Encoding: chunked\r\n", cl=False)),
    ("a login with Host evil.example", 421,
     b"POST /api/login HTTP/1.1\r\nHost: evil.example:%d\r\nOrigin: http://evil.example:%d\r\n"
     b"Content-Length: %d\r\n\r\n" % (PORT, PORT, len(login_body(PASSWORD))) +
     login_body(PASSWORD)),
]
for what, want, data in framing:
    got = status(request("127.0.0.51", data))
    check(got == want, "%s: %d, expected %d" % (what, got, want))

# 5. The page cannot stop the program; the other directives work from it.
check(execute(b"EXIT") == 403, "EXIT from the page is refused")
check(execute(b"bye") == 403, "bye from the page is refused")
check(execute(b"SUSPEND") == 200 and execute(b"UNSUSPEND") == 200,
      "SUSPEND and UNSUSPEND from the page")
# A command with control bytes, for the log's escaping.
check(execute(b"A,1,ON\\u001b[31m\\u0000X") in (200, 503), "a command with ESC and NUL")
# A chunked body within the limit still works.
ok = b'{"command":"A,2,ON"}'
check(status(request("127.0.0.51", post("127.0.0.51", b"/api/execute",
                                        b"%x\r\n" % len(ok) + ok + b"\r\n0\r\n\r\n",
                                        auth + b"Transfer-Encoding: chunked\r\n", cl=False)))
      == 200, "a chunked body within the limit")

sys.exit(1 if failures else 0)
