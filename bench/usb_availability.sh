#!/usr/bin/env bash
# How soon the hub's availability follows a pulled USB adapter, with no command sent: from the
# simulated CM15A's unplug to the retained "offline" on domira/interface, and from its replug to
# "online", each COUNT times, as a subscriber on a local mosquitto sees them.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
count=${1:-10}
start_bus
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" >"$WORK/broker.conf"
"$(command -v mosquitto || echo /usr/sbin/mosquitto)" -c "$WORK/broker.conf" >"$WORK/broker.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m x 2>/dev/null && break; sleep 0.05; done
mkfifo "$WORK/usb.in"
"$BIN/x10sim" --interface cm15a --link "$WORK/usb" <"$WORK/usb.in" >"$WORK/usb.log" 2>&1 &
PIDS+=($!)
exec 8>"$WORK/usb.in"
for _ in $(seq 100); do [[ -S "$WORK/usb" ]] && break; sleep 0.05; done
mosquitto_sub -h 127.0.0.1 -p "$port" -F '%U %p' -t domira/interface >"$WORK/avail.log" &
PIDS+=($!)
start_sim cm11a
start_domira "$(printf '[Domira]\nInterface=CM11A\nMonopolizeCommPort=True\nDisplayClock=False\n[MQTT]\nHost=127.0.0.1\nPort=%s\n' "$port")"
printf 'USB=sim:%s\n' "$WORK/usb" >>"$WORK/prog/Domira.INI"
execute "INTERFACE=CM15A"
execute "A,1,ON"; sleep 2 # opened, and online
: >"$WORK/events.log"
for _ in $(seq "$count"); do
  echo "unplug $(date +%s.%N)" >>"$WORK/events.log"; echo unplug >&8; sleep 2
  echo "replug $(date +%s.%N)" >>"$WORK/events.log"; echo replug >&8; sleep 3
done
python3 - "$WORK/events.log" "$WORK/avail.log" <<'PY'
import sys
events = [l.split() for l in open(sys.argv[1]) if l.strip()]
seen = [(float(t), p) for t, p in (l.split() for l in open(sys.argv[2]) if l.strip())]
for kind, want in (("unplug", "offline"), ("replug", "online")):
    ms = sorted((min(t for t, p in seen if t >= float(at) and p == want) - float(at)) * 1000
                for k, at in events if k == kind)
    print("%s to %s: median %.0f ms, max %.0f ms over %d" % (kind, want, ms[len(ms) // 2], ms[-1], len(ms)))
PY
