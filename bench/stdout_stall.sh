#!/usr/bin/env bash
# domira --headless --log-stdout into a pipe nobody reads, while bus commands fill the log: the bus
# must answer within 100 ms throughout; once the reader comes back it gets every line kept (up to
# the writer's backlog of 1 MB, then one line counting the rest). SECONDS of probing (default 20).
source "$(dirname "$0")/lib.sh"
seconds=${1:-20}
start_bus
start_sim cm11a
mkfifo "$WORK/out"
# Holds the pipe open and reads nothing; the pipe is made as small as Linux allows (one page), so
# that a few dozen log lines fill it.
python3 -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ
time.sleep(100000)' "$WORK/out" &
READER=$!
PIDS+=("$READER")
DOMIRA_OUT=$WORK/out DOMIRA_ERR=$WORK/domira.err start_domira \
  $'[Domira]\nInterface=CM11A\nDisplayClock=False\nMonopolizeCommPort=True\nLogOutgoingTransmissions=True' \
  --headless --log-stdout
# Opens the port first: its one-second settle is no answer time of the bus.
"$BIN/domira-ctl" send A,1,ON --timeout 30 >/dev/null
# Commands queued faster than they are performed, each a line of the log.
"${STRESS:-$BIN/../tests/bus_stress}" flood 3000 >/dev/null &
FLOOD=$!
PIDS+=("$FLOOD")
"${PROBE:-$BIN/../bench/bus_probe}" "$seconds" 100
kill "$FLOOD" 2>/dev/null || true
alive=yes; kill -0 "$DOMIRA_PID" 2>/dev/null || alive=no
echo "stalled reader: Domira alive: $alive"
# The reader comes back: what was kept, then the count of what was not.
timeout 10 cat "$WORK/out" >"$WORK/read.txt" &
CAT=$!
sleep 0.5 # the new reader has the pipe open before the old one goes: no moment without one
kill "$READER" 2>/dev/null || true
sleep 2
kill -TERM "$DOMIRA_PID"
for _ in $(seq 50); do kill -0 "$DOMIRA_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$DOMIRA_PID" 2>/dev/null; then echo "SIGTERM: not acted on within 5 s"; else echo "SIGTERM: ended at once"; fi
wait "$CAT" 2>/dev/null || true
tail -3 "$WORK/domira.err" | sed "s/^/domira said: /"
echo "reader back: $(wc -l <"$WORK/read.txt") lines read; $(grep -a -m1 dropped "$WORK/read.txt" || echo 'no count of dropped lines')"
