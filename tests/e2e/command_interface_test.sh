#!/usr/bin/env bash
# End to end: the built domira in a program folder of its own with its own Domira.INI, x10sim as
# a CM11A on its port, on a private session bus (run this under dbus-run-session), driven by
# gdbus as a plain client and by domira-ctl.
#
# Usage: command_interface_test.sh BIN_DIR BUS_STRESS SCENARIO
#   BIN_DIR holds domira, domira-ctl and x10sim; SCENARIO is commands, nested, flood or nobus.
set -euo pipefail

bin=$1
stress=$2
scenario=$3
ctl=$bin/domira-ctl

readonly shutdown_text="Domira ~ Shutdown in progress; Command Ignored."
readonly no_command_text="Domira ~ ERROR: No Command String passed."
readonly too_long_text="Domira ~ ERROR: Command String too long; Command Ignored."

work=$(mktemp -d "${TMPDIR:-/tmp}/domira-e2e.XXXXXX")
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Nothing of the user's session: no display, own runtime and configuration folders.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME"

fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.err; do
        [[ -s $f ]] && { echo "--- $(basename "$f")"; cat "$f"; } >&2
    done
    exit 1
}

# expect_line FD is|has TEXT [SECONDS]: reads lines from FD until one is (or contains) TEXT.
# The lines it passes over are gone. Blocks in read; never polls.
expect_line() {
    local fd=$1 how=$2 text=$3 limit=${4:-60} line seen=""
    local deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)) && IFS= read -r -t $((deadline - SECONDS)) -u "$fd" line; do
        if [[ $how == is && $line == "$text" ]] || [[ $how == has && $line == *"$text"* ]]; then
            return 0
        fi
        seen+="  $line"$'\n'
    done
    fail "expected a line that $how '$text'; passed over:"$'\n'"$seen"
}
expect_sim() { expect_line 3 has "$@"; }
expect_label() { expect_line 4 is "$@"; }
# The very next text of the label is TEXT.
expect_next_label() {
    local line
    IFS= read -r -t 60 -u 4 line || fail "no further text of the label"
    [[ $line == "$1" ]] || fail "the label showed '$line', expected '$1'"
}

# The "module" lines x10sim prints up to and including the one that contains TEXT, without
# their brightness.
modules_until() {
    local text=$1 line deadline=$((SECONDS + 120)) got=()
    while ((SECONDS < deadline)) && IFS= read -r -t $((deadline - SECONDS)) -u 3 line; do
        [[ $line == module* ]] && got+=("${line% level *}")
        [[ $line == *"$text"* ]] && { printf '%s\n' "${got[@]}"; return 0; }
    done
    fail "x10sim never printed '$text'"
}

# The rest of x10sim's "module" lines, once it has been told to end.
modules_until_end() {
    local line
    while IFS= read -r -t 20 -u 3 line; do
        [[ $line == module* ]] && echo "${line% level *}"
    done
    return 0
}

# start_sim [OPTIONS...]: x10sim as a CM11A; its output on fd 3, its commands on fd 5, its
# device in $device.
start_sim() {
    mkfifo "$work/sim.out" "$work/sim.in"
    "$bin/x10sim" --interface cm11a "$@" <"$work/sim.in" >"$work/sim.out" 2>"$work/sim.err" &
    sim_pid=$!
    pids+=("$sim_pid")
    exec 5>"$work/sim.in" 3<"$work/sim.out"
    IFS= read -r -t 20 -u 3 device || fail "x10sim printed no device"
}

# make_program FOLDER [DisplayClock]: the program and its settings, COM1 on the simulator.
make_program() {
    local dir=$1 clock=${2:-False}
    mkdir -p "$dir"
    cp "$bin/domira" "$dir/"
    cat >"$dir/Domira.INI" <<EOF
[Domira]
Interface=CM11A
CommPort=1
LogOutgoingTransmissions=True
DisplayClock=$clock
ClockRefreshRate=1
Interval=500
[Ports]
COM1=$device
EOF
}

start_domira() {
    "$1/domira" 2>"$work/domira.err" &
    domira_pid=$!
    pids+=("$domira_pid")
    gdbus wait --session --timeout 20 org.domira.Domira || fail "Domira did not claim its bus name"
}

execute() {
    gdbus call --session --dest org.domira.Domira --object-path /Domira \
        --method org.domira.Domira.Execute "$1" 2>&1
}

# domira-ctl watch on fd 4; returns once it is known to be following.
follow_labels() {
    mkfifo "$work/labels"
    "$ctl" watch >"$work/labels" 2>"$work/watch.err" &
    watch_pid=$!
    pids+=("$watch_pid")
    exec 4<"$work/labels"
    local i line
    for i in $(seq 20); do
        [[ $(execute "") == "()" ]] || fail "an empty execute was not acknowledged"
        if IFS= read -r -t 1 -u 4 line && [[ $line == "$no_command_text" ]]; then
            return 0
        fi
    done
    fail "domira-ctl watch shows no texts"
}

# check_send STATUS OUTPUT ARGS...: domira-ctl send ARGS exits with STATUS and prints OUTPUT.
check_send() {
    local want_status=$1 want_output=$2 output status=0
    shift 2
    output=$("$ctl" send "$@" 2>"$work/ctl.err") || status=$?
    [[ $status == "$want_status" ]] ||
        fail "send $*: exit $status, expected $want_status; printed '$output'"
    [[ $output == "$want_output" ]] || fail "send $*: printed '$output', expected '$want_output'"
}

expect_modules() {
    local last=$1 got
    shift
    got=$(modules_until "$last")
    [[ $got == "$(printf '%s\n' "$@")" ]] || fail "x10sim performed"$'\n'"$got"$'\n'"expected $*"
}

settings_fingerprint() { ls -l --time-style=+%s.%N "$1"; md5sum "$1/Domira.INI"; }

scenario_commands() {
    start_sim
    make_program "$work/prog"
    start_domira "$work/prog"

    # A second instance finds the name taken and leaves the settings alone.
    local before status=0
    before=$(settings_fingerprint "$work/prog")
    "$work/prog/domira" 2>"$work/second.err" || status=$?
    ((status != 0)) || fail "a second Domira exited 0"
    grep -qx "Domira is already running" "$work/second.err" || fail "the second Domira said nothing"
    [[ $(settings_fingerprint "$work/prog") == "$before" ]] || fail "the second Domira touched files"

    follow_labels

    # gdbus as it stands: the command is echoed upper-case, queued and performed.
    [[ $(execute "a,1,on") == "()" ]] || fail "A,1,ON was not acknowledged"
    expect_label "Domira ~ Command: A,1,ON accepted for processing."
    expect_label "~A~1~ON;OK"
    expect_sim "module A1 ON"
    [[ $("$ctl" status) == "~A~1~ON;OK" ]] || fail "domira-ctl status: $("$ctl" status)"
    # Offscreen there is no tray: Domira said so once and works all the same.
    [[ $(grep -c "no system tray found" "$work/domira.err") == 1 ]] ||
        fail "Domira did not say once that it runs without a tray icon"

    check_send 1 "A1 ON; Syntax Error" "A1 ON"
    check_send 1 "~COMMPORT=2~3;Invalid Directive" "COMMPORT=2,3"
    check_send 1 "COMMPORT=9;Invalid CommPort" "commport=9"
    check_send 1 "ASYNC=OFF;IGNORED-Domira always in Async Mode" "async=off"
    check_send 0 "~B~2~OFF;OK" "b,2,off" --timeout 60
    expect_sim "module B2 OFF"
    # Clock directives end in texts of their own; SYNC needs the house code the refresh learnt.
    check_send 0 "Clock Refresh;OK" refreshclock
    check_send 0 "Synchronize Interface Clock to PC Clock;OK" sync
    expect_sim "clock set"
    check_send 1 "$no_command_text" ""
    local long
    long=$(printf 'x%.0s' $(seq 256))
    check_send 1 "" "$long"
    [[ $(execute "$long") == *"org.domira.Domira.Refused: $too_long_text"* ]] ||
        fail "a 256-character execute was not refused"
    # Item names compare without regard to case, as DDE item names do.
    [[ $(gdbus call --session --dest org.domira.Domira --object-path /Domira \
        --method org.domira.Domira.Request LblDdeStatus) == "('$too_long_text',)" ]] ||
        fail "Request lblDDEStatus"

    # SUSPEND twice: the second only echoes. Executes wait until UNSUSPEND, then run in order.
    check_send 0 "SUSPEND;OK" suspend
    check_send 0 "Domira ~ Command: SUSPEND accepted for processing." SUSPEND
    local c
    for c in a,2,on a,3,on a,4,off; do
        "$ctl" execute "$c" || fail "execute $c"
    done
    # Nothing else moves the label while suspended: the same text twice is two changes.
    expect_label "Domira ~ Command: A,4,OFF accepted for processing."
    execute "same,1" >/dev/null
    execute "same,1" >/dev/null
    expect_next_label "Domira ~ Command: SAME,1 accepted for processing."
    expect_next_label "Domira ~ Command: SAME,1 accepted for processing."
    check_send 2 "" a,5,on --timeout 4
    check_send 0 "UNSUSPEND;OK" unsuspend
    check_send 0 "~A~6~ON;OK" a,6,on
    expect_modules "module A6 ON" "module A2 ON" "module A3 ON" "module A4 OFF" "module A5 ON" \
        "module A6 ON"

    # EXIT with six commands behind it (queued while suspended, or EXIT would start at once):
    # while they drain, every execute is dropped with the shutdown text and still acknowledged.
    check_send 0 "SUSPEND;OK" suspend
    for c in EXIT a,7,on a,8,on a,9,on a,10,on a,11,on a,12,on; do
        "$ctl" execute "$c" || fail "execute $c"
    done
    "$ctl" execute unsuspend || fail "execute unsuspend"
    expect_label "EXIT;OK"
    for c in UNSUSPEND a,1,off "" SUSPEND; do
        [[ $(execute "$c") == "()" ]] || fail "'$c' after EXIT was not acknowledged"
        expect_label "$shutdown_text"
    done
    status=0
    wait "$domira_pid" || status=$?
    ((status == 0)) || fail "Domira ended with $status"
    # The exit comes once the queue is empty, so it may cut the last command short.
    kill -TERM "$sim_pid"
    local performed
    performed=$(modules_until_end)
    local through_a11=$'module A7 ON\nmodule A8 ON\nmodule A9 ON\nmodule A10 ON\nmodule A11 ON'
    [[ $performed == "$through_a11" || $performed == "$through_a11"$'\nmodule A12 ON' ]] ||
        fail "after EXIT x10sim performed"$'\n'"$performed"
    status=0
    wait "$watch_pid" || status=$?
    ((status == 0)) || fail "domira-ctl watch ended with $status when Domira ended"
    check_send 2 "" a,1,on
    grep -q "^COM1=$device" "$work/prog/Domira.INI" || fail "the saved settings lost [Ports]"
}

# A SUSPEND while a command waits for the interface's late answer is handled inside that wait
# and closes the port under it; the command fails with its outcome, and Domira carries on.
scenario_nested() {
    start_sim --fault late:3
    make_program "$work/prog"
    start_domira "$work/prog"
    "$ctl" execute a,1,on || fail "execute a,1,on"
    expect_sim "rx 04 66"
    check_send 0 "SUSPEND;OK" suspend --timeout 2
    local label=""
    for _ in $(seq 50); do
        label=$("$ctl" status)
        [[ $label == "~A~1~ON;Error  8002" ]] && break
        sleep 0.1
    done
    [[ $label == "~A~1~ON;Error  8002" ]] || fail "after the nested SUSPEND: $label"
    echo "fault none" >&5
    expect_line 3 is "ok fault none"
    check_send 0 "UNSUSPEND;OK" unsuspend
    check_send 0 "~A~2~ON;OK" a,2,on --timeout 120
    expect_modules "module A2 ON" "module A2 ON"
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

counts_are() {
    [[ $1 =~ ok=([0-9]+)\ refused=([0-9]+)\ other=([0-9]+) ]] || fail "bus_stress printed '$1'"
    ok=${BASH_REMATCH[1]} refused=${BASH_REMATCH[2]} other=${BASH_REMATCH[3]}
}

scenario_flood() {
    start_sim
    make_program "$work/prog"
    start_domira "$work/prog"
    local before after ok refused other out
    before=$(rss_kb "$domira_pid")

    # Every execute of the flood is queued or refused; none is lost.
    out=$("$stress" flood 100000)
    counts_are "$out"
    ((other == 0 && ok + refused == 100000)) || fail "flood: $out"
    ((ok >= 32767 && refused > 0)) || fail "flood: the queue took $ok of 100000 ($out)"

    # Strings of a megabyte are refused, and none is kept.
    out=$("$stress" flood 300 1048576)
    counts_are "$out"
    ((ok == 0 && refused == 300 && other == 0)) || fail "1 MB executes: $out"
    after=$(rss_kb "$domira_pid")
    ((after - before < 150000)) || fail "Domira grew from $before kB to $after kB"

    # One execute larger than what libdbus holds by default (63 MB) must not leave the command
    # interface deaf: it is refused, and the next calls are answered.
    out=$("$stress" flood 1 73400320)
    counts_are "$out"
    ((ok == 0 && refused == 1 && other == 0)) || fail "70 MB execute: $out"
    timeout 20 gdbus call --session --timeout 10 --dest org.domira.Domira --object-path /Domira \
        --method org.domira.Domira.Request lblDDEStatus >/dev/null ||
        fail "Request not answered after a 70 MB execute"

    # Calls that do not fit the interface get errors, and Domira answers on.
    out=$("$stress" badargs)
    [[ $out == "errors=7 of 7 ok=1" ]] || fail "bad arguments: $out"

    local status=0
    kill -TERM "$domira_pid"
    wait "$domira_pid" || status=$?
    ((status == 0)) || fail "Domira ended with $status after the flood"
}

scenario_nobus() {
    start_sim
    make_program "$work/prog" True
    # The first service-loop tick refreshes the clock: a status request reaches the simulator.
    env -u DBUS_SESSION_BUS_ADDRESS "$work/prog/domira" 2>"$work/domira.err" &
    domira_pid=$!
    pids+=("$domira_pid")
    expect_sim "rx 8B"
    # No bus name keeps a second one off the same settings file: the lock does.
    local second=0
    env -u DBUS_SESSION_BUS_ADDRESS "$work/prog/domira" 2>"$work/second.err" || second=$?
    ((second == 1)) || fail "a second Domira without a bus in the same folder ended with $second"
    grep -q "already running with the settings file $work/prog/Domira.INI" "$work/second.err" ||
        fail "the second Domira said: $(cat "$work/second.err")"
    local status=0
    kill -TERM "$domira_pid"
    wait "$domira_pid" || status=$?
    ((status == 0)) || fail "Domira without a bus ended with $status"
    [[ $(grep -c "running without the command interface" "$work/domira.err") == 1 ]] ||
        fail "Domira did not say once that it runs without the command interface"
}

"scenario_$scenario"
echo "PASS: $scenario"
