#!/usr/bin/env bash
# Idle CPU and wake-ups of Domira over N s (default 60) with an empty schedule and with ten
# entries, none due meanwhile: fixed times, weekdays, sun times with offsets, random moves and a
# date range. Goal: with ten entries no higher than with none, for the schedule sleeps on its
# alarm until the first entry is due.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
seconds=${1:-60}
start_bus
start_sim cm11a

# Entries due no sooner than two hours from now, so that none runs while measured.
later=$(date -d '+2 hours' +%H:%M)
earlier=$(date -d '-2 hours' +%H:%M)
ten="[Location]
Latitude=52.3676
Longitude=4.9041
[Schedule]
One=daily $later A,1,ON
Two=daily $earlier A,1,OFF
Three=weekdays $later:30 A,2,ON
Four=Sat,Sun $earlier A,2,OFF
Five=daily sunset+30 random 20 A,3,ON
Six=daily sunrise-15 A,3,OFF
Seven=daily dusk dates 11-01..03-31 A,4,ON
Eight=Mon-Fri dawn A,4,OFF
Nine=daily $later random 30 A,5,ON
Ten=Sun 09:00 dates 06-01..08-31 A,6,ON"

# measure LABEL SCHEDULE: one run of Domira, its CPU and its voluntary context switches (each a
# wake-up) over the period after it settled.
measure() {
  start_domira "[Domira]
Interface=CM11A
DisplayClock=False
$2"
  sleep 2
  local before after wakes_before wakes_after
  before=$(cpu_us "$DOMIRA_PID")
  wakes_before=$(cat /proc/"$DOMIRA_PID"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }')
  sleep "$seconds"
  after=$(cpu_us "$DOMIRA_PID")
  wakes_after=$(cat /proc/"$DOMIRA_PID"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }')
  awk -v l="$1" -v a="$before" -v b="$after" -v s="$seconds" -v w=$((wakes_after - wakes_before)) \
    'BEGIN { printf "schedule idle, %s: %.1f ms CPU in %d s = %.4f %% of one core, %d wake-ups\n", l, (b-a)/1000, s, (b-a)/(s*10000), w }'
  kill -TERM "$DOMIRA_PID"
  wait "$DOMIRA_PID" 2>/dev/null || true
  rm -rf "$WORK/prog"
}

measure "no entries" ""
measure "ten entries" "$ten"
