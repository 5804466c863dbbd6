#!/usr/bin/env bash
# End to end: [Schedule] stored in the simulated CM11A with domira-ctl schedule upload; the
# simulator's own reading of its EEPROM holds the porch's timers, domira-ctl schedule marks the
# stored entries, and when the simulator's clock reaches a stored time it runs the macro, reports
# it, and Domira logs it by the entry's name and updates the module's state.
# Run under dbus-run-session.
#
# Usage: stored_schedule_test.sh BIN_DIR
BIN=$1
source "$(dirname "$0")/lib.sh"
ctl=$BIN/domira-ctl
export TZ=UTC0

start_sim
domira_options=(--headless --log-stdout)
start_domira $'Interface=CM11A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nLogOutgoingTransmissions=True\nDisplayClock=False' \
    "[Schedule]
Porch on=daily 18:30 A,3,ON
Porch off=Mon-Fri 23:15 A,3,OFF
Clock=daily 03:00 SYNC"

out=$("$ctl" schedule upload) || fail "schedule upload: $out"
[[ $out == "Upload Schedule: 2 entries stored, 33 of 1024 bytes (3 %);OK" ]] ||
    fail "schedule upload: '$out'"
grep -q 'Schedule entry "Clock" not stored in the interface' "$work/domira.out" ||
    fail "the directive entry is not named"
(($(grep -c '^eeprom block' "$work/sim.out") == 3)) || fail "blocks: $(cat "$work/sim.out")"

echo eeprom >&5
days="Sun,Mon,Tue,Wed,Thu,Fri,Sat days 0..36[45]"
eventually grep -qE "^timer $days start 18:30 macro 0x0017 A3 ON$" "$work/sim.out" ||
    fail "no 18:30 timer in the EEPROM: $(cat "$work/sim.out")"
grep -qE "^timer Mon,Tue,Wed,Thu,Fri days 0..36[45] start 23:15 macro 0x001C A3 OFF$" \
    "$work/sim.out" || fail "no 23:15 timer in the EEPROM"

list=$("$ctl" schedule) || fail "schedule failed"
[[ $(grep '^Porch on' <<<"$list") == *$'\tinterface' ]] || fail "Porch on not marked: $list"
[[ $(grep '^Clock' <<<"$list") != *$'\tinterface' ]] || fail "Clock marked: $list"

# The interface's clock two seconds before the porch's time: it runs the macro by itself.
echo "setclock 18:29:58" >&5
eventually grep -q '^macro 23 sends A3 ON$' "$work/sim.out" || fail "the timer did not run"
ran() { grep -q 'Stored schedule ran Porch on' "$work/domira.out"; }
eventually ran || fail "Domira did not log the stored run: $(cat "$work/domira.out")"
eventually bash -c "[[ \$('$ctl' state A3) == 'A3 on '* ]]" || fail "A3: $("$ctl" state A3)"
grep -q '^rx 04 62' "$work/sim.out" && fail "the PC sent A3 as well"
grep -q '^Domira.stored 1$' "$work/prog/Domira.stored" || fail "no record of the upload"
echo "PASS"
