#!/usr/bin/env bash
# Run by scripts/check-package inside a freshly booted Debian 12 root, as root, beside the two
# packages: installs domira-server as an administrator would and checks the service end to end
# under the live systemd. Writes "ok ..." or "FAIL ..." a check, then "RESULT: PASS" or
# "RESULT: FAIL".
set -uo pipefail
export DEBIAN_FRONTEND=noninteractive PATH=/usr/sbin:/usr/bin:/sbin:/bin
failures=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); return 1; }
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
finish() {
  ((failures == 0)) && echo "RESULT: PASS" || echo "RESULT: FAIL ($failures)"
  exit 0
}
# wait_for SECONDS COMMAND...: until the command succeeds, polling twice a second.
wait_for() {
  local tries=$(($1 * 2))
  shift
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}
cd /root/check
echo "== $(. /etc/os-release; echo "$PRETTY_NAME"), systemd $(systemctl --version | awk 'NR==1 {print $2}')"

mirror=$(cat mirror)
echo "deb $mirror bookworm main" >/etc/apt/sources.list
apt-get update -qq >apt.log 2>&1 || { fail "apt-get update"; finish; }
before=$(dpkg-query -W -f '${Package}\n' | sort)
server=$(ls domira-server_*.deb)
if apt-get install -y -q "./$server" >>apt.log 2>&1; then ok "apt-get install ./$server"; else
  fail "apt-get install ./$server"; tail -20 apt.log; finish
fi
added=$(comm -13 <(echo "$before") <(dpkg-query -W -f '${Package}\n' | sort))
echo "     installed $(wc -l <<<"$added") packages, $(dpkg-query -W -f '${Installed-Size}\n' $added |
  awk '{s += $1} END {printf "%.0f MB", s / 1024}')"
desktop=$(grep -E '^(libx11|libxcb|libxext|libgl1|libglx|libegl|libgles|libopengl|libgbm|libdrm|mesa|libllvm|x11-|xserver|libqt6gui|libqt6widgets|libwayland)' <<<"$added" | tr '\n' ' ')
check "no X11, Mesa, LLVM or Qt Gui package pulled in ${desktop:+(pulled: $desktop)}" test -z "$desktop"
check "group domira made" getent group domira >/dev/null

# alice runs the machine's service; bob may drive it; carol may not.
useradd -m alice && useradd -m -G domira bob && useradd -m carol
sim_log=/root/check/x10sim.log
x10sim --interface cm11a </dev/null >"$sim_log" 2>&1 &
sim=$!
wait_for 10 test -s "$sim_log"
device=$(head -1 "$sim_log")
# Like a real serial port: root's, for group dialout, which the unit gives the service.
chgrp dialout "$device" && chmod 660 "$device"
# A broker on 127.0.0.1 only, as Debian's mosquitto listens by default.
apt-get install -y -q --no-install-recommends mosquitto mosquitto-clients >>apt.log 2>&1 ||
  fail "apt-get install mosquitto"
install -d -o alice -m 700 /home/alice/.config /home/alice/.config/Domira
printf '[Domira]\nInterface=CM11A\nCommPort=1\nLogOutgoingTransmissions=True\n[Ports]\nCOM1=%s\n[MQTT]\nHost=127.0.0.1\n' "$device" >/home/alice/.config/Domira/Domira.INI
chown alice /home/alice/.config/Domira/Domira.INI

systemctl enable --now domira@alice.service >/dev/null 2>&1
state() { systemctl show "$1" -p ActiveState --value; }
check "domira@alice active (READY reached)" test "$(state domira@alice.service)" = active
[[ $(state domira@alice.service) == active ]] ||
  journalctl -u domira@alice.service -q -n 20 -o cat | sed 's/^/     | /'
mainpid() { systemctl show "$1" -p MainPID --value; }
check "domira@alice enabled at boot" test -L /etc/systemd/system/multi-user.target.wants/domira@alice.service
pid=$(mainpid domira@alice.service)
check "domirad runs as alice" test "$pid" != 0 -a "$(stat -c %U "/proc/$pid")" = alice
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)
said=$(runuser -u bob -- domira-ctl --system-bus send A,1,ON 2>&1)
check "bob (group domira): domira-ctl --system-bus send A,1,ON -> $said" test "$said" = "~A~1~ON;OK"
check "x10sim switched A1 on" grep -q "module A1 ON" "$sim_log"
said=$(mosquitto_sub -h 127.0.0.1 -t domira/status -C 1 -W 10 2>&1)
check "MQTT: domira/status says $said" test "$said" = online
mosquitto_pub -h 127.0.0.1 -t domira/command -m A,3,ON
check "MQTT: domira/command A,3,ON switched A3 on" wait_for 10 grep -q "module A3 ON" "$sim_log"
said=$(runuser -u carol -- domira-ctl --system-bus status 2>&1)
status=$?
check "carol (outsider) refused, status $status: $said" test "$status" -ne 0 -a -n "$(grep -o 'group domira' <<<"$said")"
said=$(domira-ctl --system-bus status 2>&1)
check "root refused with the same advice: $said" grep -q "adduser" <<<"$said"

# The journal: one priority a line, no second time stamp.
at() { journalctl -u domira@alice.service -p "$1..$1" -q -o cat; }
check "journal: the command's line at info, without its own time stamp" grep -qx '\[DDE\] ~A~1~ON;OK' <(at info)
runuser -u bob -- domira-ctl --system-bus send A,1,ONN >/dev/null 2>&1
check "journal: a refused line at warning" grep -qx '\[DDE\] ~A~1~ONN; Syntax Error' <(at warning)
echo "     the service's last lines in the journal:"
journalctl -u domira@alice.service -q -o json -n 4 | grep -o '"PRIORITY":"[0-9]"\|"MESSAGE":"[^"]*"' |
  paste - - | sed 's/^/     | /'
echo "     waiting 30 s for the bus daemon's refusals"
sleep 1
mark=$(date '+%Y-%m-%d %H:%M:%S')
sleep 30
# Only the service's own calls count; the refusals of carol and root above were asked for.
refused=$(journalctl --since "$mark" -q -o cat | grep -iE 'rejected|refused|denied' |
  grep -v 'comm="domira-ctl' | sed -n 1p)
check "no refused call in the journal over 30 s ${refused:+($refused)}" test -z "$refused"
cpu=$(systemctl show domira@alice.service -p CPUUsageNSec --value)

# Hardening as the live systemd rates it.
exposure=$(systemd-analyze security domira@alice.service 2>/dev/null | awk '/Overall exposure/ {print $(NF-2)}')
check "system unit exposure $exposure <= 2.5" awk -v e="$exposure" 'BEGIN {exit !(e != "" && e <= 2.5)}'

# kill -9: systemd starts it again.
pid=$(mainpid domira@alice.service)
((pid > 0)) && kill -9 "$pid"
wait_for 20 test "$(mainpid domira@alice.service)" != "$pid" -a "$(state domira@alice.service)" = active
check "kill -9: started again" test "$(state domira@alice.service)" = active
said=$(runuser -u bob -- domira-ctl --system-bus send A,1,OFF 2>&1)
check "after the restart: send A,1,OFF -> $said" test "$said" = "~A~1~OFF;OK"

# Stop saves the settings (the save writes every user-command key).
systemctl stop domira@alice.service
check "stop saved the settings" grep -q '^Command64=' /home/alice/.config/Domira/Domira.INI
systemctl start domira@alice.service

# The user's own unit, on a session bus of a lingering user.
useradd -m -G dialout dave && loginctl enable-linger dave
uid=$(id -u dave)
wait_for 20 test -S "/run/user/$uid/bus"
as_dave() { runuser -u dave -- env XDG_RUNTIME_DIR=/run/user/$uid DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/$uid/bus "$@"; }
install -d -o dave -m 700 /home/dave/.config /home/dave/.config/Domira
printf '[Domira]\nInterface=CM11A\nCommPort=1\n[Ports]\nCOM1=%s\n' "$device" >/home/dave/.config/Domira/Domira.INI
chown dave /home/dave/.config/Domira/Domira.INI
systemctl stop domira@alice.service # the one simulator serves one program at a time
as_dave systemctl --user enable --now domira.service >/dev/null 2>&1
check "dave's user unit active" test "$(as_dave systemctl --user show domira.service -p ActiveState --value)" = active
[[ $(as_dave systemctl --user show domira.service -p ActiveState --value) == active ]] ||
  journalctl _SYSTEMD_USER_UNIT=domira.service -q -n 20 -o cat | sed 's/^/     | /'

said=$(as_dave domira-ctl send B,1,ON 2>&1)
check "dave: domira-ctl send B,1,ON (serial port through group dialout) -> $said" test "$said" = "~B~1~ON;OK"
# dave's service has neither MQTT nor a web page: no back-end module is loaded.
sleep 5
drss=$(awk '/VmRSS/ {print $2}' "/proc/$(as_dave systemctl --user show domira.service -p MainPID --value)/status" 2>/dev/null)
exposure=$(as_dave systemd-analyze --user security domira.service 2>/dev/null | awk '/Overall exposure/ {print $(NF-2)}')
check "user unit exposure $exposure <= 3.0" awk -v e="$exposure" 'BEGIN {exit !(e != "" && e <= 3.0)}' ||
  as_dave systemd-analyze --user security domira.service 2>/dev/null | grep '^✗' | sed 's/^/     | /'

as_dave systemctl --user stop domira.service
check "dave's unit saved its settings on stop" grep -q '^Command64=' /home/dave/.config/Domira/Domira.INI
as_dave systemctl --user start domira.service

# An upgrade restarts what runs.
as_dave systemctl --user stop domira.service
systemctl start domira@alice.service
as_dave systemctl --user start domira.service
pid=$(mainpid domira@alice.service)
dpid=$(as_dave systemctl --user show domira.service -p MainPID --value)
apt-get install -y -q --reinstall "./$server" >>apt.log 2>&1
check "upgrade restarted domira@alice" test "$(mainpid domira@alice.service)" != "$pid" -a "$(state domira@alice.service)" = active
check "upgrade restarted dave's unit" test "$(as_dave systemctl --user show domira.service -p MainPID --value)" != "$dpid"

# Remove stops and disables; purge leaves no link behind.
apt-get remove -y -q domira-server >>apt.log 2>&1
running() { grep -lx domirad /proc/[0-9]*/comm 2>/dev/null; }
check "remove: nothing runs domirad" test -z "$(running)"
check "remove: domira@alice no longer enabled" test ! -e /etc/systemd/system/multi-user.target.wants/domira@alice.service -a ! -L /etc/systemd/system/multi-user.target.wants/domira@alice.service
apt-get purge -y -q domira-server >>apt.log 2>&1
dangling=$(find /etc/systemd -xtype l -name 'domira*' | tr '\n' ' ')
check "purge: no dangling link ${dangling}" test -z "$dangling"
kill "$sim" 2>/dev/null

[[ $cpu =~ ^[0-9]+$ ]] || cpu=0
echo "     domirad idle: ${rss:-?} kB resident with MQTT (alice), ${drss:-?} kB with the serial interface only (dave), CPU $((cpu / 1000000)) ms in the first ~35 s"
finish
