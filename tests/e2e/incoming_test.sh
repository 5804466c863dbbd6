#!/usr/bin/env bash
# End to end: traffic that a simulated CM11A hears on the power line reaches Domira as polls and
# uploads, and appears decoded in the status label. Run under dbus-run-session.
#
# Usage: incoming_test.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/domira-incoming.XXXXXX")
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

mkfifo "$work/sim.in"
"$bin/x10sim" --interface cm11a --link "$work/com1" <"$work/sim.in" >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
exec 5>"$work/sim.in"
for _ in $(seq 100); do [[ -e $work/com1 ]] && break; sleep 0.05; done

mkdir -p "$work/prog"
cp "$bin/domira" "$work/prog/"
cat >"$work/prog/Domira.INI" <<INI
[Domira]
Interface=CM11A
MonopolizeCommPort=True
LogIncomingTransmissions=True
LogOutgoingTransmissions=True
DisplayClock=False
Interval=300
[Ports]
COM1=$work/com1
INI
"$work/prog/domira" 2>"$work/domira.err" &
pids+=($!)
gdbus wait --session --timeout 20 org.domira.Domira || fail "Domira did not start"

mkfifo "$work/labels"
"$bin/domira-ctl" watch >"$work/labels" 2>"$work/watch.err" &
pids+=($!)
exec 4<"$work/labels"
# The first command opens the port, which then stays open for the polls.
"$bin/domira-ctl" send A,1,ON --timeout 30 >/dev/null || fail "A,1,ON failed"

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
