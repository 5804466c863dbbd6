#!/usr/bin/env bash
# CPU used by an idle Domira over N s (default 60) at the default service-loop Interval, the bus
# connection watched as always. Goal: at most 0.01 % of one core.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
seconds=${1:-60}
start_bus
start_sim cm11a
start_domira $'[Domira]\nInterface=CM11A\nDisplayClock=False'
sleep 2
before=$(cpu_us "$DOMIRA_PID"); sleep "$seconds"; after=$(cpu_us "$DOMIRA_PID")
awk -v a="$before" -v b="$after" -v s="$seconds" \
  'BEGIN { printf "idle: %.1f ms CPU in %d s = %.4f %% of one core (goal <= 0.01 %%)\n", (b-a)/1000, s, (b-a)/(s*10000) }'
