#!/usr/bin/env bash
# The systemd units as `cmake --install` writes them pass systemd-analyze verify without a
# word: installed under a prefix of their own, so the program they start is there.
# Usage: units_test.sh BUILD_DIR
set -euo pipefail
build=$1
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/domira-units.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
units=$work/prefix/lib/systemd
grep -qx "ExecStart=$work/prefix/bin/domira --headless --log-stdout" "$units/user/domira.service" ||
    fail "the user unit does not start the installed program"
grep -qx "ExecStart=$work/prefix/bin/domira --headless --log-stdout --system-bus" \
    "$units/system/domira@.service" || fail "the system unit does not start the installed program"

# verify() UNIT [--user]: no error and no warning.
verify() {
    local unit=$1 said status=0
    shift
    said=$(XDG_RUNTIME_DIR=$work/runtime systemd-analyze "$@" verify "$unit" 2>&1) || status=$?
    ((status == 0)) && [[ -z $said ]] || fail "systemd-analyze $* verify $(basename "$unit"):"$'\n'"$said"
}
mkdir -m 700 "$work/runtime"
verify "$units/user/domira.service" --user
verify "$units/system/domira@.service"
# A template is checked fully only as an instance.
cp "$units/system/domira@.service" "$work/domira@alice.service"
verify "$work/domira@alice.service"
echo "PASS"
