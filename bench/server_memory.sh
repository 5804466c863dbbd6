#!/usr/bin/env bash
# Resident memory of the idle service, domirad (no Qt Gui or Widgets), with a CM11A on its port
# and the service loop ticking, and with it for comparison the tray program headless. Goal for
# domirad: at most 12 MB.
# Usage: server_memory.sh [SECONDS]   (idle time before the reading, default 10)
source "$(dirname "$0")/lib.sh"
seconds=${1:-10}
start_bus
start_sim cm11a
ini=$'[Domira]\nInterface=CM11A\nDisplayClock=False'
for program in domirad domira; do
  DOMIRA_PROGRAM=$program QT_QPA_PLATFORM= start_domira "$ini"
  execute A,1,ON
  sleep "$seconds"
  rss=$(awk '/VmRSS/ { print $2 }' "/proc/$DOMIRA_PID/status")
  anon=$(awk '/RssAnon/ { print $2 }' "/proc/$DOMIRA_PID/status")
  printf '%s idle: %s kB resident (%s kB of it the program'"'"'s own data)%s\n' \
    "$program$([[ $program == domira ]] && echo ' --headless')" "$rss" "$anon" \
    "$([[ $program == domirad ]] && echo ' (goal <= 12288 kB)')"
  kill "$DOMIRA_PID"
  wait "$DOMIRA_PID" 2>/dev/null || true
  rm -rf "$WORK/prog"
done
