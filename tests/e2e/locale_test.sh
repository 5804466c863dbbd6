#!/usr/bin/env bash
# End to end: numbers read the same whatever the user's locale. Under a German locale (decimal
# comma) a unit of 1.7 is still unit 2 and domira-ctl still takes --timeout 1.5. The locale is
# built into the work folder, so the machine's own locales are never changed.
# Run under dbus-run-session. Usage: locale_test.sh BIN_DIR
BIN=$1
source "$(dirname "$0")/lib.sh"

command -v localedef >/dev/null || { echo "SKIP: no localedef"; exit 77; }
mkdir "$work/locales"
localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" 2>"$work/localedef.err" ||
    { echo "SKIP: no German locale source to build"; exit 77; }
export LOCPATH=$work/locales
# The shell itself does not see LOCPATH and says so; the programs it starts do.
export LC_ALL=de_DE.UTF-8 2>/dev/null
[[ $(/usr/bin/printf "%.1f" 1,5 2>/dev/null) == "1,5" ]] || fail "the German locale does not take"

start_sim
start_domira $'Interface=CM11A\nDisplayClock=False\nInterval=300'

out=$(timeout 60 "$BIN/domira-ctl" send A,1.7,ON --timeout 30.5) || fail "send ended as '$out'"
state=$(timeout 10 "$BIN/domira-ctl" state A2) || fail "no state of A2: '$state'"
[[ $state == "A2 on "* ]] || fail "A,1.7,ON did not reach unit 2: '$state'"
echo "PASS"
