#!/usr/bin/env bash
# End to end: the web page against the network (web_hostile.py: idle and trickling connections
# from many loopback hosts, one host guessing passwords, ambiguous framing, a foreign Host, EXIT
# from the page), then what the program and its log show afterwards. Run under dbus-run-session.
#
# Usage: web_hostile_test.sh BIN_DIR
BIN=$1
source "$(dirname "$0")/lib.sh"
ctl=$BIN/domira-ctl
port=$((20000 + RANDOM % 20000))
url=http://127.0.0.1:$port
printf 'open sesame 42\n' >"$work/password"
chmod 644 "$work/password" # readable by all: the program says so

domira_options=(--log-stdout)
start_sim
start_domira $'Interface=CM11A\nMonopolizeCommPort=True\nLogOutgoingTransmissions=True\nDisplayClock=False' \
    $'[Modules]\nA1=lamp,Hall lamp\nA2=appliance,Kettle\nA3=appliance,Porch light\n[Web]\nListen=127.0.0.1:'$port$'\nPasswordFile='$work/password
eventually curl -fso /dev/null "$url/" || fail "the page is not served"
grep -q "the password file $work/password can be read by every user.*chmod 600 $work/password" \
    "$work/domira.err" || fail "no warning about the password file's mode"
for file in / /app.js /style.css; do
    type=$(curl -sI "$url$file" | tr -d '\r' | sed -n 's/^Content-Type: //Ip')
    [[ $type == *"; charset=utf-8" ]] || fail "$file is served as '$type'"
done

# Bus commands keep flowing beside the attack (the script ends the loop when the attack is over).
( i=0
  while [[ ! -e $work/stop ]]; do
      i=$((i + 1))
      "$ctl" send "A,5,$([[ $((i % 2)) == 0 ]] && echo ON || echo OFF)" --timeout 30 >/dev/null ||
          { echo "send $i failed" >"$work/loop.failed"; touch "$work/loop.done"; exit 1; }
      echo "$i" >"$work/loop.count"
  done
  touch "$work/loop.done" ) &
loop=$!
pids+=($loop)
/usr/bin/python3 "$(dirname "$0")/web_hostile.py" "$port" "open sesame 42" "$work" ||
    fail "the page did not hold"
wait "$loop" || fail "the send loop failed: $(cat "$work/loop.failed" 2>/dev/null)"
(($(cat "$work/loop.count") > 5)) || fail "the send loop hardly ran"

# The program runs on and takes a bus command; nothing refused reached the house.
[[ $("$ctl" send A,4,ON --timeout 30) == *";OK"* ]] || fail "a bus command after the attack"
[[ $("$ctl" state A3) == "A3 unknown"* || $("$ctl" state A3) == "A3 off"* ]] ||
    fail "a refused request switched A3: $("$ctl" state A3)"
[[ $("$ctl" state A2) == "A2 on"* ]] || fail "the chunked command did not run: $("$ctl" state A2)"
grep -q '\[Web\] SUSPEND;OK' "$work/domira.out" || fail "SUSPEND from the page is not logged as [Web]"
grep -q 'refused POST /api/execute from 127.0.0.51: 403 the page cannot stop the program' \
    "$work/domira.err" || fail "no log line for EXIT from the page"
# The command with ESC and NUL: shown as \xNN, whole, in the journal's copy of the log.
eventually grep -q 'ON\\x1b\[31M\\x00X' "$work/domira.out" || fail "control bytes not shown as \\xNN"
if grep -q $'\x1b' "$work/domira.out" "$work/domira.err"; then fail "a raw ESC reached the log"; fi
# The library's own messages stay out of the log and its refusal lines.
if grep -q 'closed by remote side\|Server reached connection limit' "$work/domira.out"; then
    fail "a library message reached the log"
fi
grep -q 'Server reached connection limit' "$work/domira.err" ||
    fail "the library's messages are not on standard error"
echo "PASS"
