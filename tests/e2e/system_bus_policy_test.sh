#!/usr/bin/env bash
# The system bus policy as installed: on a private system bus that includes it, Domira running
# as a service user with the supplementary group domira owns org.domira.Domira, a member of group
# domira drives it, and a user outside the group can neither call it nor own the name.
#
# The users and the group exist only inside a private mount namespace, over copies of
# /etc/passwd and /etc/group; the machine's own files are never changed. Needs root.
# Usage: system_bus_policy_test.sh BIN_DIR POLICY_FILE
set -euo pipefail
bin=$(realpath "$1")
policy=$(realpath "$2")

if [[ ${DOMIRA_IN_NAMESPACE:-} != 1 ]]; then
    [[ $(id -u) == 0 ]] || { echo "SKIP: needs root for its users of its own"; exit 77; }
    for tool in unshare setpriv dbus-daemon gdbus; do
        command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
    done
    # A container without the right to make mount namespaces cannot run this test.
    unshare --mount --propagation private true 2>/dev/null ||
        { echo "SKIP: no private mount namespace"; exit 77; }
    DOMIRA_IN_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/domira-policy.XXXXXX")
chmod 755 "$work"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    local f
    for f in "$work"/*.err; do [[ -f $f ]] && cat "$f" >&2; done
    exit 1
}

# Numbers nobody on this machine uses.
free_id() {
    local id=$1
    while getent passwd "$id" >/dev/null || getent group "$id" >/dev/null; do ((id++)); done
    echo "$id"
}
gid=$(getent group domira | cut -d: -f3 || true)
service=$(free_id 61000)
member=$(free_id $((service + 1)))
outsider=$(free_id $((member + 1)))
cp /etc/passwd "$work/passwd"
cp /etc/group "$work/group"
for u in service member outsider; do
    printf 'domira-%s:x:%s:%s::%s:/usr/sbin/nologin\n' "$u" "${!u}" "${!u}" "$work" >>"$work/passwd"
    printf 'domira-%s:x:%s:\n' "$u" "${!u}" >>"$work/group"
done
# The service user is no member in the group file: like the unit, it gets the group at start.
if [[ -z $gid ]]; then
    gid=$(free_id 62000)
    printf 'domira:x:%s:domira-member\n' "$gid" >>"$work/group"
else
    sed -i "s/^\(domira:[^:]*:[^:]*:\)\(.*\)$/\1domira-member,\2/; s/,$//" "$work/group"
fi
mount --bind "$work/passwd" /etc/passwd
mount --bind "$work/group" /etc/group

# A system bus of its own: the default policy of a system bus, and the file under test.
cat >"$work/bus.conf" <<CONF
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Introspectable"/>
  </policy>
  <include>$policy</include>
</busconfig>
CONF
mkfifo "$work/bus.address"
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=3 3>"$work/bus.address" \
    2>"$work/bus.err" &
pids+=($!)
IFS= read -r -t 20 address <"$work/bus.address" || fail "the private system bus did not start"
export DBUS_SYSTEM_BUS_ADDRESS=$address
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

as() {
    local uid=$1
    shift
    setpriv --reuid="$uid" --regid="$uid" --init-groups --inh-caps=-all "$@"
}
call_as() {
    as "$1" gdbus call --system --dest org.domira.Domira --object-path /Domira \
        --method "org.domira.Domira.$2" "$3" 2>&1
}

mkdir "$work/prog"
cp "$bin/domirad" "$work/prog/"
printf '[Domira]\nInterface=CM11A\nDisplayClock=False\n[Ports]\nCOM1=%s/none\n' "$work" \
    >"$work/prog/Domira.INI"
chown -R "$service" "$work/prog"
HOME=$work/prog setpriv --reuid="$service" --regid="$service" --groups="$gid" --inh-caps=-all \
    "$work/prog/domirad" --system-bus 2>"$work/domira.err" &
domira_pid=$!
pids+=("$domira_pid")
gdbus wait --system --timeout 20 org.domira.Domira || fail "the service user could not own the name"

said=$(call_as "$member" Execute SUSPEND || true)
[[ $said == "()" ]] || fail "a member of group domira could not call: $said"
[[ $(call_as "$member" Request lblDDEStatus) == *"SUSPEND"* ]] ||
    fail "a member of group domira got no answer: $(call_as "$member" Request lblDDEStatus)"
# domira-ctl send waits for the outcome in the label's change signal: members hear it.
cp "$bin/domira-ctl" "$work/"
said=$(as "$member" "$work/domira-ctl" --system-bus send UNSUSPEND --timeout 20 2>&1 || true)
[[ $said == "UNSUSPEND;OK" ]] || fail "domira-ctl --system-bus send as a member: $said"
for method in Execute Request; do
    said=$(call_as "$outsider" "$method" lblDDEStatus || true)
    [[ $said == *org.freedesktop.DBus.Error.AccessDenied* ]] ||
        fail "a user outside group domira called $method: $said"
done
# domira-ctl says who may call and how to join, not the bus daemon's match rules.
status=0
said=$(as "$outsider" "$work/domira-ctl" --system-bus status 2>&1) || status=$?
[[ $status == 2 && $said == *"only members of group domira"*"adduser USER domira"* &&
    $said != *"matched rules"* ]] || fail "domira-ctl refused, status $status: $said"

kill -TERM "$domira_pid"
wait "$domira_pid" || fail "the service ended with $?"
mkdir "$work/other"
cp "$bin/domirad" "$work/prog/Domira.INI" "$work/other/"
chown -R "$outsider" "$work/other"
mkfifo "$work/outsider.err"
HOME=$work/other setpriv --reuid="$outsider" --regid="$outsider" --init-groups --inh-caps=-all \
    "$work/other/domirad" --system-bus 2>"$work/outsider.err" &
outsider_pid=$!
pids+=("$outsider_pid")
IFS= read -r -t 20 said <"$work/outsider.err" || true
# The refusal gives its reason; with no MQTT either, the service has nothing to serve.
[[ $said == *"the system bus refused the name org.domira.Domira: "?*"nothing to serve"* &&
    $said != *": ,"* ]] || fail "a user outside group domira could own the name: $said"
status=0
wait "$outsider_pid" || status=$?
((status == 3)) || fail "a service with nothing to serve ended with $status"
echo "PASS"
