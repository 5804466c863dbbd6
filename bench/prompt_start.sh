#!/usr/bin/env bash
# Commands that start when they are queued: at the default Interval of 1500 ms with the port kept
# open, the time from the shell to done of one `domira-ctl send`, the rate of a burst of 200, and
# the idle CPU; each with PromptStart on (the default) and off.
# Goals: shell to done about 60 ms or less; a burst at 25 commands a second or more; idle CPU no
# higher than with PromptStart off.
# Usage: prompt_start.sh [SENDS] [IDLE_SECONDS] [ANSWER_DELAY_S]
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
sends=${1:-30}
idle=${2:-30}
delay=${3:-0}
start_bus
for prompt in True False; do
  start_sim cm11a ${delay:+--fault late:$delay}
  start_domira $'[Domira]\nInterface=CM11A\nMonopolizeCommPort=True\nDisplayClock=False\nLogOutgoingTransmissions=True\nPromptStart='"$prompt"
  "$BIN/domira-ctl" send A,1,ON --timeout 30 >/dev/null   # opens the port (1 s settle)
  times=()
  for _ in $(seq "$sends"); do
    t0=$(date +%s%N)
    "$BIN/domira-ctl" send A,1,ON --timeout 30 >/dev/null
    times+=($(( ($(date +%s%N) - t0) / 1000000 )))
    sleep 0.$((RANDOM % 10))   # lands anywhere in the period
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
  burst=$(/usr/bin/python3 "$(dirname "$0")/burst.py" 200 | sed -n 1p | sed 's/.*all done after \([0-9.]*\) s.*/\1/')
  sleep 2
  before=$(cpu_ms "$DOMIRA_PID"); sleep "$idle"; after=$(cpu_ms "$DOMIRA_PID")
  awk -v p="$prompt" -v m="$median" -v b="$burst" -v x="$before" -v y="$after" -v s="$idle" \
    'BEGIN { printf "PromptStart=%s: shell to done median %d ms; burst of 200 in %.1f s = %.1f a second; idle %.0f ms CPU in %d s = %.3f %%\n",
             p, m, b, 200 / b, y - x, s, (y - x) / (s * 10) }'
  kill "$DOMIRA_PID"; wait "$DOMIRA_PID" 2>/dev/null || true
  kill "${PIDS[-2]}" 2>/dev/null || true   # this round's simulator
  rm -f "$WORK/sim.in" "$WORK/com1"; rm -rf "$WORK/prog"
done
