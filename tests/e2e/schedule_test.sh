#!/usr/bin/env bash
# End to end: an entry of [Schedule] set a few seconds ahead reaches the simulated CM11A on time
# and its outcome is logged under its name; bad lines are named in the log and the good entry
# beside them runs; domira-ctl lists the entries and switches one off and on, across a restart.
# Run under dbus-run-session.
#
# Usage: schedule_test.sh BIN_DIR
BIN=$1
source "$(dirname "$0")/lib.sh"
ctl=$BIN/domira-ctl
export TZ=Europe/Amsterdam

start_sim
due=$(($(date +%s) + 12))
at=$(date -d "@$due" +%H:%M:%S)
domira_options=(--headless --log-stdout)
start_domira $'Interface=CM11A\nLogOutgoingTransmissions=True\nDisplayClock=False' \
    "[Schedule]
Porch test=daily $at A,3,ON
Broken=someday 25:99 A,1,ON
Dusk=daily dusk A,2,ON
Kettle=Mon-Fri 07:10 A,4,ON
Sunday=Sun 09:00 A,5,ON"

# The list: one entry a line, tab-separated, the bad ones left out.
list=$("$ctl" schedule) || fail "schedule failed"
today=$(date -d "@$due" +%Y-%m-%d)
expected="Porch test	$today $at	daily $at	A,3,ON"
[[ $(head -1 <<<"$list") == "$expected" ]] || fail "schedule: '$list', expected '$expected'"
(($(wc -l <<<"$list") == 3)) || fail "schedule lists bad lines: $list"
kettle=$(awk -F'\t' '$1 == "Kettle" { print $2 }' <<<"$list")
[[ $kettle == *" 07:10:00" ]] || fail "Kettle: $kettle"
(($(date -d "$kettle" +%u) <= 5)) || fail "Kettle runs on a week end: $kettle"
sunday=$(awk -F'\t' '$1 == "Sunday" { print $2 }' <<<"$list")
[[ $(date -d "$sunday" +%u) == 7 && $sunday == *" 09:00:00" ]] || fail "Sunday: $sunday"

grep -q 'Broken=someday 25:99 A,1,ON: unknown day "someday"' "$work/domira.out" ||
    fail "the bad day is not in the log"
grep -q 'Dusk=daily dusk A,2,ON: dusk needs \[Location\]' "$work/domira.out" ||
    fail "the sun time without [Location] is not in the log"

# At its time the command reaches the interface, and its outcome is logged under the name.
ran() { grep -q '\[Schedule Porch test\] ~A~3~ON;OK' "$work/domira.out"; }
eventually ran || fail "no outcome of Porch test in the log: $(cat "$work/domira.out")"
grep -q '^rx 04 62' "$work/sim.out" && grep -q '^rx 06 62' "$work/sim.out" ||
    fail "the simulator did not get A3 ON: $(cat "$work/sim.out")"
stamp=$(grep -m1 '\[Schedule Porch test\] ~A~3~ON;OK' "$work/domira.out" | awk '{ print $2 }')
late=$(($(date -d "$today $stamp" +%s) - due))
((late >= 0 && late <= 3)) || fail "Porch test ran $late s after its time"

# Switched off it shows no next run, and stays off across a restart; on again, it has one.
"$ctl" schedule off porch TEST || fail "schedule off failed"
[[ $("$ctl" schedule | head -1) == "Porch test	-	"* ]] || fail "off: $("$ctl" schedule)"
"$ctl" schedule off Nobody 2>/dev/null && fail "schedule off Nobody succeeded"
kill -TERM "$domira_pid"
wait "$domira_pid" || fail "Domira ended with $?"
grep -q '^schedule off Porch test$' "$work/prog/Domira.state" || fail "not kept in Domira.state"
grep -q "^Porch test=daily $at A,3,ON$" "$work/prog/Domira.INI" || fail "[Schedule] was rewritten"
run_domira
[[ $("$ctl" schedule | head -1) == "Porch test	-	"* ]] || fail "restart: $("$ctl" schedule)"
"$ctl" schedule on Porch test || fail "schedule on failed"
tomorrow=$(date -d "$today 12:00 +1 day" +%Y-%m-%d)
[[ $("$ctl" schedule | head -1) == "Porch test	$tomorrow $at	"* ]] ||
    fail "on again: $("$ctl" schedule)"
echo "schedule: ok"
