#!/usr/bin/env bash
# Execute-to-outcome latency through a pseudo-terminal with an instantly answering simulator and
# the port kept open. Interval=1 makes the tick wait negligible, so what remains is Domira's own
# work plus the bytes on the line. Goal: within 10 ms of the tick wait plus the wire time.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
count=${1:-100}
start_bus
start_sim cm11a
start_domira $'[Domira]\nInterface=CM11A\nInterval=1\nMonopolizeCommPort=True\nDisplayClock=False\nLogOutgoingTransmissions=True'
execute "A,1,ON"; sleep 2   # the first command opens the port (1 s settle)
/usr/bin/python3 "$(dirname "$0")/latency.py" "$count" "A,1,ON" | tail -1
