#!/usr/bin/env bash
# What an idle Domira costs over N s (default 120): CPU (the scheduler's nanosecond count) and
# voluntary context switches (each one a wake-up), summed over the process's threads. Three runs:
# the service on a CM11A kept open, the tray program the same, and the service with the MQTT
# bridge and the web page configured but idle. Nothing is sent meanwhile.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
seconds=${1:-120}
settle=${2:-5}

switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }

measure() { # LABEL PROGRAM INI [ARGUMENTS...]
  local label=$1 program=$2 ini=$3; shift 3
  DOMIRA_PROGRAM=$program start_domira "$ini" "$@"
  sleep "$settle"
  local c0 s0 c1 s1
  c0=$(cpu_us "$DOMIRA_PID"); s0=$(switches "$DOMIRA_PID")
  sleep "$seconds"
  c1=$(cpu_us "$DOMIRA_PID"); s1=$(switches "$DOMIRA_PID")
  awk -v l="$label" -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v t="$seconds" 'BEGIN {
    printf "%-28s %7.2f ms CPU in %d s (%.5f %%), %d voluntary switches (%.1f a minute)\n",
      l, c / 1000, t, c / (t * 10000), s, s * 60 / t }'
  kill "$DOMIRA_PID"; wait "$DOMIRA_PID" 2>/dev/null || true
  rm -rf "$WORK/prog"
}

start_bus
start_sim cm11a
base=$'[Domira]\nInterface=CM11A\nMonopolizeCommPort=True'
measure "domirad, CM11A open" domirad "$base"
measure "domira (tray), CM11A open" domira "$base"
if command -v mosquitto >/dev/null; then
  mosquitto -p 18883 >/dev/null 2>&1 &
  PIDS+=($!)
  sleep 0.5
  printf 'secret\n' >"$WORK/password"; chmod 600 "$WORK/password"
  measure "domirad, MQTT and web idle" domirad \
    "$base"$'\n[MQTT]\nHost=127.0.0.1\nPort=18883\n[Web]\nListen=127.0.0.1:18080\nPasswordFile='"$WORK/password"
fi
machine
