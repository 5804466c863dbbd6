#!/usr/bin/env bash
# End to end: the web page over TLS with a certificate of its own: the login's cookie is Secure,
# a change must come from the https origin, and plain HTTP gets no page. Run under
# dbus-run-session.
#
# Usage: web_tls_test.sh BIN_DIR
BIN=$1
source "$(dirname "$0")/lib.sh"
port=$((20000 + RANDOM % 20000))
url=https://127.0.0.1:$port
printf 'open sesame 42\n' >"$work/password"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null || fail "no certificate"

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/other-key.pem" -out "$work/other.pem" \
    -days 2 -subj /CN=other 2>/dev/null || fail "no second certificate"

# A certificate with another's key: the log says so and names both files.
start_sim
start_domira $'Interface=CM11A\nDisplayClock=False' \
    $'[Web]\nListen=127.0.0.1:'$port$'\nPasswordFile='$work/password$'\nTLS=True\nCertFile='$work/cert.pem$'\nKeyFile='$work/other-key.pem
eventually grep -q "CertFile=$work/cert.pem and KeyFile=$work/other-key.pem cannot serve TLS: .*match" \
    "$work/domira.err" || fail "no clear message for a certificate and key that do not match"
kill "$domira_pid"
wait "$domira_pid" || true
sed -i "s|^KeyFile=.*|KeyFile=$work/key.pem|" "$work/prog/Domira.INI"
run_domira
tls=(--cacert "$work/cert.pem")
eventually curl -fso /dev/null "${tls[@]}" "$url/" || fail "the page is not served over TLS"

# TLS 1.0 and 1.1 are refused, even to a client that would take them; 1.2 and Python's default
# client are served.
for version in -tls1 -tls1_1; do
    if openssl s_client "$version" -cipher 'DEFAULT:@SECLEVEL=0' -connect "127.0.0.1:$port" \
        </dev/null 2>&1 | grep -q 'Protocol *: TLSv1'; then
        fail "a $version handshake was accepted"
    fi
done
openssl s_client -tls1_2 -connect "127.0.0.1:$port" </dev/null 2>&1 | grep -q 'Protocol *: TLSv1.2' ||
    fail "a TLS 1.2 handshake was refused"
version=$(/usr/bin/python3 -c '
import socket, ssl, sys
context = ssl.create_default_context(cafile=sys.argv[1])
with socket.create_connection(("127.0.0.1", int(sys.argv[2])), timeout=10) as raw:
    with context.wrap_socket(raw, server_hostname="127.0.0.1") as s:
        print(s.version())' "$work/cert.pem" "$port") || fail "Python could not connect"
[[ $version == TLSv1.2 || $version == TLSv1.3 ]] || fail "Python got $version"
# Connections that send nothing, not even a handshake, from three hosts: once the program cut
# them, a fourth host is served.
/usr/bin/python3 - "$port" <<'PY' || fail "idle connections kept the TLS page"
import socket, sys
port = int(sys.argv[1])
held = []
for host in ("127.0.0.2", "127.0.0.3", "127.0.0.4"):
    for _ in range(12):
        s = socket.socket()
        s.settimeout(20)
        s.bind((host, 0))
        s.connect(("127.0.0.1", port))
        held.append(s)
for s in held:
    try:
        s.recv(1)
    except OSError:
        pass
    s.close()
PY
curl -fso /dev/null --max-time 10 "${tls[@]}" "$url/" || fail "the page after the idle connections"

headers=$(curl -s -D - -o "$work/login" "${tls[@]}" -H "Origin: $url" \
    -d '{"password":"open sesame 42"}' "$url/api/login")
[[ $headers == *"HTTP/1.1 200"* ]] || fail "the login failed: $headers"
[[ $headers == *"HttpOnly; SameSite=Strict; Secure"* ]] || fail "the cookie is not Secure: $headers"
cookie=$(sed -n 's/^Set-Cookie: \([^;]*\);.*/\1/p' <<<"$headers" | tr -d '\r')
token=$(sed 's/.*"token":"\([0-9a-f]*\)".*/\1/' "$work/login")
code() { curl -s -o /dev/null -w '%{http_code}' "${tls[@]}" -b "$cookie" -H "X-Domira-Token: $token" "$@"; }
[[ $(code -H "Origin: http://127.0.0.1:$port" -d '{"command":"A,1,ON"}' "$url/api/execute") == 403 ]] ||
    fail "a change from the http origin was taken"
[[ $(code -H "Origin: $url" -d '{"command":"A,1,ON"}' "$url/api/execute") == 200 ]] ||
    fail "a change from the page was refused"
# Plain HTTP on the TLS port gets no page.
page=$(curl -s --max-time 5 "http://127.0.0.1:$port/" || true)
[[ $page != *"<title>Domira</title>"* ]] || fail "the page was served without TLS"
grep -q "in the clear" "$work/domira.err" && fail "warned about plain text under TLS"
echo "PASS"
