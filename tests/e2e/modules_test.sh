#!/usr/bin/env bash
# End to end: the module state table follows what Domira sends and what a simulated CM11A hears,
# is on the bus and in domira-ctl, and comes back after a restart. Run under dbus-run-session.
#
# Usage: modules_test.sh BIN_DIR
BIN=$1
source "$(dirname "$0")/lib.sh"
ctl=$BIN/domira-ctl

start_sim
start_domira $'Interface=CM11A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nDisplayClock=False' \
    $'[Modules]\nA1=light,Hall lamp\nA2=appliance,Kettle\nA3=dimmer,Nothing we know\nQ9=light,Nowhere'

state_is() { [[ $("$ctl" state "$1" 2>&1) == "$2" ]]; }
# expect_state ADDRESS LINE: domira-ctl state ADDRESS prints LINE within a few seconds.
expect_state() {
    eventually state_is "$1" "$2" || fail "state $1: '$("$ctl" state "$1" 2>&1)', expected '$2'"
}

mkfifo "$work/traffic"
"$ctl" watch --traffic >"$work/traffic" 2>"$work/watch.err" &
pids+=($!)
exec 4<"$work/traffic"
expect_traffic() {
    local line deadline=$((SECONDS + 20))
    while ((SECONDS < deadline)) && IFS= read -r -t $((deadline - SECONDS)) -u 4 line; do
        [[ $line == *"$1"* ]] && return 0
    done
    fail "no Traffic signal showed '$1'"
}

expect_state A1 "A1 unknown - - Hall lamp"
"$ctl" send A,1,ON --timeout 30 >/dev/null || fail "A,1,ON failed"
expect_state A1 "A1 on 100 sent Hall lamp"
expect_traffic "~A~1~ON;OK"

# A dim heard on the power line: 105 of 210 is 11 of 22 steps, half the level.
echo "heard A1 A:DIM:105" >&5
expect_state A1 "A1 on 50 heard Hall lamp"
expect_traffic "A~1~A~DIM~ 11~"
echo "heard A2 A:ON" >&5
expect_state A2 "A2 on 100 heard Kettle"
echo "heard A2 A:OFF" >&5
expect_state A2 "A2 off 0 heard Kettle"

# The bad lines of [Modules] were left out, one log line each; the good ones are there.
modules=$(gdbus call --session --dest org.domira.Domira --object-path /Domira \
    --method org.domira.Domira.Modules)
# "light", the word of before, is a lamp.
[[ $modules == *"'A1', 'Hall lamp', 'lamp', 'on', 50"* ]] || fail "Modules(): $modules"
[[ $modules != *"Nothing we know"* && $modules != *Nowhere* ]] || fail "bad lines kept: $modules"

# A restart brings the table back, with source restored.
kill -TERM "$domira_pid"
wait "$domira_pid" || fail "Domira ended with $?"
[[ -s $work/prog/Domira.state ]] || fail "no state file was written"
run_domira
expect_state A1 "A1 on 50 restored Hall lamp"
expect_state A2 "A2 off 0 restored Kettle"

# The verbs a script types: a never-heard address is unknown, not an error; names in any case.
[[ $("$ctl" state A9) == "A9 unknown - -" ]] || fail "state A9: $("$ctl" state A9 2>&1)"
"$ctl" state Q9 2>/dev/null && fail "state Q9 succeeded"
"$ctl" off "hall LAMP" >/dev/null || fail "off by name failed"
expect_state A1 "A1 off 0 sent Hall lamp"
"$ctl" level "HALL lamp" 40 >/dev/null || fail "level by name failed"
line=$("$ctl" state A1)
level=$(awk '{ print $3 }' <<<"$line")
((level >= 36 && level <= 44)) || fail "level 40 from off gave: $line"
refusal=$("$ctl" on Hal 2>&1) && fail "on Hal succeeded"
[[ $refusal == *'no module is named "Hal"'*'"Hall lamp"'* ]] || fail "on Hal: $refusal"
"$ctl" forget A1 || fail "forget A1 failed"
expect_state A1 "A1 unknown - - Hall lamp"
"$ctl" forget || fail "forget failed"
expect_state A2 "A2 unknown - - Kettle"
"$ctl" forget Q9 2>/dev/null && fail "forget Q9 succeeded"

# level counts from the tracked level: from full to half, then down to 30 %.
[[ $("$ctl" state "hall lamp") == "A1 unknown - - Hall lamp" ]] || fail "state by name: $("$ctl" state "hall lamp" 2>&1)"
"$ctl" on A1 >/dev/null || fail "on A1 failed"
"$ctl" level A1 50 >/dev/null || fail "level A1 50 failed"
"$ctl" level A1 30 >/dev/null || fail "level A1 30 failed"
line=$("$ctl" state A1)
level=$(awk '{ print $3 }' <<<"$line")
((level >= 26 && level <= 34)) || fail "level 30 after 50 gave: $line"
refusal=$("$ctl" level Kettle 50 2>&1) && fail "level on an appliance succeeded"
[[ $refusal == *"cannot dim"* ]] || fail "level Kettle 50: $refusal"

# The model on the bus, which domira-ctl's level reads to count as the interface does.
model() {
    gdbus call --session --dest org.domira.Domira --object-path /Domira \
        --method org.freedesktop.DBus.Properties.Get org.domira.Domira InterfaceModel
}
[[ $(model) == "(<'CM11A'>,)" ]] || fail "InterfaceModel: $(model)"
"$ctl" execute INTERFACE=CP290 || fail "INTERFACE=CP290 refused"
model_is() { [[ $(model) == "(<'$1'>,)" ]]; }
eventually model_is CP290 || fail "InterfaceModel after INTERFACE=CP290: $(model)"

# Two modules of one name: one warning at start naming both, and the name is refused.
kill -TERM "$domira_pid"
wait "$domira_pid" || fail "Domira ended with $?"
sed -i 's/^A2=.*/&\nB1=lamp,hall lamp/' "$work/prog/Domira.INI"
domira_options=(--log-stdout)
run_domira
said() { grep -q 'A1 and B1 are both named "Hall lamp"' "$work/domira.out"; }
eventually said || fail "no warning of the name given twice: $(cat "$work/domira.out")"
refusal=$("$ctl" on "Hall lamp" 2>&1) && fail "on a shared name succeeded"
[[ $refusal == *"A1 and B1"* ]] || fail "on \"Hall lamp\": $refusal"
echo "PASS"
