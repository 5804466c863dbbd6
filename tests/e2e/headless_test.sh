#!/usr/bin/env bash
# End to end without any display: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM, so Domira runs
# headless of its own accord. Run under dbus-run-session.
#
# Usage: headless_test.sh BIN_DIR SCENARIO
#   SCENARIO: serve (commands through the bus, the log on standard output, SIGTERM), badport
#   (a port that cannot be opened, then the adapter plugged in), offscreen (the same with
#   windows offscreen), notify (what systemd hears), journal (domirad's lines as the journal
#   gets them) or nobus (domirad without a bus: MQTT alone, or nothing to serve).
set -euo pipefail
BIN=$1
scenario=$2
ctl=$BIN/domira-ctl
source "$(dirname "$0")/lib.sh"
unset QT_QPA_PLATFORM

# expect_out TEXT: Domira's standard output (fd 6) gets a line that contains TEXT, kept in
# $last_line. Blocks in read; never polls.
expect_out() {
    local text=$1 line seen="" deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)) && IFS= read -r -t $((deadline - SECONDS)) -u 6 line; do
        [[ $line == *"$text"* ]] && { last_line=$line; return 0; }
        seen+="  $line"$'\n'
    done
    fail "standard output had no line with '$text'; passed over:"$'\n'"$seen"
}

# check_send STATUS OUTPUT CMD: domira-ctl send CMD exits with STATUS and prints OUTPUT.
check_send() {
    local output status=0
    output=$("$ctl" send "$3" --timeout 60 2>"$work/ctl.err") || status=$?
    [[ $status == "$1" && $output == "$2" ]] ||
        fail "send $3: exit $status, printed '$output'; expected $1, '$2'"
}

bus_call() {
    gdbus call --session --dest org.domira.Domira --object-path /Domira \
        --method "org.domira.Domira.$1" "$2"
}

# run_domira COM1_DEVICE: Domira ($program) in $work/prog, its standard output on fd 6.
program=domira
run_domira() {
    mkdir -p "$work/prog"
    cp "$BIN/$program" "$work/prog/"
    printf '[Domira]\nInterface=CM11A\nCommPort=1\nLogOutgoingTransmissions=True\n' >"$work/prog/Domira.INI"
    printf 'DisplayClock=False\nInterval=300\n[Ports]\nCOM1=%s\n' "$1" >>"$work/prog/Domira.INI"
    mkfifo "$work/domira.out"
    # Under systemd, $JOURNAL_STREAM names the stream standard output goes to.
    local journal=${journal_stream:+$(stat -c '%d:%i' "$work/domira.out")}
    JOURNAL_STREAM=$journal "$work/prog/$program" --log-stdout >"$work/domira.out" \
        2>"$work/domira.err" &
    domira_pid=$!
    pids+=("$domira_pid")
    exec 6<"$work/domira.out"
    gdbus wait --session --timeout 20 org.domira.Domira || fail "Domira did not claim its bus name"
}

scenario_serve() {
    start_sim
    run_domira "$work/com1"
    [[ $(bus_call Execute a,1,on) == "()" ]] || fail "Execute A,1,ON"
    expect_out "[DDE] ~A~1~ON;OK"
    [[ $last_line =~ ^[0-9]{2}/[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ \[DDE\]\ ~A~1~ON\;OK$ ]] ||
        fail "a log line on standard output reads '$last_line'"
    [[ $(bus_call Request lblDDEStatus) == "('~A~1~ON;OK',)" ]] || fail "Request lblDDEStatus"
    check_send 0 "~B~2~OFF;OK" b,2,off
    expect_out "[DDE] ~B~2~OFF;OK"
    grep -q "module A1 ON" "$work/sim.out" || fail "x10sim did not switch A1 on"
    grep -q "module B2 OFF" "$work/sim.out" || fail "x10sim did not switch B2 off"
    # No tray was looked for, no window made.
    ! grep -q "tray" "$work/domira.err" || fail "headless Domira looked for a tray"

    kill -TERM "$domira_pid"
    local status=0
    wait "$domira_pid" || status=$?
    ((status == 0)) || fail "Domira ended with $status on SIGTERM"
    grep -qx "MonopolizeCommPort=False" "$work/prog/Domira.INI" || fail "SIGTERM saved no settings"
    grep -qx "COM1=$work/com1" "$work/prog/Domira.INI" || fail "the saved settings lost [Ports]"
}

# No adapter: the failed open is one line on standard error, not a box that waits for ever, and
# the next command is refused at once. Once the adapter is there, COMMPORT=1 clears the problem.
scenario_badport() {
    run_domira "$work/com1"
    local output status=0
    output=$("$ctl" send a,1,on --timeout 60) || status=$?
    [[ $status == 1 && $output == "~A~1~ON;"* ]] || fail "the first command: $status '$output'"
    grep -q "^domira: Domira ~ ERROR: CommPort could not be opened: .*$work/com1" \
        "$work/domira.err" || fail "the failed open was not on standard error"
    check_send 1 "~A~2~ON;aborted-CommPort Problem" a,2,on
    expect_out "[DDE] ~A~2~ON;aborted-CommPort Problem"

    start_sim
    check_send 1 "~A~3~ON;aborted-CommPort Problem" a,3,on
    check_send 0 "COMMPORT=1;OK" commport=1
    check_send 0 "~A~4~ON;OK" a,4,on
    grep -q "module A4 ON" "$work/sim.out" || fail "x10sim did not switch A4 on"
    [[ $(grep -c "CommPort could not be opened" "$work/domira.err") == 1 ]] ||
        fail "the failed open was reported more than once"
}

# With windows, but offscreen: the box is a line all the same, and with windows only the Options
# page clears the port problem.
scenario_offscreen() {
    export QT_QPA_PLATFORM=offscreen
    run_domira "$work/com1"
    local output status=0
    output=$("$ctl" send a,1,on --timeout 60) || status=$?
    [[ $status == 1 && $output == "~A~1~ON;"* ]] || fail "the first command: $status '$output'"
    grep -q "^domira: Domira ~ ERROR: CommPort could not be opened: " "$work/domira.err" ||
        fail "the failed open was not on standard error"
    grep -q "no system tray found" "$work/domira.err" || fail "offscreen Domira ran headless"
    start_sim
    check_send 0 "COMMPORT=1;OK" commport=1
    check_send 1 "~A~2~ON;aborted-CommPort Problem" a,2,on
}

# listen_for_notes: a stand-in for systemd's notify socket at $work/notify; what the program
# tells it arrives on fd 7, one note a line.
listen_for_notes() {
    mkfifo "$work/notes"
    python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
print("listening", flush=True)
while True:
    print(s.recv(4096).decode(), flush=True)
' "$work/notify" >"$work/notes" &
    pids+=($!)
    exec 7<"$work/notes"
    local note
    IFS= read -r -t 20 -u 7 note && [[ $note == listening ]] || fail "no notify socket"
}

# As a notify service: ready once the bus name is there, stopping at the end.
scenario_notify() {
    listen_for_notes
    local note
    NOTIFY_SOCKET=$work/notify run_domira "$work/none"
    IFS= read -r -t 20 -u 7 note || fail "Domira told systemd nothing"
    [[ $note == READY=1 ]] || fail "the first note was '$note'"
    [[ $(bus_call Request lblDDEStatus) == "('"* ]] || fail "ready, but the bus name answers not"
    kill -TERM "$domira_pid"
    IFS= read -r -t 20 -u 7 note || fail "Domira did not say it stops"
    [[ $note == STOPPING=1 ]] || fail "the note at the end was '$note'"
    wait "$domira_pid" || fail "Domira ended with $?"
}

# The journal stamps each line itself and reads its priority from a "<N>" in front.
scenario_journal() {
    start_sim
    program=domirad journal_stream=yes run_domira "$work/com1"
    check_send 0 "~A~1~ON;OK" a,1,on
    expect_out "~A~1~ON;OK"
    [[ $last_line == "<6>[DDE] ~A~1~ON;OK" ]] || fail "an info line for the journal: '$last_line'"
    check_send 1 "~A~Q~ON; Syntax Error" a,q,on
    expect_out "Syntax Error"
    [[ $last_line == "<4>[DDE] ~A~Q~ON; Syntax Error" ]] || fail "a warning: '$last_line'"
}

# Without a bus, a service with MQTT serves MQTT and says so; one without has nothing to serve
# and ends at once with status 3, which the units do not restart.
scenario_nobus() {
    mkdir -p "$work/prog"
    cp "$BIN/domirad" "$work/prog/"
    printf '[Domira]\nDisplayClock=False\n' >"$work/prog/Domira.INI"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
    local status=0
    "$work/prog/domirad" 2>"$work/alone.err" || status=$?
    ((status == 3)) || fail "with nothing to serve domirad ended with $status"
    grep -q "^domirad: no session bus.*, and no \[MQTT\] Host in $work/prog/Domira.INI: nothing to serve$" \
        "$work/alone.err" || fail "nothing to serve, it said: $(cat "$work/alone.err")"

    printf '[MQTT]\nHost=127.0.0.1\nPort=9\n' >>"$work/prog/Domira.INI"
    listen_for_notes
    NOTIFY_SOCKET=$work/notify "$work/prog/domirad" 2>"$work/mqtt.err" &
    domira_pid=$!
    pids+=("$domira_pid")
    local note
    IFS= read -r -t 20 -u 7 note && [[ $note == READY=1 ]] || fail "domirad for MQTT: '$note'"
    grep -qx "domirad: no session bus.*; running without the command interface, for MQTT only" \
        "$work/mqtt.err" || fail "with MQTT it said: $(cat "$work/mqtt.err")"
    kill -TERM "$domira_pid"
    wait "$domira_pid" || fail "domirad for MQTT only ended with $?"
}

"scenario_$scenario"
echo "PASS: $scenario"
