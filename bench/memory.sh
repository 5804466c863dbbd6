#!/usr/bin/env bash
# Peak resident memory after start, offscreen and on an X display (Xvfb). Goal: at most 40 MB.
# Usage: memory.sh [offscreen|x11]   (default: both)
if [[ -z "${1:-}" ]]; then
  "$0" offscreen
  command -v xvfb-run >/dev/null && xvfb-run -a -s "-screen 0 1280x800x24" "$0" x11
  exit 0
fi
source "$(dirname "$0")/lib.sh"
[[ $1 == offscreen ]] && export QT_QPA_PLATFORM=offscreen
start_bus
start_sim cm11a
start_domira $'[Domira]\nInterface=CM11A\nDisplayClock=False'
sleep 5  # past the splash
printf '%s: peak RSS %s kB (goal <= 40960 kB)\n' "$1" "$(peak_rss_kb "$DOMIRA_PID")"
