#!/usr/bin/env bash
# End to end: Domira with [MQTT] on a broker of its own on 127.0.0.1 and a simulated CM11A:
# discovery, availability, set and state topics, heard events, commands and their outcomes, a
# broker that goes away and comes back, and no broker at all at start. Run under dbus-run-session.
#
# Usage: mqtt_test.sh BIN_DIR [headless]   (headless: as the service runs, log on stdout)
BIN=$1
source "$(dirname "$0")/lib.sh"
if [[ ${2:-} == headless ]]; then
    unset QT_QPA_PLATFORM
    domira_options=(--headless --log-stdout)
fi
broker_bin=$(command -v mosquitto || echo /usr/sbin/mosquitto)
[[ -x $broker_bin ]] || fail "mosquitto is not installed (scripts/setup-deps --test)"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\nset_tcp_nodelay true\n' "$port" >"$work/broker.conf"
start_broker() {
    "$broker_bin" -c "$work/broker.conf" >>"$work/broker.log" 2>&1 &
    broker_pid=$!
    pids+=($broker_pid)
    for _ in $(seq 100); do
        mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m x 2>/dev/null && return
        sleep 0.05
    done
    fail "mosquitto did not start"
}
pub() { mosquitto_pub -h 127.0.0.1 -p "$port" -t "$1" -m "$2" || fail "publish $1"; }
# retained TOPIC: the retained message of TOPIC, or nothing.
retained() { mosquitto_sub -h 127.0.0.1 -p "$port" -t "$1" -C 1 -W 2 2>/dev/null || true; }
retained_matches() { [[ $(retained "$1") == $2 ]]; }
# expect_retained TOPIC PATTERN: the retained message of TOPIC matches PATTERN within a while.
expect_retained() {
    eventually retained_matches "$1" "$2" || fail "$1 is '$(retained "$1")', expected '$2'"
}
# expect_seen PATTERN: a line of the subscription since the start matches PATTERN.
expect_seen() { eventually grep -qE "$1" "$work/sub.out" || fail "the hub never saw '$1'"; }
sim_performed() { eventually grep -q "$1" "$work/sim.out" || fail "x10sim never performed '$1'"; }

start_sim
# No broker yet: Domira starts, runs on and says so once.
start_domira $'Interface=CM11A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nLogOutgoingTransmissions=True\nDisplayClock=False\nWaitTime=2' \
    $'[Modules]\nA1=light,Hall lamp\nA2=appliance,Kettle\nB5=remote,Door button\n[MQTT]\nHost=127.0.0.1\nPort='"$port"
"$BIN/domira-ctl" send A,2,OFF --timeout 30 >/dev/null || fail "a command without a broker"
sleep 3
(($(grep -c 'MQTT' "$work/domira.err") == 1)) || fail "the missing broker was not said exactly once"

start_broker
mosquitto_sub -h 127.0.0.1 -p "$port" -v -t 'homeassistant/#' -t 'domira/#' >"$work/sub.out" 2>&1 &
pids+=($!)
expect_retained domira/status online
expect_retained homeassistant/light/domira_domira_a1/config '*"unique_id":"domira_domira_a1"*'
expect_retained homeassistant/switch/domira_domira_a2/config '*"command_topic":"domira/x10/A/2/set"*'

# A hub's set switches the simulated lamp on, and its state follows.
pub domira/x10/A/1/set '{"state":"ON"}'
sim_performed "module A1 ON"
expect_retained domira/x10/A/1/state '*"state":"ON"*'
# Brightness 40 from 100: 60 % of the 22 steps down is 13 steps.
pub domira/x10/A/1/set '{"state":"ON","brightness":40}'
expect_retained domira/x10/A/1/state '*"brightness":4[01]*'
grep -q 'rx 04 66' "$work/sim.out" || fail "no address of A1 on the wire"
pub domira/x10/A/2/set ON
sim_performed "module A2 ON"
expect_retained domira/x10/A/2/state ON

# Heard on the power line: the state follows, and an event goes out.
echo "heard A1 A:OFF" >&5
expect_retained domira/x10/A/1/state '*"state":"OFF"*'
expect_seen '^domira/x10/A/1/event .*OFF'
echo "heard B5 B:ON" >&5
expect_seen '^domira/x10/B/5/event .*ON'

# Any command string, its outcome on the result topic, logged with its own tag.
pub domira/command "A,3,ON"
expect_seen '^domira/result ~A~3~ON;OK'
if [[ ${2:-} == headless ]]; then
    grep -q '\[MQTT\] ~A~3~ON;OK$' "$work/domira.out" || fail "no [MQTT] line on standard output"
fi
# Bad input is ignored with a reason, and Domira goes on.
pub domira/x10/A/1/set '{"state":'
pub domira/x10/A/1/set '{"state":"ON","brightness":400}'
pub domira/x10/Q/1/set ON
pub domira/x10/C/9/set ON
head -c 1000000 /dev/zero | tr '\0' x >"$work/huge"
mosquitto_pub -h 127.0.0.1 -p "$port" -t domira/command -f "$work/huge" || fail "a 1 MB command"
"$BIN/domira-ctl" send A,4,ON --timeout 30 >/dev/null || fail "a command after bad input"
# A flood of 10,000 sets: each is performed (or refused with a reason), memory stays bounded.
for _ in $(seq 10000); do echo '{"state":"ON"}'; done >"$work/flood"
mosquitto_pub -h 127.0.0.1 -p "$port" -t domira/x10/A/1/set -l <"$work/flood" || fail "the flood"
"$BIN/domira-ctl" send A,6,ON --timeout 120 >/dev/null || fail "a command behind the flood"
rss=$(awk '/VmRSS/ { print $2 }' "/proc/$domira_pid/status")
((rss < 100000)) || fail "resident memory after the flood: $rss kB"

# A silent interface: the hub shows the modules unavailable until a command succeeds again.
expect_retained domira/interface online
echo "fault silent" >&5
"$BIN/domira-ctl" send A,7,ON --timeout 90 >/dev/null && fail "a command to a silent interface succeeded"
expect_retained domira/interface offline
echo "fault none" >&5
"$BIN/domira-ctl" send A,7,ON --timeout 90 >/dev/null || fail "a command after the fault"
expect_retained domira/interface online
# The hub's lowest brightness leaves the lamp on, one dim above its floor.
pub domira/x10/A/1/set '{"state":"ON","brightness":1}'
expect_retained domira/x10/A/1/state '{"state":"ON","brightness":5}'

# The broker goes away and comes back: availability and states are there again.
kill "$broker_pid"; wait "$broker_pid" 2>/dev/null || true
"$BIN/domira-ctl" send A,5,ON --timeout 30 >/dev/null || fail "a command while the broker is down"
start_broker
expect_retained domira/status online
expect_retained domira/x10/A/2/state ON

# A clean end says offline.
kill -TERM "$domira_pid"
wait "$domira_pid" || fail "Domira ended with $?"
expect_retained domira/status offline

# A new ClientId: the configs announced under the old one are withdrawn, so no module shows twice.
# A retained EXIT left on the command topic is no command: it is ignored at the start.
mosquitto_pub -h 127.0.0.1 -p "$port" -t domira/command -m EXIT -r || fail "publish EXIT"
sed -i 's/^\[MQTT\]$/[MQTT]\nClientId=attic/' "$work/prog/Domira.INI"
run_domira
eventually grep -q "retained message on domira/command ignored" "$work/domira.err" ||
    fail "the retained EXIT was not said to be ignored"
expect_retained homeassistant/light/domira_attic_a1/config '*"unique_id":"domira_attic_a1"*'
expect_retained homeassistant/light/domira_domira_a1/config ''
expect_retained homeassistant/device_automation/domira_domira_b5_on/config ''
sleep 4 # an EXIT taken for a command would have ended it by now
kill -0 "$domira_pid" 2>/dev/null || fail "a retained EXIT ended Domira"
echo "PASS"
