#!/usr/bin/env bash
# End to end on a virtual X display: a port that cannot be opened raises its box on the desktop.
# The command behind the box gets its outcome and its reason at once while the box stays up, and
# a command queued behind the box is told, once, that the queue is held. Run under xvfb-run and
# dbus-run-session.
#
# Usage: desktop_box_test.sh BIN_DIR
BIN=$1
[[ -n ${DISPLAY:-} ]] || { echo "SKIP: no display"; exit 77; }
display=$DISPLAY
source "$(dirname "$0")/lib.sh"
export DISPLAY=$display QT_QPA_PLATFORM=xcb
ctl=$BIN/domira-ctl

# No simulator: COM1's device does not exist.
start_domira $'Interface=CM11A\nDisplayClock=False'

status=0
out=$(timeout 20 "$ctl" send A,1,ON 2>"$work/first.why") || status=$?
((status == 1)) || fail "the first command ended with status $status: $out"
[[ $out == "~A~1~ON;aborted-CommPort Problem" ]] || fail "the first command printed '$out'"
[[ $(cat "$work/first.why") == "domira-ctl: CommPort could not be opened: no serial device $work/com1"* ]] ||
    fail "the first command's reason: $(cat "$work/first.why")"

held() {
    gdbus call --session --dest org.domira.Domira --object-path /Domira \
        --method org.freedesktop.DBus.Properties.Get org.domira.Domira Held
}
box_up() { [[ $(held) == "(<'paused: a message box is open on the desktop'>,)" ]]; }
eventually box_up || fail "Held while the box is up: $(held)"

# The box waits for a click that never comes: the next command waits, and says why.
status=0
out=$(timeout 20 "$ctl" send A,2,ON --timeout 3 2>"$work/second.why") || status=$?
((status == 2)) || fail "the command behind the box ended with status $status: $out"
(($(grep -c "^domira-ctl: paused: a message box is open on the desktop$" "$work/second.why") == 1)) ||
    fail "the command behind the box was told: $(cat "$work/second.why")"
echo "PASS"
