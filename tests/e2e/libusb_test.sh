#!/usr/bin/env bash
# End to end: the libusb back end (no USB=sim:) on CM15A and CM19A adapters that umockdev
# emulates (usb_emulation.py). Run under dbus-run-session.
#
# Usage: libusb_test.sh BIN_DIR USBFS_READY_SO SCENARIO [TEST]
#   cm15a    the first CM15A: a command's frames and answers, RF heard, pulled and plugged in again
#   cm19a    a CM19A with a kernel driver bound: detached, a command as its RF frame
#   choose   two CM15As: USB= a bus path, then a serial number, picks the one it names
#   faults   a device that answers nothing, answers before its OUT transfer is done, keeps a
#            cancelled transfer; a USBTrace file that cannot be opened
#   replay   a user's USBTrace file (TEST) played back by the device
#   device   the back end itself (the test program TEST) on one CM15A
BIN=$1
shim=$2
scenario=$3
source "$(dirname "$0")/lib.sh"
ctl=$BIN/domira-ctl
here=$(dirname "$0")

preload=$(find /usr/lib /lib -name 'libumockdev-preload.so*' 2>/dev/null | sort | head -1)
[[ -n $preload ]] || fail "umockdev is not installed (scripts/setup-deps --test)"
/usr/bin/python3 -c 'import gi; gi.require_version("UMockdev", "1.0")' 2>/dev/null ||
    fail "umockdev's introspection data is not installed (scripts/setup-deps --test)"

# start_emulation [--replay TRACE] DEVICE...: the emulated bus; its commands go to fd 6, its
# events to $work/usb.log.
start_emulation() {
    mkfifo "$work/usb.in"
    umockdev-wrapper /usr/bin/python3 "$here/usb_emulation.py" --dir "$work/usb.dir" \
        --control "$work/usb.in" --log "$work/usb.log" "$@" 2>"$work/usb.err" &
    pids+=($!)
    exec 6>"$work/usb.in"
    for _ in $(seq 200); do [[ -e $work/usb.dir ]] && break; sleep 0.05; done
    [[ -e $work/usb.dir ]] || fail "the emulation did not start: $(cat "$work/usb.err")"
    usb_env=(UMOCKDEV_DIR="$(cat "$work/usb.dir")" LD_PRELOAD="$shim:$preload")
}
# The program ends before the bus it is on.
stop_domira() {
    [[ -n ${domira_pid:-} ]] || return 0
    kill "$domira_pid" 2>/dev/null || true
    wait "$domira_pid" 2>/dev/null || true
}
trap 'stop_domira; cleanup' EXIT
# lib.sh's, with the program (only) on the emulated bus.
run_domira() {
    env "${usb_env[@]}" "$work/prog/domira" "${domira_options[@]}" >>"$work/domira.out" \
        2>>"$work/domira.err" &
    domira_pid=$!
    pids+=($domira_pid)
    gdbus wait --session --timeout 20 org.domira.Domira || fail "Domira did not start"
}
said() { grep -qF -- "$1" "$work/usb.log"; }
# tell COMMAND...: the emulation does COMMAND before this returns.
did_count() { grep -cxF -- "did $1" "$work/usb.log" || true; }
tell() {
    local before
    before=$(did_count "$*")
    echo "$*" >&6
    did_more() { (($(did_count "$1") > $2)); }
    eventually did_more "$*" "$before" || fail "the emulation did not do '$*'"
}
expect_said() { eventually said "$1" || fail "the emulation never said '$1'"; }
# The number of the emulation's first log line that holds TEXT (0: none).
line_of() { grep -nF -m1 -- "$1" "$work/usb.log" | cut -d: -f1 | grep . || echo 0; }
status_is() { [[ $("$ctl" status 2>&1) == "$1" ]]; }
expect_status() { eventually status_is "$1" || fail "status '$("$ctl" status 2>&1)', expected '$1'"; }
# send COMMAND EXPECTED: domira-ctl's outcome for COMMAND is EXPECTED (the reason a failure
# gives follows on standard error).
send() {
    local out
    out=$(timeout 60 "$ctl" send "$1" --timeout 40 2>"$work/send.err") || true
    [[ $out == "$2" ]] || fail "$1 ended as '$out' ($(cat "$work/send.err")), expected '$2'"
}
sends_ok() { [[ $(timeout 20 "$ctl" send "$1" --timeout 10 2>&1) == *";OK" ]]; }

settings() { # INTERFACE [PORTS...]: Domira's settings, [Ports] going on with PORTS
    printf 'Interface=%s\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nDisplayClock=False' "$1"
}
ports() { printf 'USBTrace=%s\n%s[Modules]\nA1=light,Hall lamp\n' "$work/usb.trace" "${1:-}"; }

case $scenario in
cm15a)
    start_emulation cm15a
    start_domira "$(settings CM15A)" "$(ports)"
    send A,1,ON "~A~1~ON;OK"
    # Address then function, each answered before the next went out.
    (($(line_of "1-1 tx 55") > $(line_of "rx 04 66") && $(line_of "rx 06 62") > $(line_of "1-1 tx 55"))) ||
        fail "frames: $(cat "$work/usb.log")"
    expect_said "1-1 function A ON"
    # It asked for its clock once it was open, and got it.
    expect_said "1-1 clock set"
    # A hand-held remote's A1 OFF, heard over RF.
    tell remote A1 OFF
    expect_status "RF~A~1~OFF~"
    # And A1 OFF on the power line: the module is off, heard.
    tell powerline A1 OFF
    state_is() { [[ $("$ctl" state A1 2>&1) == "$1" ]]; }
    eventually state_is "A1 off 0 heard Hall lamp" || fail "A1 is '$("$ctl" state A1 2>&1)'"
    # Pulled in the middle of an exchange, with a second command waiting behind it: both end
    # at once with the loss, neither is lost.
    tell silent on
    "$ctl" send A,2,ON --timeout 30 >"$work/first.out" 2>&1 &
    first=$!
    expect_said "note silent, no answer"
    "$ctl" send A,3,ON --timeout 30 >"$work/second.out" 2>&1 &
    second=$!
    tell unplug
    expect_said "1-1 unplugged"
    wait "$first" && fail "the command on a pulled adapter succeeded"
    wait "$second" && fail "the command waiting on a pulled adapter succeeded"
    grep -q "~A~2~ON;Error" "$work/first.out" || fail "pulled: $(cat "$work/first.out")"
    grep -qx "~A~3~ON;aborted-CommPort Problem" "$work/second.out" ||
        fail "waiting: $(cat "$work/second.out")"
    tell silent off
    # Plugged in again (a new address on the bus): opened again without a restart.
    tell replug
    expect_said "1-1 plugged in as 001/003"
    eventually sends_ok A,1,ON || fail "no command works after the replug"
    # Pulled while idle: the port problem as soon as the program knows (its trace says so), then
    # a replug just works.
    told=$(grep -c unplugged "$work/usb.trace" || true)
    tell unplug
    more_told() { (($(grep -c unplugged "$work/usb.trace") > told)); }
    eventually more_told || fail "the pulled adapter was not noticed"
    send A,1,OFF "~A~1~OFF;aborted-CommPort Problem"
    grep -q "Domira ~ ERROR: The CM15A could not be opened: the USB interface went away" \
        "$work/domira.err" || fail "the pulled adapter was not reported: $(cat "$work/domira.err")"
    tell replug
    eventually sends_ok A,1,OFF || fail "no command works after an idle replug"
    # Pulled, and only udev says so (its transfers have not ended): the port problem all the same.
    told=$(grep -c unplugged "$work/usb.trace" || true)
    tell unplug 1 quiet
    eventually more_told || fail "a pulled adapter that only udev told of was not noticed"
    send A,1,OFF "~A~1~OFF;aborted-CommPort Problem"
    tell replug
    eventually sends_ok A,1,ON || fail "no command works after the replug"
    grep -q "out 04 66" "$work/usb.trace" || fail "the trace holds no transfer"
    grep -q "in 55" "$work/usb.trace" || fail "the trace holds no answer"
    grep -q "unplugged" "$work/usb.trace" || fail "the trace holds no unplug"
    ;;
cm19a)
    start_emulation cm19a
    start_domira "$(settings CM19A)" "$(ports)"
    send B,2,ON "~B~2~ON;OK"
    expect_said "1-1 driver ati_remote detached"
    # B2 ON over RF: house B 0111, unit 2 0x10, each byte followed by its complement.
    expect_said "1-1 rx 20 70 8f 10 ef"
    expect_said "1-1 rf sent B2 ON"
    ;;
choose)
    # Without USB= the first; then USB= a bus path, then a serial number, each the one named.
    start_emulation cm15a:DM0001 cm15a:DM0002
    start_domira "$(settings CM15A)" "$(ports)"
    send A,1,ON "~A~1~ON;OK"
    expect_said "1-1 rx 06 62"
    said "1-2 rx" && fail "the first CM15A is not 1-1"
    for where in 1-2 DM0001; do
        stop_domira
        sed -i "/^USB=/d; s/^USBTrace=/USB=$where\nUSBTrace=/" "$work/prog/Domira.INI"
        run_domira
        before=$(grep -c "rx 06 63" "$work/usb.log" || true)
        send A,1,OFF "~A~1~OFF;OK"
        expect_said "rx 06 63"
        drove=$(grep "rx 06 63" "$work/usb.log" | tail -1 | cut -d' ' -f1)
        [[ $drove == "$([[ $where == 1-2 ]] && echo 1-2 || echo 1-1)" ]] ||
            fail "USB=$where drove $drove"
        (($(grep -c "rx 06 63" "$work/usb.log") == before + 1)) || fail "USB=$where drove both"
    done
    ;;
faults)
    # The USBTrace file's folder does not exist: told once, and the adapter works all the same.
    start_emulation cm15a
    start_domira "$(settings CM15A)" \
        "$(printf 'USBTrace=%s\n[Modules]\nA1=light,Hall lamp\n' "$work/none/usb.trace")"
    send A,1,ON "~A~1~ON;OK"
    # The answer is there before the OUT transfer that asked for it is done: it is handed on
    # after the send, and the exchange takes it.
    tell ackfirst on
    send A,1,OFF "~A~1~OFF;OK"
    send A,2,ON "~A~2~ON;OK"
    tell ackfirst off
    # A cancelled IN transfer that never comes back: the interface is opened again (another
    # interface and back) on a fresh transfer.
    tell nodiscard on
    "$ctl" execute INTERFACE=CM19A >/dev/null || fail "INTERFACE=CM19A refused"
    "$ctl" execute INTERFACE=CM15A >/dev/null || fail "INTERFACE=CM15A refused"
    expect_said "note cancel not given back"
    tell nodiscard off
    send A,3,ON "~A~3~ON;OK"
    # A device that takes a command and answers nothing, then one that takes nothing.
    tell silent on
    out=$(timeout 60 "$ctl" send A,1,ON --timeout 40 2>&1) && fail "a silent device's command: $out"
    tell silent off
    tell deaf on
    out=$(timeout 60 "$ctl" send A,1,ON --timeout 40 2>&1) && fail "a deaf device's command: $out"
    tell deaf off
    eventually sends_ok A,1,ON || fail "no command works once the device answers again"
    (($(grep -c "usb.trace" "$work/domira.err") == 1)) ||
        fail "the trace file's problem was not told once: $(cat "$work/domira.err")"
    ;;
device)
    start_emulation cm15a
    env "${usb_env[@]}" USB_EMULATION_CONTROL="$work/usb.in" USB_EMULATION_LOG="$work/usb.log" \
        QT_QPA_PLATFORM=offscreen "$4" || fail "$(cat "$work/usb.log")"
    ;;
replay)
    # A user's trace (TEST): the program's frames must be those in it, its answers come back
    # from the device, and each command has the outcome it had.
    trace=$4
    model=$(sed -n 's/^# model //p' "$trace")
    start_emulation --replay "$trace" "$model"
    start_domira "$(settings "${model^^}")" "$(ports)"
    # Each command is given where the user gave it, once what came before has been played.
    n=0
    while read -r _ _ command outcome; do
        n=$((n + 1))
        expect_said "1-1 replay ready for send $n"
        send "$command" "$outcome"
    done < <(grep '^# send ' "$trace")
    expect_said "1-1 replay done"
    said "replay expected" && fail "the program's frames differ: $(grep replay "$work/usb.log")"
    ;;
*) fail "unknown scenario $scenario" ;;
esac
! grep -E "^(error|.* error in the emulation)" "$work/usb.log" || fail "the emulation met an error"
echo "PASS"
