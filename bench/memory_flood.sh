#!/usr/bin/env bash
# Resident memory while the interface keeps sending (endless 0x5A polls, then garbage) to a
# Domira that monopolises the port and monitors it. Goal: flat, no growth per second.
# Usage: memory_flood.sh [SECONDS]   (default 30 for each kind of input)
source "$(dirname "$0")/lib.sh"
seconds=${1:-30}
export QT_QPA_PLATFORM=offscreen
start_bus
start_sim cm11a
start_domira $'[Domira]\nInterface=CM11A\nMonopolizeCommPort=True\nLogIncomingTransmissions=True\nDisplayClock=False\nInterval=300'
execute "A,1,ON"   # opens the port, which then stays open
sleep 3
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$DOMIRA_PID/status"; }
polls=$(printf '5A %.0s' $(seq 64))
garbage=$(printf '%02X ' $(seq 0 255))
for kind in polls garbage; do
  bytes=${!kind}
  before=$(rss_kb)
  end=$((SECONDS + seconds))
  while ((SECONDS < end)); do echo "raw $bytes" >&7; sleep 0.01; done
  after=$(rss_kb)
  printf 'memory_flood %s: RSS %s -> %s kB in %s s (%s kB/s; goal 0)\n' "$kind" "$before" "$after" \
    "$seconds" "$(((after - before) / seconds))"
done
