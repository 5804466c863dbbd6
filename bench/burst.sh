#!/usr/bin/env bash
# 10,000 executes in a burst: every one performed or refused with a status text; time and memory.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
count=${1:-10000}
start_bus
start_sim cm11a
start_domira $'[Domira]\nInterface=CM11A\nInterval=1\nMonopolizeCommPort=True\nDisplayClock=False\nLogOutgoingTransmissions=True'
/usr/bin/python3 "$(dirname "$0")/burst.py" "$count"
printf 'peak RSS %s kB\n' "$(peak_rss_kb "$DOMIRA_PID")"
