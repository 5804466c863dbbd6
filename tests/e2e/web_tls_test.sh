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

start_sim
start_domira $'Interface=CM11A\nDisplayClock=False' \
    $'[Web]\nListen=127.0.0.1:'$port$'\nPasswordFile='$work/password$'\nTLS=True\nCertFile='$work/cert.pem$'\nKeyFile='$work/key.pem
tls=(--cacert "$work/cert.pem")
eventually curl -fso /dev/null "${tls[@]}" "$url/" || fail "the page is not served over TLS"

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
