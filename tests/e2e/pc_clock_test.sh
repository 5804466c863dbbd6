#!/usr/bin/env bash
# End to end: SYNCPC sets the PC clock from a simulated CM11A's clock through the time service
# on the system bus. A stand-in of that service on a private bus records the call (or refuses
# it), so the machine's clock is never touched. Run under dbus-run-session.
#
# Usage: pc_clock_test.sh BIN_DIR
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/domira-clock.XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work"/*.err >&2 2>/dev/null || true; exit 1; }

unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The private "system bus" that stands in for the machine's.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/system.address" 4>"$work/system.pid"
pids+=("$(cat "$work/system.pid")")
export DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system.address")

"$bin/x10sim" --interface cm11a --clock 15:15:00 --link "$work/com1" </dev/null >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
for _ in $(seq 100); do [[ -e $work/com1 ]] && break; sleep 0.05; done

mkdir -p "$work/prog"
cp "$bin/domira" "$work/prog/"
printf '[Domira]\nInterface=CM11A\nDisplayClock=False\nInterval=300\n[Ports]\nCOM1=%s\n' "$work/com1" \
    >"$work/prog/Domira.INI"
"$work/prog/domira" 2>"$work/domira.err" &
pids+=($!)
gdbus wait --session --timeout 20 org.domira.Domira || fail "Domira did not start"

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
out=$("$bin/domira-ctl" send SYNCPC --timeout 60) || fail "SYNCPC failed: $out"
[[ $out == "Domira ~ Synchronize PC Clock to Interface Clock;OK" ]] || fail "SYNCPC printed '$out'"
IFS= read -r -t 20 -u 6 call || fail "the time service was not called"
read -r _ usec relative interactive <<<"$call"
[[ $relative == False && $interactive == True ]] || fail "SetTime called as '$call'"
[[ $(date -d "@$((usec / 1000000))" +%H:%M) == 15:15 ]] || fail "the PC was set to $(date -d "@$((usec / 1000000))")"
[[ $(date -d "@$((usec / 1000000))" +%F) == $(date +%F) ]] || fail "the date changed: $call"
kill "$standin_pid"; exec 6<&-

# Refused: the outcome carries the error number, nothing else happens.
standin refuse
out=$("$bin/domira-ctl" send SYNCPC --timeout 60) && fail "a refused SYNCPC exited 0: $out"
[[ $out == "Domira ~ Synchronize PC Clock to Interface Clock;Error  70" ]] || fail "refused SYNCPC printed '$out'"
echo "PASS"
