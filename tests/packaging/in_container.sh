#!/usr/bin/env bash
# Run by scripts/check-package inside a freshly booted Debian 12 root, as root, beside the two
# packages: installs domira-server as an administrator would and checks the service end to end
# under the live systemd. Writes "ok ..." or "FAIL ..." a check, then "RESULT: PASS" or
# "RESULT: FAIL".
set -uo pipefail
export DEBIAN_FRONTEND=noninteractive PATH=/usr/sbin:/usr/bin:/sbin:/bin
failures=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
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
desktop=$(grep -E '^(libx11|libxcb|libxext|libgl|libegl|libgbm|libdrm|mesa|libllvm|x11-|xserver|libqt6gui|libqt6widgets|libwayland)' <<<"$added" | tr '\n' ' ')
check "no X11, Mesa, LLVM or Qt Gui package pulled in ${desktop:+(pulled: $desktop)}" test -z "$desktop"
check "group domira made" getent group domira

# alice runs the machine's service; bob may drive it; carol may not.
useradd -m alice && useradd -m -G domira bob && useradd -m carol
sim_log=/root/check/x10sim.log
x10sim --interface cm11a </dev/null >"$sim_log" 2>&1 &
sim=$!
wait_for 10 test -s "$sim_log"
device=$(head -1 "$sim_log")
chown alice "$device"
install -d -o alice -m 700 /home/alice/.config /home/alice/.config/Domira
printf '[Domira]\nInterface=CM11A\nCommPort=1\n[Ports]\nCOM1=%s\n' "$device" >/home/alice/.config/Domira/Domira.INI
chown alice /home/alice/.config/Domira/Domira.INI

systemctl enable --now domira@alice.service >/dev/null 2>&1
state() { systemctl show "$1" -p ActiveState --value; }
check "domira@alice active (READY reached)" test "$(state domira@alice.service)" = active
check "domira@alice enabled at boot" test -L /etc/systemd/system/multi-user.target.wants/domira@alice.service
check "domirad runs as alice" test "$(ps -o user= -C domirad | head -1)" = alice
rss=$(awk '/VmRSS/ {print $2}' "/proc/$(systemctl show domira@alice -p MainPID --value)/status")
said=$(runuser -u bob -- domira-ctl --system-bus send A,1,ON 2>&1)
check "bob (group domira): domira-ctl --system-bus send A,1,ON -> $said" test "$said" = "~A~1~ON;OK"
check "x10sim switched A1 on" grep -q "module A1 ON" "$sim_log"
said=$(runuser -u carol -- domira-ctl --system-bus status 2>&1)
status=$?
check "carol (outsider) refused, status $status: $said" test "$status" -ne 0 -a -n "$(grep -o 'group domira' <<<"$said")"
said=$(domira-ctl --system-bus status 2>&1)
check "root refused with the same advice: $said" grep -q "adduser" <<<"$said"

# The journal: one priority a line, no second time stamp.
journal=$(journalctl -u domira@alice.service -o json --output-fields=MESSAGE,PRIORITY)
check "journal: the command's line at info, without its own time stamp" \
  grep -q '"MESSAGE":"\[DDE\] ~A~1~ON;OK".*"PRIORITY":"6"\|"PRIORITY":"6".*"MESSAGE":"\[DDE\] ~A~1~ON;OK"' <<<"$journal"
runuser -u bob -- domira-ctl --system-bus send A,1,ONN >/dev/null 2>&1
sleep 1
check "journal: a refused line at warning" test -n "$(journalctl -u domira@alice.service -p warning..warning -g 'Syntax Error' -q -o cat)"

echo "     waiting 30 s for the bus daemon's refusals"
mark=$(date '+%Y-%m-%d %H:%M:%S')
sleep 30
refused=$(journalctl --since "$mark" -q -o cat | grep -iE 'rejected|refused|denied' | head -3)
check "no refused call in the journal over 30 s ${refused:+($refused)}" test -z "$refused"
cpu=$(systemctl show domira@alice.service -p CPUUsageNSec --value)

# Hardening as the live systemd rates it.
exposure=$(systemd-analyze security domira@alice.service 2>/dev/null | awk '/Overall exposure/ {print $(NF-2)}')
check "system unit exposure $exposure <= 2.5" awk -v e="$exposure" 'BEGIN {exit !(e != "" && e <= 2.5)}'

# kill -9: systemd starts it again.
pid=$(systemctl show domira@alice -p MainPID --value)
kill -9 "$pid"
wait_for 20 test "$(systemctl show domira@alice -p MainPID --value)" != "$pid" -a "$(state domira@alice.service)" = active
check "kill -9: started again" test "$(state domira@alice.service)" = active
said=$(runuser -u bob -- domira-ctl --system-bus send A,1,OFF 2>&1)
check "after the restart: send A,1,OFF -> $said" test "$said" = "~A~1~OFF;OK"

# Stop saves the settings (the save writes every user-command key).
systemctl stop domira@alice.service
check "stop saved the settings" grep -q '^Command64=' /home/alice/.config/Domira/Domira.INI
systemctl start domira@alice.service

# The user's own unit, on a session bus of a lingering user.
useradd -m dave && loginctl enable-linger dave
uid=$(id -u dave)
wait_for 20 test -S "/run/user/$uid/bus"
as_dave() { runuser -u dave -- env XDG_RUNTIME_DIR=/run/user/$uid DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/$uid/bus "$@"; }
as_dave systemctl --user enable --now domira.service >/dev/null 2>&1
check "dave's user unit active" test "$(as_dave systemctl --user show domira.service -p ActiveState --value)" = active
said=$(as_dave domira-ctl status 2>&1)
check "dave: domira-ctl status answers ($said)" test $? -eq 0
exposure=$(as_dave systemd-analyze --user security domira.service 2>/dev/null | awk '/Overall exposure/ {print $(NF-2)}')
check "user unit exposure $exposure <= 3.0" awk -v e="$exposure" 'BEGIN {exit !(e != "" && e <= 3.0)}'

# An upgrade restarts what runs.
pid=$(systemctl show domira@alice -p MainPID --value)
dpid=$(as_dave systemctl --user show domira.service -p MainPID --value)
apt-get install -y -q --reinstall "./$server" >>apt.log 2>&1
check "upgrade restarted domira@alice" test "$(systemctl show domira@alice -p MainPID --value)" != "$pid" -a "$(state domira@alice.service)" = active
check "upgrade restarted dave's unit" test "$(as_dave systemctl --user show domira.service -p MainPID --value)" != "$dpid"

# Remove stops and disables; purge leaves no link behind.
apt-get remove -y -q domira-server >>apt.log 2>&1
check "remove: nothing runs domirad" test -z "$(pgrep -x domirad)"
check "remove: domira@alice no longer enabled" test ! -e /etc/systemd/system/multi-user.target.wants/domira@alice.service -a ! -L /etc/systemd/system/multi-user.target.wants/domira@alice.service
apt-get purge -y -q domira-server >>apt.log 2>&1
dangling=$(find /etc/systemd -xtype l -name 'domira*' | tr '\n' ' ')
check "purge: no dangling link ${dangling}" test -z "$dangling"
kill "$sim" 2>/dev/null

echo "     domirad idle: ${rss} kB resident, CPU $((cpu / 1000000)) ms in the first ~35 s"
finish
