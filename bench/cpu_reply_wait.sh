#!/usr/bin/env bash
# CPU used by Domira during a 10-second reply wait on a silent interface. Goal: at most 0.5 %.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
start_bus
start_sim cm11a --fault silent
# WaitTime 15 gives ShortWait 10: the first address attempt waits 10 s for its checksum.
start_domira $'[Domira]\nInterface=CM11A\nWaitTime=15\nDisplayClock=False'
execute "A,1,ON"
sleep 2  # the tick starts the command; the port settles for 1 s
before=$(cpu_ms "$DOMIRA_PID"); sleep 10; after=$(cpu_ms "$DOMIRA_PID")
awk -v a="$before" -v b="$after" \
  'BEGIN { printf "reply wait: %.0f ms CPU in 10 s = %.2f %% of one core (goal <= 0.5 %%)\n", b-a, (b-a)/100 }'
