# Shared pieces of the benchmark scripts: a private session bus, the simulator on a pseudo-terminal,
# and Domira in a program folder of its own. Source it; set BIN to the build's bin folder first.
set -euo pipefail
BIN=${BIN:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/bin}
WORK=$(mktemp -d /tmp/domira-bench-XXXXXX)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

start_bus() {
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$WORK/bus.address" 4>"$WORK/bus.pid"
  export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$WORK/bus.address")
  PIDS+=("$(cat "$WORK/bus.pid")")
}

# start_sim INTERFACE [x10sim options...]: the simulator on $WORK/com1.
start_sim() {
  local interface=$1; shift
  mkfifo "$WORK/sim.in"
  "$BIN/x10sim" --interface "$interface" --link "$WORK/com1" "$@" <"$WORK/sim.in" >"$WORK/sim.log" 2>&1 &
  PIDS+=($!)
  exec 7>"$WORK/sim.in"   # keeps the simulator's stdin open; `echo cmd >&7` talks to it
  for _ in $(seq 100); do [[ -e "$WORK/com1" ]] && return; sleep 0.05; done
  echo "simulator did not start" >&2; exit 1
}

# start_domira INI_TEXT [ARGUMENTS...]: Domira ($DOMIRA_PROGRAM, default domira) in $WORK/prog
# with that Domira.INI; sets DOMIRA_PID. Its output goes to $DOMIRA_OUT and $DOMIRA_ERR (both
# $WORK/domira.log unless set).
start_domira() {
  local program=${DOMIRA_PROGRAM:-domira}
  mkdir -p "$WORK/prog"
  cp "$BIN/$program" "$WORK/prog/"
  printf '%s\n[Ports]\nCOM1=%s\n' "$1" "$WORK/com1" >"$WORK/prog/Domira.INI"
  shift
  if [[ -n ${DOMIRA_OUT:-}${DOMIRA_ERR:-} ]]; then
    "$WORK/prog/$program" "$@" >"${DOMIRA_OUT:-/dev/null}" 2>"${DOMIRA_ERR:-/dev/null}" &
  else
    "$WORK/prog/$program" "$@" >"$WORK/domira.log" 2>&1 &
  fi
  DOMIRA_PID=$!
  PIDS+=("$DOMIRA_PID")
  for _ in $(seq 200); do
    gdbus call --session --dest org.domira.Domira --object-path /Domira \
      --method org.domira.Domira.Request lblDDEStatus >/dev/null 2>&1 && return
    sleep 0.05
  done
  echo "domira did not start" >&2; exit 1
}

execute() {
  gdbus call --session --dest org.domira.Domira --object-path /Domira \
    --method org.domira.Domira.Execute "$1" >/dev/null
}

# CPU time (user + system) of a process in milliseconds.
cpu_ms() {
  local tck; tck=$(getconf CLK_TCK)
  awk -v t="$tck" '{ print ($14 + $15) * 1000 / t }' "/proc/$1/stat"
}

# CPU time of a process in microseconds, from the scheduler's own count (nanoseconds) summed over
# its threads: an idle program uses less than one 10 ms tick of cpu_ms in a minute.
cpu_us() {
  cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { printf "%.0f\n", t / 1000 }'
}

peak_rss_kb() { awk '/VmHWM/ { print $2 }' "/proc/$1/status"; }

machine() {
  printf '%s, %s cores, %s; %s\n' "$(uname -m)" "$(nproc)" \
    "$(awk -F: '/model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//')" "$(date -u +%F)"
}
