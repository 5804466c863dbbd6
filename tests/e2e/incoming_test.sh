#!/usr/bin/env bash
# End to end: traffic that a simulated CM11A hears on the power line reaches Domira as polls and
# uploads, and appears decoded in the status label. Run under dbus-run-session.
#
# Usage: incoming_test.sh BIN_DIR
BIN=$1
source "$(dirname "$0")/lib.sh"

start_sim
start_domira $'Interface=CM11A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nLogOutgoingTransmissions=True\nDisplayClock=False\nInterval=300'

mkfifo "$work/labels"
"$BIN/domira-ctl" watch >"$work/labels" 2>"$work/watch.err" &
pids+=($!)
exec 4<"$work/labels"
# The first command opens the port, which then stays open for the polls.
"$BIN/domira-ctl" send A,1,ON --timeout 30 >/dev/null || fail "A,1,ON failed"

expect_label() {
    local line deadline=$((SECONDS + 30))
    while ((SECONDS < deadline)) && IFS= read -r -t $((deadline - SECONDS)) -u 4 line; do
        [[ $line == "$1" ]] && return 0
    done
    fail "the label never showed '$1'"
}

echo "heard A1 A:ON" >&5
expect_label "A~1~A~ON~"
echo "heard A1 A:DIM:105" >&5
expect_label "A~1~A~DIM~ 11~"
echo "raw 33" >&5
expect_label "Undecoded transmission:  51"
echo "PASS"
