#!/usr/bin/env bash
# A CM15A command against a CM11A command on the same simulator: the CM11A on a pseudo-terminal,
# the CM15A on the simulated USB socket, both answering at once, the port kept open and
# Interval=1. Two figures for each: Execute to the outcome on the bus (latency.py), and the
# shell's whole `domira-ctl send A,1,ON` (process start, bus, queue, wire, outcome) over COUNT.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
count=${1:-100}
start_bus
start_sim cm11a
mkfifo "$WORK/usb.in"
"$BIN/x10sim" --interface cm15a --link "$WORK/usb" <"$WORK/usb.in" >"$WORK/usb.log" 2>&1 &
PIDS+=($!)
exec 8>"$WORK/usb.in"
for _ in $(seq 100); do [[ -S "$WORK/usb" ]] && break; sleep 0.05; done
start_domira $'[Domira]\nInterface=CM11A\nInterval=1\nMonopolizeCommPort=True\nDisplayClock=False\nLogOutgoingTransmissions=True'
printf 'USB=sim:%s\n' "$WORK/usb" >>"$WORK/prog/Domira.INI"

shell_to_done() {
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$count"); do "$BIN/domira-ctl" send A,1,ON >/dev/null; done
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v n="$count" 'BEGIN { printf "%.2f ms per command", ns / n / 1e6 }'
}

for model in CM11A CM15A; do
  execute "INTERFACE=$model"
  execute "A,1,ON"; sleep 2   # the first command opens the port (a serial one settles 1 s)
  bus=$(/usr/bin/python3 "$(dirname "$0")/latency.py" "$count" "A,1,ON" | tail -1)
  echo "$model Execute to outcome: $bus; domira-ctl send: $(shell_to_done)"
done
