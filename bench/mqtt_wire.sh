#!/usr/bin/env bash
# A hub's MQTT set to the first byte on the wire and to the retained state, with the port kept
# open and the default Interval, against an instantly answering simulator and a local broker.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
count=${1:-50}
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\nset_tcp_nodelay true\n' "$port" >"$WORK/broker.conf"
"$(command -v mosquitto || echo /usr/sbin/mosquitto)" -c "$WORK/broker.conf" >"$WORK/broker.log" 2>&1 &
PIDS+=($!)
start_bus
start_sim cm11a
start_domira $'[Domira]\nInterface=CM11A\nMonopolizeCommPort=True\nDisplayClock=False\n[MQTT]\nHost=127.0.0.1\nPort='"$port"$'\n[Modules]\nA1=light,Hall lamp'
"$BIN/domira-ctl" send A,1,ON --timeout 30 >/dev/null   # opens the port (1 s settle)
/usr/bin/python3 "$(dirname "$0")/mqtt_wire.py" "$port" "$WORK/sim.log" "$count"
