#!/usr/bin/env bash
# End to end: the interface models added by their traits row, each against its x10sim model,
# and an Interface word no model has. Run under dbus-run-session.
#
# Usage: interface_models_test.sh BIN_DIR cm17a|mr26a|unknown-word
BIN=$1
scenario=$2
source "$(dirname "$0")/lib.sh"
ctl=$BIN/domira-ctl

state_is() { [[ $("$ctl" state "$1" 2>&1) == "$2" ]]; }
expect_state() {
    eventually state_is "$1" "$2" || fail "state $1: '$("$ctl" state "$1" 2>&1)', expected '$2'"
}
sim_said() { grep -qF -- "$2" "$work/$1.out"; }
expect_sim() { eventually sim_said "$1" "$2" || fail "x10sim ($1) never said '$2'"; }

case $scenario in
cm17a)
    # The CM17A on COM2's modem lines: x10sim decodes the lines alone, by their rule.
    mkfifo "$work/lines.in"
    "$BIN/x10sim" --interface cm17a --link "$work/cm17a" <"$work/lines.in" >"$work/lines.out" \
        2>"$work/lines.err" &
    pids+=($!)
    exec 6>"$work/lines.in"
    for _ in $(seq 100); do [[ -S $work/cm17a ]] && break; sleep 0.05; done
    # Kept open from the start: the reset comes at that open, before any command.
    start_domira $'Interface=CM17A\nCommPort=2\nMonopolizeCommPort=True\nDisplayClock=False' \
        "$(printf 'COM2=lines:%s\n[Modules]\nC3=light,Porch\n' "$work/cm17a")"
    out=$("$ctl" send A,1,ON --timeout 20) || fail "A,1,ON failed: $out"
    [[ $out == "~A~1~ON;OK" ]] || fail "A,1,ON gave '$out'"
    expect_sim lines "rx D5 AA 60 00 AD"
    expect_sim lines "rf sent RF~A~1~ON~"
    # One command, five bursts of the same frame.
    (($(grep -c "rx D5 AA 60 00 AD" "$work/lines.out") == 5)) ||
        fail "A1 ON: $(grep -c "rx D5 AA 60 00 AD" "$work/lines.out") frames"
    grep -q "^note" "$work/lines.out" && fail "the lines broke their rule: $(grep note "$work/lines.out")"
    out=$("$ctl" send C,3,OFF --timeout 20) || fail "C,3,OFF failed: $out"
    [[ $out == "~C~3~OFF;OK" ]] || fail "C,3,OFF gave '$out'"
    expect_sim lines "rx D5 AA 40 28 AD"
    expect_sim lines "rf sent RF~C~3~OFF~"
    expect_state C3 "C3 off 0 sent Porch"
    # What RF cannot say is refused, and nothing goes on the lines.
    before=$(grep -c "^rx" "$work/lines.out")
    "$ctl" send A,1,ALL\ UNITS\ OFF --timeout 20 >/dev/null 2>&1 && fail "ALL UNITS OFF over RF"
    (($(grep -c "^rx" "$work/lines.out") == before)) || fail "ALL UNITS OFF put frames out"
    ;;
mr26a)
    # The MR26A beside the interface, on a pseudo-terminal of its own.
    mkfifo "$work/rf.in"
    "$BIN/x10sim" --interface mr26a --link "$work/rf" <"$work/rf.in" >"$work/rf.out" \
        2>"$work/rf.err" &
    pids+=($!)
    exec 6>"$work/rf.in"
    for _ in $(seq 100); do [[ -e $work/rf ]] && break; sleep 0.05; done
    start_domira $'LogIncomingTransmissions=True\nDisplayClock=False' \
        "$(printf '[RF]\nReceiver=MR26A\nPort=%s\n' "$work/rf")"
    speed_is() { [[ $(stty -F "$work/rf" speed 2>&1) == 9600 ]]; }
    eventually speed_is || fail "the port runs at $(stty -F "$work/rf" speed 2>&1) baud"
    echo "remote C3 ON" >&6
    expect_sim rf "tx D5 AA 40 08 AD"
    status_is() { [[ $("$ctl" status 2>&1) == "$1" ]]; }
    eventually status_is "RF~C~3~ON~" || fail "status '$("$ctl" status 2>&1)', expected C3 ON"
    # A security device is nothing it hears.
    echo "door S3F open" >&6
    expect_sim rf "error the MR26A hears standard X10 RF commands only"
    ;;
unknown-word)
    start_domira $'Interface=CM11\nDisplayClock=False'
    eventually grep -q "Interface=CM11 names no interface Domira drives; using the CP290" \
        "$work/domira.err" || fail "the unknown word was not said"
    model=$(gdbus call --session --dest org.domira.Domira --object-path /Domira \
        --method org.freedesktop.DBus.Properties.Get org.domira.Domira InterfaceModel)
    [[ $model == *CP290* ]] || fail "runs as $model"
    kill -TERM "$domira_pid"
    wait "$domira_pid" || true
    grep -q "^Interface=CM11"$'\r'"\?$" "$work/prog/Domira.INI" ||
        fail "the word was lost: $(grep Interface "$work/prog/Domira.INI")"
    ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "PASS"
