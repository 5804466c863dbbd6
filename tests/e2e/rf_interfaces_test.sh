#!/usr/bin/env bash
# End to end: the USB interfaces on x10sim's simulated USB socket and the RF receiver on its
# own pseudo-terminal beside a CM11A. Run under dbus-run-session.
#
# Usage: rf_interfaces_test.sh BIN_DIR cm15a|cm19a|w800rf32|sensors|w800lost|readme|kinds
#   sensors: motion, door and security remote heard by a CM15A, on a broker of its own
#   w800lost: an independent W800RF32A emulator on a pseudo-terminal, unplugged, flooded
#   readme: the README's USB example as it stands, a door sensor heard
#   kinds: a two-way lamp module on x10sim, its level as Domira tracks it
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
    # Pulled and plugged in again while nothing was under way: noticed at once (the port
    # problem refuses the command meanwhile), and the next command after the replug just works.
    echo "unplug" >&6
    expect_sim usb "unplugged"
    refused() { [[ $("$ctl" send A,1,OFF --timeout 10 2>&1) == "~A~1~OFF;aborted-CommPort Problem" ]]; }
    eventually refused || fail "a pulled adapter was not the port problem"
    grep -q "Domira ~ ERROR: The CM15A could not be opened: the USB interface went away" \
        "$work/domira.err" || fail "the pulled adapter was not reported"
    echo "replug" >&6
    eventually ok_after_replug || fail "no command works after an idle replug"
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
sensors)
    broker_bin=$(command -v mosquitto || echo /usr/sbin/mosquitto)
    [[ -x $broker_bin ]] || fail "mosquitto is not installed (scripts/setup-deps --test)"
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" >"$work/broker.conf"
    "$broker_bin" -c "$work/broker.conf" >>"$work/broker.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m x 2>/dev/null && break
        sleep 0.05
    done
    retained() { mosquitto_sub -h 127.0.0.1 -p "$port" -t "$1" -C 1 -W 2 2>/dev/null || true; }
    retained_matches() { [[ $(retained "$1") == $2 ]]; }
    expect_retained() {
        eventually retained_matches "$1" "$2" || fail "$1 is '$(retained "$1")', expected '$2'"
    }
    domira_options=(--log-stdout)
    start_usb_sim cm15a
    mosquitto_sub -h 127.0.0.1 -p "$port" -v -t 'domira/rf/#' -t 'domira/x10/#' >"$work/sub.out" 2>&1 &
    pids+=($!)
    start_domira $'Interface=CM15A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nDisplayClock=False' \
        "$(printf 'USB=sim:%s\n[Modules]\nS3F=door,Back door\nS1A=motion,Hall motion,3\nSE2=securityremote,Key fob\nB5=remote,Door button\n[MQTT]\nHost=127.0.0.1\nPort=%s\n' "$work/usb" "$port")"
    expect_retained homeassistant/binary_sensor/domira_domira_s1a/config '*"device_class":"motion"*'
    expect_retained homeassistant/binary_sensor/domira_domira_s3f/config '*"name":"Back door"*'
    expect_retained homeassistant/binary_sensor/domira_domira_s3f_battery/config '*"device_class":"battery"*'
    expect_retained homeassistant/device_automation/domira_domira_se2_panic/config '*"topic":"domira/rf/SE2/event"*'
    # Heard only once Domira has the device open.
    expect_sim usb "clock set "
    # A motion sensor trips: on in the hub, then off by itself after its quiet time (3 s).
    echo "motion S1A" >&6
    expect_retained domira/rf/S1A/state ON
    expect_retained domira/rf/S1A/state OFF
    grep -q "domira/rf/S1A/state ON" "$work/sub.out" || fail "the hub never saw the motion"
    # The door's id opens and closes Back door.
    echo "door S3F open" >&6
    expect_state S3F "S3F open - heard Back door"
    expect_retained domira/rf/S3F/state ON
    echo "door S3F close" >&6
    expect_state S3F "S3F closed - heard Back door"
    expect_retained domira/rf/S3F/state OFF
    # A low battery is told once, however often the sensor says it.
    for _ in 1 2 3; do echo "lowbattery S3F door" >&6; done
    expect_retained domira/rf/S3F/battery ON
    low_told() { grep -q "S3F Back door: low battery" "$work/domira.out"; }
    eventually low_told || fail "the low battery was not told"
    sleep 0.5
    (($(grep -c "S3F Back door: low battery" "$work/domira.out") == 1)) ||
        fail "the low battery was told more than once"
    # The key fob's panic button is an event for the hub.
    echo "keyfob SE2 panic" >&6
    eventually grep -q "domira/rf/SE2/event panic" "$work/sub.out" || fail "no panic event"
    # A hand-held remote's button, not relayed to the power line: only an event.
    echo "remote B5 ON" >&6
    eventually grep -qE "^domira/x10/B/5/event .*ON" "$work/sub.out" || fail "no remote event"
    ;;
w800lost)
    start_sim
    mkfifo "$work/emu.in"
    python3 "$(dirname "$0")/w800_emulator.py" "$work/rf" <"$work/emu.in" >"$work/emu.out" \
        2>"$work/emu.err" &
    pids+=($!)
    exec 7>"$work/emu.in"
    eventually grep -q ready "$work/emu.out" || fail "the emulator did not start"
    # emu COMMAND: told to the emulator, back once it is done.
    emu() {
        local before
        before=$(grep -c '^ok' "$work/emu.out" || true)
        echo "$*" >&7
        done_now() { (($(grep -c '^ok' "$work/emu.out" || true) > before)); }
        eventually done_now || fail "the emulator did not do '$*'"
    }
    domira_options=(--log-stdout)
    start_domira $'Interface=CM11A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nDisplayClock=False' \
        "$(printf '[RF]\nReceiver=W800RF32A\nPort=%s\n[Modules]\nC3=remote,Hall remote\n' "$work/rf")"
    said() { grep -qF -- "$1" "$work/domira.out"; }
    eventually said "RF receiver W800RF32A on $work/rf" || fail "the receiver did not answer"
    # The bytes as a real receiver sends them.
    emu send 40 BF 08 F7
    expect_status "RF~C~3~ON~"
    emu send 34 CB 58 A7
    expect_status "RF~P~16~ON~"
    # Pulled: a port problem; back at the same name: heard again, no restart.
    emu unplug
    eventually said "RF receiver W800RF32A on $work/rf lost" || fail "the pulled receiver went unnoticed"
    emu replug
    eventually said "RF receiver W800RF32A on $work/rf is back" || fail "the receiver never came back"
    emu send 60 9F 20 DF
    expect_status "RF~A~1~OFF~"
    # Five seconds of frames a byte at a time (a transmitter stuck beside it), then C3 ON.
    frames=$(for _ in $(seq 250); do printf '60 9F 00 FF '; done)
    emu trickle 5 $frames
    expect_status "RF~A~1~ON~"
    sleep 1.2
    emu send 40 BF 08 F7
    expect_status "RF~C~3~ON~"
    # 20,000 random bytes, a pause, then C3 ON.
    emu send 60 9F 20 DF
    expect_status "RF~A~1~OFF~"
    emu noise 20000
    sleep 1.2
    emu send 40 BF 08 F7
    expect_status "RF~C~3~ON~"
    said "bytes dropped" || fail "the dropped bytes were not counted"
    kill -0 "$domira_pid" || fail "Domira ended"
    # Lost once, by the unplug: neither the trickle nor the noise cost it the port.
    lost=$(grep -c "on $work/rf lost" "$work/domira.out" || true)
    ((lost == 1)) || fail "the receiver was lost $lost times: $(grep lost "$work/domira.out")"
    ;;
readme)
    start_usb_sim cm15a
    # The README's example, with the simulated device in [Ports].
    mkdir -p "$work/prog"
    cp "$BIN/domira" "$work/prog/"
    printf '[Domira]\nInterface=CM15A\n[Ports]\nUSB=sim:%s\nUSBTrace=%s\n[RF]\nRelay=A\nReceiver=W800RF32A\nPort=/dev/ttyUSB1\n[Modules]\nS3F=door,Back door\nS1A=motion,Hall motion,90\n' \
        "$work/usb" "$work/usb.log" >"$work/prog/Domira.INI"
    run_domira
    expect_sim usb "clock set "
    echo "door S3F open" >&6
    expect_state S3F "S3F open - heard Back door"
    ;;
kinds)
    start_sim --kind A1=lamp2way
    start_domira $'Interface=CM11A\nMonopolizeCommPort=True\nDisplayClock=False' \
        $'[Modules]\nA1=lamp2way,Hall lamp'
    for step in "send A,1,ON --timeout 20" "dim A1 5" "send A,1,OFF --timeout 20" \
        "send A,1,ON --timeout 20"; do
        # shellcheck disable=SC2086
        "$ctl" $step >/dev/null || fail "$step failed"
    done
    sim_level=$(grep -o 'module A1 [A-Z]* *[0-9]* *level [0-9]*' "$work/sim.out" | tail -1 | awk '{ print $NF }')
    domira_level=$("$ctl" state A1 | awk '{ print $3 }')
    # Back at its dimmed level on both sides: 17 of 22 steps is 77 %.
    [[ $sim_level == 17 ]] || fail "x10sim's A1 is at level $sim_level: $(grep 'module A1' "$work/sim.out")"
    ((domira_level >= 75 && domira_level <= 79)) || fail "Domira's A1: $("$ctl" state A1)"
    ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "PASS"
