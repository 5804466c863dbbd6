#!/usr/bin/env bash
# cpack -G DEB makes two packages from one build: domira-server (the service without Qt Gui or
# Widgets, the client, the simulator, units, bus files, manual pages) and domira (the tray
# program, help page, desktop entry, icons), which depends on the first.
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
server=$(ls "$work"/domira-server_*.deb)
desktop=$(ls "$work"/domira_*.deb)

# holds DEB LIST: the package's files (not folders) are the list.
holds() {
    local files
    files=$(dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sort)
    [[ $files == "$(sort <<<"$2")" ]] ||
        fail "$(basename "$1") holds"$'\n'"$files"$'\n'"expected"$'\n'"$(sort <<<"$2")"
}
# The back-end modules, in the library folder the build was configured with.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
holds "$server" "./usr/bin/domira-ctl
./usr/bin/x10sim
./usr/sbin/domirad
./usr/$libdir/domira/libdomira-mqtt.so
./usr/$libdir/domira/libdomira-usb.so
./usr/$libdir/domira/libdomira-web.so
./usr/lib/systemd/system/domira@.service
./usr/lib/systemd/user/domira.service
./usr/lib/udev/rules.d/60-domira-x10.rules
./usr/share/bash-completion/completions/domira-ctl
./usr/share/dbus-1/interfaces/org.domira.Domira.xml
./usr/share/dbus-1/system.d/org.domira.Domira.conf
./usr/share/doc/domira-server/changelog.Debian.gz
./usr/share/doc/domira-server/copyright
./usr/share/lintian/overrides/domira-server
./usr/share/man/man1/domira-ctl.1.gz
./usr/share/man/man1/x10sim.1.gz
./usr/share/man/man8/domirad.8.gz"
holds "$desktop" './usr/bin/domira
./usr/share/applications/org.domira.Domira.desktop
./usr/share/doc/domira/changelog.Debian.gz
./usr/share/doc/domira/copyright
./usr/share/domira/Domira.html
./usr/share/icons/hicolor/16x16/apps/org.domira.Domira.png
./usr/share/icons/hicolor/32x32/apps/org.domira.Domira.png
./usr/share/icons/hicolor/48x48/apps/org.domira.Domira.png
./usr/share/icons/hicolor/scalable/apps/org.domira.Domira.svg
./usr/share/lintian/overrides/domira
./usr/share/man/man1/domira.1.gz'

# depends DEB WANTED UNWANTED: Depends names each of WANTED and none of UNWANTED.
depends() {
    local field needed
    field=$(dpkg-deb -f "$1" Depends)
    for needed in $2; do
        [[ ", $field," == *", $needed "* || ", $field," == *", $needed,"* ]] ||
            fail "$(basename "$1"): Depends lacks $needed: $field"
    done
    for needed in $3; do
        [[ ", $field," != *", $needed "* && ", $field," != *", $needed,"* ]] ||
            fail "$(basename "$1"): Depends names $needed: $field"
    done
}
depends "$server" "adduser dbus libqt6core6 libqt6dbus6 libqt6serialport6 libsystemd0 libc6 \
    libmosquitto1 libmicrohttpd12 libusb-1.0-0" \
    "libqt6gui6 libqt6widgets6 libgl1 libopengl0"
depends "$desktop" "domira-server libqt6gui6 libqt6widgets6" ""
[[ $(dpkg-deb -f "$server" Depends) == *"default-dbus-session-bus | dbus-session-bus"* ]] ||
    fail "the server package brings no session bus for the user unit"
[[ $(dpkg-deb -f "$desktop" Depends) == *"domira-server (= $(dpkg-deb -f "$server" Version))"* ]] ||
    fail "the desktop package does not depend on this very server package"

# The units start the program where the package puts it; the scripts make the group, restart on
# upgrade, stop and disable on removal.
dpkg-deb -x "$server" "$work/root"
grep -qx "ExecStart=/usr/sbin/domirad --log-stdout --system-bus" \
    "$work/root/usr/lib/systemd/system/domira@.service" || fail "the system unit's ExecStart"
grep -qx "ExecStart=/usr/sbin/domirad --log-stdout" \
    "$work/root/usr/lib/systemd/user/domira.service" || fail "the user unit's ExecStart"
dpkg-deb -e "$server" "$work/control"
grep -q "addgroup --quiet --system domira" "$work/control/postinst" || fail "postinst makes no group"
grep -q "try-restart 'domira@\*.service'" "$work/control/postinst" || fail "postinst restarts nothing"
grep -q "stop 'domira@\*.service'" "$work/control/prerm" || fail "prerm stops nothing"
# Run with stand-ins: the udev rule is applied to the adapters already plugged in.
mkdir -p "$work/stub"
for tool in getent addgroup systemctl deb-systemd-invoke udevadm; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$work/called" >"$work/stub/$tool"
    chmod +x "$work/stub/$tool"
done
PATH="$work/stub:$PATH" sh "$work/control/postinst" configure >/dev/null ||
    fail "postinst configure failed"
grep -qx "udevadm trigger --subsystem-match=usb --attr-match=idVendor=0bc7 --action=add" \
    "$work/called" || fail "postinst left the plugged-in adapters alone: $(cat "$work/called")"
for script in postinst prerm postrm; do
    sh -n "$work/control/$script" || fail "$script is no shell script"
done
if command -v lintian >/dev/null; then
    said=$(lintian --fail-on error,warning "$server" "$desktop" 2>&1) ||
        fail "lintian:"$'\n'"$said"
fi
echo "PASS"
