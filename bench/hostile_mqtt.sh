#!/usr/bin/env bash
# What anyone on the broker or a broker that is down costs Domira, against a mosquitto on
# 127.0.0.1: 4,000 "online" messages on homeassistant/status with 256 modules configured (resident
# size and CPU each second until both are back to idle, and the bus's answer times meanwhile), and
# the CPU of 30 s of reconnecting to a broker that is down, with TLS and without.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
PROBE=${PROBE:-$BIN/../bench/bus_probe}
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
modules=$'[Modules]'
for house in A B C D E F G H I J K L M N O P; do
  for unit in $(seq 16); do modules+=$'\n'"$house$unit=light,Lamp $house$unit"; done
done

port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" >"$WORK/broker.conf"
"$(command -v mosquitto || echo /usr/sbin/mosquitto)" -c "$WORK/broker.conf" >"$WORK/broker.log" 2>&1 &
PIDS+=($!)
start_bus
start_sim cm11a
start_domira $'[Domira]\nInterface=CM11A\nDisplayClock=False\n[MQTT]\nHost=127.0.0.1\nPort='"$port"$'\n'"$modules"
[[ $(mosquitto_sub -h 127.0.0.1 -p "$port" -t domira/status -C 1 -W 10) == online ]] || { echo "not connected"; exit 1; }
sleep 3
echo "online flood: before: $(rss_kb "$DOMIRA_PID") kB resident"
"$PROBE" 10 100 >"$WORK/probe.txt" &
probe=$!
PIDS+=("$probe")
printf 'online\n%.0s' $(seq 4000) | mosquitto_pub -h 127.0.0.1 -p "$port" -t homeassistant/status -l
idle_at=""
for second in $(seq 30); do
  a=$(cpu_us "$DOMIRA_PID"); sleep 1; b=$(cpu_us "$DOMIRA_PID")
  used=$(( (b - a) / 1000 ))
  printf '  %2d s: %5d ms CPU, %6d kB resident\n' "$second" "$used" "$(rss_kb "$DOMIRA_PID")"
  if [[ -z $idle_at ]] && ((used < 10)); then idle_at=$second; fi
  if [[ -n $idle_at ]] && ((second >= idle_at + 2 && second >= 10)); then break; fi
done
wait "$probe"
echo "online flood: CPU below 1 % of a core from second ${idle_at:-never}; $(cat "$WORK/probe.txt")"
kill "$DOMIRA_PID"; wait "$DOMIRA_PID" 2>/dev/null || true

# A broker that is down: nothing listens on the port.
down=$(free_port)
for tls in False True; do
  printf '[Domira]\nInterface=CM11A\nDisplayClock=False\n[MQTT]\nHost=127.0.0.1\nPort=%s\nTLS=%s\n[Ports]\nCOM1=%s\n' \
    "$down" "$tls" "$WORK/com1" >"$WORK/prog/Domira.INI"
  "$WORK/prog/domira" >"$WORK/down-$tls.log" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  sleep 2
  a=$(cpu_us "$pid"); sleep 30; b=$(cpu_us "$pid")
  awk -v a="$a" -v b="$b" -v t="$tls" \
    'BEGIN { printf "broker down, TLS=%s: %.1f ms CPU in 30 s = %.3f %% of one core\n", t, (b-a)/1000, (b-a)/300000 }'
  grep -a -m1 "not connected" "$WORK/down-$tls.log" || true
  kill "$pid"; wait "$pid" 2>/dev/null || true
done
