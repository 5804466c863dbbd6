#!/usr/bin/env bash
# End to end: the USB interfaces on x10sim's simulated USB socket and the RF receiver on its
# own pseudo-terminal beside a CM11A. Run under dbus-run-session.
#
# Usage: rf_interfaces_test.sh BIN_DIR cm15a|cm19a|w800rf32
BIN=$1
scenario=$2
source "$(dirname "$0")/lib.sh"
ctl=$BIN/domira-ctl

# start_usb_sim MODEL [OPTIONS...]: the USB model on $work/usb; its commands go to fd 6.
start_usb_sim() {
    mkfifo "$work/usb.in"
    "$BIN/x10sim" --interface "$1" --link "$work/usb" "${@:2}" <"$work/usb.in" \
        >"$work/usb.out" 2>"$work/usb.err" &
    pids+=($!)
    exec 6>"$work/usb.in"
    for _ in $(seq 100); do [[ -S $work/usb ]] && return; sleep 0.05; done
    fail "x10sim did not make its socket"
}
state_is() { [[ $("$ctl" state "$1" 2>&1) == "$2" ]]; }
expect_state() {
    eventually state_is "$1" "$2" || fail "state $1: '$("$ctl" state "$1" 2>&1)', expected '$2'"
}
status_is() { [[ $("$ctl" status 2>&1) == "$1" ]]; }
expect_status() { eventually status_is "$1" || fail "status '$("$ctl" status 2>&1)', expected '$1'"; }
sim_said() { grep -qF -- "$2" "$work/$1.out"; }
expect_sim() { eventually sim_said "$1" "$2" || fail "x10sim ($1) never said '$2'"; }

usb_settings() {
    # start_domira's [Ports] goes on with these.
    printf 'USB=sim:%s\nUSBTrace=%s\n[RF]\nRelay=A\n[Modules]\nA1=light,Hall lamp\n' \
        "$work/usb" "$work/usb.trace"
}

case $scenario in
cm15a)
    start_sim
    start_usb_sim cm15a --relay A
    start_domira $'Interface=CM11A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nDisplayClock=False' \
        "$(usb_settings)"
    "$ctl" execute INTERFACE=CM15A || fail "INTERFACE=CM15A refused"
    out=$("$ctl" send A,1,ON --timeout 20) || fail "A,1,ON failed: $out"
    [[ $out == "~A~1~ON;OK" ]] || fail "A,1,ON gave '$out'"
    expect_state A1 "A1 on 100 sent Hall lamp"
    expect_sim usb "module A1 ON level 22"
    # Plugged in, it asked for its clock, and got it.
    expect_sim usb "clock set "
    # A remote's A1 OFF, relayed to the power line for house A: the module is off, heard.
    echo "remote A1 OFF" >&6
    expect_state A1 "A1 off 0 heard Hall lamp"
    expect_status "RF~A~1~OFF~"
    # Pulled in the middle of a command: the command fails at once, the next one after the
    # replug works.
    echo "silent on" >&6
    "$ctl" send A,2,ON --timeout 30 >"$work/pulled.out" 2>&1 &
    pulled=$!
    expect_sim usb "note silent, no answer"
    echo "unplug" >&6
    wait "$pulled" && fail "the command on a pulled adapter succeeded"
    grep -q "~A~2~ON;Error" "$work/pulled.out" || fail "pulled: $(cat "$work/pulled.out")"
    echo "silent off" >&6
    echo "replug" >&6
    expect_sim usb "plugged in"
    ok_after_replug() { [[ $("$ctl" send A,1,ON --timeout 10 2>&1) == "~A~1~ON;OK" ]]; }
    eventually ok_after_replug || fail "no command works after the replug"
    grep -q "out 04 66" "$work/usb.trace" || fail "the trace holds no transfer"
    grep -q "unplugged" "$work/usb.trace" || fail "the trace holds no unplug"
    ;;
cm19a)
    start_sim
    start_usb_sim cm19a
    start_domira $'Interface=CM19A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nDisplayClock=False' \
        "$(usb_settings)"
    out=$("$ctl" send A,1,ON --timeout 20) || fail "A,1,ON failed: $out"
    expect_sim usb "rf sent RF~A~1~ON~"
    # House-wide functions have no RF form.
    "$ctl" send A,1,ALL\ UNITS\ OFF --timeout 20 >/dev/null 2>&1 && fail "ALL UNITS OFF over RF"
    echo "keyfob S3F panic" >&6
    expect_status "RF~S3F~PANIC~"
    ;;
w800rf32)
    start_sim
    mkfifo "$work/rf.in"
    "$BIN/x10sim" --interface w800rf32 --link "$work/rf" <"$work/rf.in" >"$work/rf.out" \
        2>"$work/rf.err" &
    pids+=($!)
    exec 6>"$work/rf.in"
    for _ in $(seq 100); do [[ -e $work/rf ]] && break; sleep 0.05; done
    start_domira $'Interface=CM11A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nDisplayClock=False' \
        "$(printf '[RF]\nReceiver=W800RF32A\nPort=%s\n[Modules]\nA1=light,Hall lamp\n' "$work/rf")"
    expect_sim rf "tx 29"
    echo "remote B2 ON" >&6
    expect_status "RF~B~2~ON~"
    # The CM11A still does its work beside it.
    out=$("$ctl" send A,1,ON --timeout 20) || fail "A,1,ON failed: $out"
    expect_state A1 "A1 on 100 sent Hall lamp"
    echo "door S3F open" >&6
    expect_status "RF~S3F~ALERT~"
    ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "PASS"
