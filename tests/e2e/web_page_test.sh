#!/usr/bin/env bash
# End to end: the web page in headless Chromium against Domira and a simulated CM11A, then
# every refusal tried from a plain HTTP client while a domira-ctl send loop runs beside it.
# Run under dbus-run-session.
#
# Usage: web_page_test.sh BIN_DIR [SHOT_DIR] [--measure]
BIN=$1
source "$(dirname "$0")/lib.sh"
shots=${2:-$work/shots}
mkdir -p "$shots"
ctl=$BIN/domira-ctl
port=$((20000 + RANDOM % 20000))
url=http://127.0.0.1:$port
printf 'open sesame 42\n' >"$work/password"
chmod 600 "$work/password"

start_sim
start_domira $'Interface=CM11A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nLogOutgoingTransmissions=True\nDisplayClock=False' \
    $'[Modules]\nA1=lamp,Hall lamp\nA2=appliance,Kettle\nA3=appliance,Porch <img src=x onerror=alert(1)> & light\nA4=wallswitch,Stairs\nA9=remote,Hall remote\n[Web]\nListen=127.0.0.1:'$port$'\nPasswordFile='$work/password
eventually curl -fso /dev/null "$url/" || fail "the page is not served"

DOMIRA_CTL=$ctl /usr/bin/python3 "$(dirname "$0")/web_browser.py" "$url" "open sesame 42" \
    "$work/sim.in" "$work/sim.out" "$shots" ${3:-} || fail "the browser test failed"
[[ $("$ctl" state A1) == "A1 on "* ]] || fail "A1 is not on: $("$ctl" state A1)"

# The refusals, each with its status, while commands keep flowing through the bus.
( i=0
  while [[ ! -e $work/stop ]]; do
      i=$((i + 1))
      "$ctl" send "A,5,$([[ $((i % 2)) == 0 ]] && echo ON || echo OFF)" --timeout 30 >/dev/null ||
          { echo "send $i failed" >"$work/loop.failed"; exit 1; }
      echo "$i" >"$work/loop.count"
  done ) &
loop=$!
pids+=($loop)

code() { curl -s -o /dev/null -w '%{http_code}' "$@"; }
expect() {
    local want=$1 what=$2
    shift 2
    local got
    got=$(code "$@")
    [[ $got == "$want" ]] || fail "$what: HTTP $got, expected $want"
}
cookies=$work/cookies
expect 401 "a wrong password" -H "Origin: $url" -d '{"password":"guess"}' "$url/api/login"
[[ $(curl -s -o "$work/login" -w '%{http_code}' -c "$cookies" -H "Origin: $url" \
    -d '{"password":"open sesame 42"}' "$url/api/login") == 200 ]] || fail "the right password"
grep -qi 'HttpOnly; SameSite=Strict' "$cookies" 2>/dev/null || grep -q '#HttpOnly_' "$cookies" ||
    fail "the cookie is not HttpOnly"
token=$(sed 's/.*"token":"\([0-9a-f]*\)".*/\1/' "$work/login")
expect 401 "state without a session" "$url/api/state"
expect 200 "state with a session" -b "$cookies" "$url/api/state"
expect 403 "a change without the token" -b "$cookies" -H "Origin: $url" \
    -d '{"command":"A,2,OFF"}' "$url/api/execute"
expect 403 "a change from another origin" -b "$cookies" -H "Origin: http://evil.example" \
    -H "X-Domira-Token: $token" -d '{"command":"A,2,OFF"}' "$url/api/execute"
expect 403 "a change without an origin" -b "$cookies" -H "X-Domira-Token: $token" \
    -d '{"command":"A,2,OFF"}' "$url/api/execute"
expect 200 "a change from the page" -b "$cookies" -H "Origin: $url" -H "X-Domira-Token: $token" \
    -d '{"command":"A,2,OFF"}' "$url/api/execute"
expect 404 "a path outside the page" --path-as-is "$url/../../etc/passwd"
expect 404 "the settings file" "$url/Domira.INI"
expect 405 "a method the page has no use for" -X DELETE "$url/"
head -c 70000 /dev/zero | tr '\0' x >"$work/big"
expect 431 "headers too large" -H "X-Filler: $(head -c 20000 "$work/big")" "$url/"
expect 413 "a body too large" -b "$cookies" -H "Origin: $url" -H "X-Domira-Token: $token" \
    --data-binary @"$work/big" "$url/api/execute"
expect 400 "a body that is not JSON" -b "$cookies" -H "Origin: $url" \
    -H "X-Domira-Token: $token" -d 'command=A,1,ON' "$url/api/execute"
# Malformed requests; a slow client holding its connection open; too many connections at once.
/usr/bin/python3 - "$port" <<'PY' || fail "a raw-socket refusal did not hold"
import socket, sys, time
port = int(sys.argv[1])

def talk(data, wait=5):
    s = socket.create_connection(("127.0.0.1", port), timeout=wait)
    s.sendall(data)
    reply = b""
    try:
        while True:
            chunk = s.recv(4096)
            if not chunk:
                break
            reply += chunk
    except socket.timeout:
        pass
    s.close()
    return reply

for data, status in [(b"GET / HTTP/1.1\r\nno colon\r\n\r\n", b"400"),
                     (b"GET / HTTP/1.1\r\n\r\n", b"400"),
                     (b"GET / HTTP/7.1\r\nHost: x\r\n\r\n", b"505"),
                     (b"POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", b"400")]:
    reply = talk(data)
    assert reply.startswith(b"HTTP/1.1 " + status), (data, reply[:60])
# Half a request, then nothing: closed after the idle time-out, long before 30 s.
start = time.monotonic()
talk(b"GET / HTTP/1.1\r\nHost: x\r\n", wait=30)
assert time.monotonic() - start < 20, "a slow client was kept"
held = [socket.create_connection(("127.0.0.1", port), timeout=5) for _ in range(40)]
time.sleep(0.5)
closed = 0
for s in held:
    s.settimeout(0.2)
    try:
        if s.recv(1) == b"":
            closed += 1
    except (socket.timeout, ConnectionResetError):
        closed += isinstance(sys.exc_info()[1], ConnectionResetError)
for s in held:
    s.close()
assert closed >= 40 - 12, "only %d of 40 connections were refused" % closed
PY
expect 200 "the page after the flood" "$url/"

touch "$work/stop"
wait "$loop" || fail "the send loop failed: $(cat "$work/loop.failed" 2>/dev/null)"
[[ ! -e $work/loop.failed ]] || fail "$(cat "$work/loop.failed")"
(($(cat "$work/loop.count") > 5)) || fail "the send loop hardly ran"
grep -q 'refused POST /api/execute from 127.0.0.1: 403' "$work/domira.err" ||
    fail "no log line for a refusal"
grep -q 'open sesame' "$work/domira.err" "$work/domira.out" && fail "the password was logged"
echo "PASS"
