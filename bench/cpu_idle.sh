#!/usr/bin/env bash
# CPU used by an idle Domira over 60 s with the service loop at 1500 ms. Goal: at most 0.1 %.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
seconds=${1:-60}
start_bus
start_sim cm11a
start_domira $'[Domira]\nInterface=CM11A\nDisplayClock=False'
sleep 2
before=$(cpu_ms "$DOMIRA_PID"); sleep "$seconds"; after=$(cpu_ms "$DOMIRA_PID")
awk -v a="$before" -v b="$after" -v s="$seconds" \
  'BEGIN { printf "idle: %.0f ms CPU in %d s = %.3f %% of one core (goal <= 0.1 %%)\n", b-a, s, (b-a)/(s*10) }'
