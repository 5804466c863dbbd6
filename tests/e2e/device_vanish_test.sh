#!/usr/bin/env bash
# End to end: the CM11A's device vanishes (the simulator is killed, so the other side of its
# pseudo-terminal closes, as when an adapter is pulled out) while Domira keeps the port open,
# before and during an exchange, and comes back. Every command gets its outcome, a device that is
# back is opened afresh, and the bus keeps answering. Run under dbus-run-session.
#
# Usage: device_vanish_test.sh BIN_DIR [polling]
#   polling: the service loop also polls the open port for incoming traffic on every tick.
BIN=$1
mode=${2:-plain}
source "$(dirname "$0")/lib.sh"

settings=$'Interface=CM11A\nMonopolizeCommPort=True\nLogOutgoingTransmissions=True\nDisplayClock=False\nInterval=300\nWaitTime=4'
[[ $mode == polling ]] && settings+=$'\nLogIncomingTransmissions=True'
start_sim
start_domira "$settings"

# send COMMAND EXPECTED: the outcome domira-ctl prints for COMMAND is EXPECTED.
send() {
    local out
    out=$(timeout 60 "$BIN/domira-ctl" send "$1" --timeout 50) || true
    [[ $out == "$2" ]] || fail "$1 ended as '$out', expected '$2'"
}
# The device node goes with the device; a killed simulator cannot remove its link, and the
# number of its pseudo-terminal may soon be another program's.
vanish() {
    kill -KILL "$sim_pid"
    wait "$sim_pid" 2>/dev/null || true
    rm -f "$work/com1"
    exec 5>&-
}
request_answers() {
    timeout 10 gdbus call --session --timeout 5 --dest org.domira.Domira --object-path /Domira \
        --method org.domira.Domira.Request lblDDEStatus >/dev/null || fail "Request not answered $1"
}

send A,1,ON "~A~1~ON;OK"

# The polls meet the loss first; the queue goes on all the same.
if [[ $mode == polling ]]; then
    vanish
    send A,1,OFF "~A~1~OFF;aborted-CommPort Problem"
    send A,2,ON "~A~2~ON;aborted-CommPort Problem"
    request_answers "with the device gone"
    echo "PASS"
    exit 0
fi

# Gone and back between two commands: the next one opens the new device.
vanish
start_sim
send A,1,OFF "~A~1~OFF;OK"

# Gone in the middle of an exchange: the command ends with the loss.
echo "fault late 3" >&5
before=$(grep -c '^rx 04' "$work/sim.out" || true)
timeout 60 "$BIN/domira-ctl" send A,2,ON --timeout 50 >"$work/mid.out" 2>"$work/mid.why" &
ctl_pid=$!
pids+=("$ctl_pid")
started() { (($(grep -c '^rx 04' "$work/sim.out" || true) > before)); }
eventually started || fail "the exchange did not start"
vanish
wait "$ctl_pid" || true
[[ $(cat "$work/mid.out") == "~A~2~ON;Error  8005" ]] || fail "a vanish mid-exchange ended as '$(cat "$work/mid.out")'"
# The reason names the device.
[[ $(cat "$work/mid.why") == "domira-ctl: the serial device $work/com1 was disconnected"* ]] ||
    fail "a vanish mid-exchange gave the reason '$(cat "$work/mid.why")'"
request_answers "after a vanish mid-exchange"
start_sim
send A,2,OFF "~A~2~OFF;OK"

# Gone for good: opening it afresh fails (in the poll before the command), and from then on the
# commands are refused until a port change is applied.
vanish
send A,3,ON "~A~3~ON;aborted-CommPort Problem"
send A,3,OFF "~A~3~OFF;aborted-CommPort Problem"
request_answers "with the device gone"
grep -q "CommPort could not be opened" "$work/domira.err" || fail "the failed open was not reported"
echo "PASS"
