#!/usr/bin/env bash
# The web page: idle CPU over SECONDS with [Web] off and with it on but no page open (goal: the
# same), then the time from a command's outcome to the page in headless Chromium (goal: within
# 100 ms), measured by the end-to-end test's browser driver.
# Usage: web_page.sh [SECONDS]
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
seconds=${1:-30}
start_bus
start_sim cm11a
printf 'pw\n' >"$WORK/password"
idle() {
  start_domira $'[Domira]\nInterface=CM11A\nDisplayClock=False\n'"$1"
  sleep 2
  local before after
  before=$(cpu_ms "$DOMIRA_PID"); sleep "$seconds"; after=$(cpu_ms "$DOMIRA_PID")
  awk -v a="$before" -v b="$after" -v s="$seconds" -v what="$2" \
    'BEGIN { printf "web page %s, idle: %.0f ms CPU in %d s = %.3f %% of one core\n", what, b-a, s, (b-a)/(s*10) }'
  kill "$DOMIRA_PID"; wait "$DOMIRA_PID" 2>/dev/null || true
}
idle "" "off"
idle $'[Web]\nListen=127.0.0.1:'$((20000 + RANDOM % 20000))$'\nPasswordFile='"$WORK/password" "on, no page open"
dbus-run-session -- bash "$(dirname "$0")/../tests/e2e/web_page_test.sh" "$BIN" "$WORK/shots" --measure 2>/dev/null |
  grep 'from the outcome'
