#!/usr/bin/env bash
# The systemd units as `cmake --install` writes them pass systemd-analyze verify without a
# word: installed under a prefix of their own, so the program they start is there; the manual
# pages are installed beside them.
# Usage: units_test.sh BUILD_DIR
set -euo pipefail
build=$1
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/domira-units.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
units=$work/prefix/lib/systemd
grep -qx "ExecStart=$work/prefix/sbin/domirad --log-stdout" "$units/user/domira.service" ||
    fail "the user unit does not start the installed program"
grep -qx "ExecStart=$work/prefix/sbin/domirad --log-stdout --system-bus" \
    "$units/system/domira@.service" || fail "the system unit does not start the installed program"

# verify() UNIT [--user]: no error and no warning.
verify() {
    local unit=$1 said status=0
    shift
    said=$(MANPATH=$work/prefix/share/man XDG_RUNTIME_DIR=$work/runtime \
        systemd-analyze "$@" verify "$unit" 2>&1) || status=$?
    ((status == 0)) && [[ -z $said ]] || fail "systemd-analyze $* verify $(basename "$unit"):"$'\n'"$said"
}
mkdir -m 700 "$work/runtime"
verify "$units/user/domira.service" --user
verify "$units/system/domira@.service"
# A template is checked fully only as an instance.
cp "$units/system/domira@.service" "$work/domira@alice.service"
verify "$work/domira@alice.service"
# The manual pages come with a plain install too.
for page in man1/domira.1.gz man8/domirad.8.gz man1/domira-ctl.1.gz man1/x10sim.1.gz; do
    [[ -s $work/prefix/share/man/$page ]] || fail "cmake --install put no $page"
done
echo "PASS"
