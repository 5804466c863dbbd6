#!/usr/bin/env bash
# Start-up time: from exec to the first answered bus request. The bus is served only once the
# start sequence has ended, so this bounds the time to the tray icon (added early in that
# sequence) from above; the splash stays up on its own timer and costs nothing here.
# Goal: at most 300 ms. Usage: startup.sh [RUNS] [offscreen|x11]
runs=${1:-10}
mode=${2:-}
if [[ -z $mode ]]; then
  "$0" "$runs" offscreen
  command -v xvfb-run >/dev/null && xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$runs" x11
  exit 0
fi
source "$(dirname "$0")/lib.sh"
[[ $mode == offscreen ]] && export QT_QPA_PLATFORM=offscreen
start_bus
start_sim cm11a
mkdir -p "$WORK/prog"; cp "$BIN/domira" "$WORK/prog/"
printf '[Domira]\nInterface=CM11A\nDisplayClock=False\n[Ports]\nCOM1=%s\n' "$WORK/com1" >"$WORK/prog/Domira.INI"
times=()
for _ in $(seq "$runs"); do
  t0=$(date +%s%N)
  "$WORK/prog/domira" >>"$WORK/domira.log" 2>&1 &
  pid=$!
  until gdbus call --session --dest org.domira.Domira --object-path /Domira \
      --method org.domira.Domira.Request lblDDEStatus >/dev/null 2>&1; do sleep 0.005; done
  t1=$(date +%s%N)
  times+=($(( (t1 - t0) / 1000000 )))
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
done
printf '%s\n' "${times[@]}" | sort -n | awk -v m="$mode" '{ a[NR] = $1 } END {
  printf "%s start-up: min %d ms, median %d ms, max %d ms over %d runs (goal <= 300 ms)\n",
         m, a[1], a[int((NR + 1) / 2)], a[NR], NR }'
