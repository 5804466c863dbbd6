#!/usr/bin/env bash
# End to end: SYNCPC sets the PC clock from a simulated CM11A's clock through the time service
# on the system bus. A stand-in of that service on a private bus records the call (or refuses
# it), so the machine's clock is never touched. Run under dbus-run-session.
#
# Usage: pc_clock_test.sh BIN_DIR
BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# The private "system bus" that stands in for the machine's.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/system.address" 4>"$work/system.pid"
pids+=("$(cat "$work/system.pid")")
export DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system.address")

start_sim --clock 15:15:00
start_domira $'Interface=CM11A\nDisplayClock=False\nInterval=300'

standin() {
    mkfifo "$work/standin.$1"
    /usr/bin/python3 "$here/timedated_standin.py" "$1" >"$work/standin.$1" 2>"$work/standin.err" &
    standin_pid=$!
    pids+=("$standin_pid")
    exec 6<"$work/standin.$1"
    local line
    IFS= read -r -t 20 -u 6 line && [[ $line == ready ]] || fail "the time service stand-in did not start"
}

# Accepted: the PC is set to the interface's 15:15 with the PC's own seconds, on today's date.
standin accept
out=$("$BIN/domira-ctl" send SYNCPC --timeout 60) || fail "SYNCPC failed: $out"
[[ $out == "Domira ~ Synchronize PC Clock to Interface Clock;OK" ]] || fail "SYNCPC printed '$out'"
IFS= read -r -t 20 -u 6 call || fail "the time service was not called"
read -r _ usec relative interactive <<<"$call"
[[ $relative == False && $interactive == True ]] || fail "SetTime called as '$call'"
[[ $(date -d "@$((usec / 1000000))" +%H:%M) == 15:15 ]] || fail "the PC was set to $(date -d "@$((usec / 1000000))")"
[[ $(date -d "@$((usec / 1000000))" +%F) == $(date +%F) ]] || fail "the date changed: $call"
kill "$standin_pid"; exec 6<&-

# Refused: the outcome carries the error number, nothing else happens.
standin refuse
out=$("$BIN/domira-ctl" send SYNCPC --timeout 60) && fail "a refused SYNCPC exited 0: $out"
[[ $out == "Domira ~ Synchronize PC Clock to Interface Clock;Error  70" ]] || fail "refused SYNCPC printed '$out'"
kill "$standin_pid"; exec 6<&-

# Silent (a polkit prompt nobody answers): the bus is served meanwhile, and once the service
# goes away the call ends with its failure text.
standin silent
"$BIN/domira-ctl" send SYNCPC --timeout 60 >"$work/silent.out" 2>"$work/silent.why" &
sync_pid=$!
pids+=("$sync_pid")
IFS= read -r -t 20 -u 6 call || fail "the time service was not called"
label=$(timeout 10 gdbus call --session --timeout 5 --dest org.domira.Domira --object-path /Domira \
    --method org.domira.Domira.Request lblDDEStatus) || fail "Request not answered while the time service is silent"
[[ $label == *"SYNCPC accepted for processing"* ]] || fail "the label read '$label' during the call"
kill "$standin_pid"; exec 6<&-
wait "$sync_pid" && fail "an unanswered SYNCPC exited 0"
out=$(cat "$work/silent.out")
[[ $out == "Domira ~ Synchronize PC Clock to Interface Clock;Error  5" ]] || fail "unanswered SYNCPC printed '$out'"
# The reason follows on standard error, as the program gave it.
[[ $(cat "$work/silent.why") == "domira-ctl: Setting the PC clock failed: "* ]] ||
    fail "unanswered SYNCPC gave the reason '$(cat "$work/silent.why")'"
echo "PASS"
