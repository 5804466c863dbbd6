#!/usr/bin/env bash
# cpack -G DEB makes one package with the programs, help, desktop entry, icons, units and bus
# files, that declares the Debian packages it needs.
# Usage: deb_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/domira-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$work"/domira_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "no single domira_*.deb: ${debs[*]}"
deb=${debs[0]}

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(sort <<'LIST'
./usr/bin/domira
./usr/bin/domira-ctl
./usr/bin/x10sim
./usr/lib/systemd/system/domira@.service
./usr/lib/systemd/user/domira.service
./usr/share/applications/org.domira.Domira.desktop
./usr/share/bash-completion/completions/domira-ctl
./usr/share/dbus-1/interfaces/org.domira.Domira.xml
./usr/share/dbus-1/system.d/org.domira.Domira.conf
./usr/share/domira/Domira.html
./usr/share/icons/hicolor/16x16/apps/org.domira.Domira.png
./usr/share/icons/hicolor/32x32/apps/org.domira.Domira.png
./usr/share/icons/hicolor/48x48/apps/org.domira.Domira.png
./usr/share/icons/hicolor/scalable/apps/org.domira.Domira.svg
LIST
)
[[ $files == "$expected" ]] || fail "the package holds"$'\n'"$files"$'\n'"expected"$'\n'"$expected"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in adduser dbus libqt6core6 libqt6dbus6 libqt6gui6 libqt6widgets6 libqt6serialport6 \
    libsystemd0 libstdc++6 libc6; do
    [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
        fail "Depends lacks $needed: $depends"
done
[[ $(dpkg-deb -f "$deb" Package Version) == $'Package: domira\nVersion: '* ]] ||
    fail "package name and version: $(dpkg-deb -f "$deb" Package Version)"

# The units start the program where the package puts it; postinst makes the group.
dpkg-deb -x "$deb" "$work/root"
grep -qx "ExecStart=/usr/bin/domira --headless --log-stdout --system-bus" \
    "$work/root/usr/lib/systemd/system/domira@.service" || fail "the system unit's ExecStart"
grep -qx "ExecStart=/usr/bin/domira --headless --log-stdout" \
    "$work/root/usr/lib/systemd/user/domira.service" || fail "the user unit's ExecStart"
dpkg-deb -e "$deb" "$work/control"
grep -q "addgroup --quiet --system domira" "$work/control/postinst" || fail "postinst makes no group"
echo "PASS"
