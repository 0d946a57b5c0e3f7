#!/usr/bin/env bash
# scripts/sign with a throw-away certificate made here: a program signed with a password and one
# signed with none verify against the certificate; one byte changed afterwards fails the check; a
# wrong password or a timestamp server that does not answer leaves the program as it was.
# Usage: sign_test.sh <scripts/sign> <program.exe>
set -u
sign=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/support/cli_checks.sh"
command -v osslsigncode >/dev/null || { echo "SKIP: no osslsigncode; scripts/install-wine installs it"; exit 0; }
cd "$work"
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out certificate.pem -days 2 -subj "/CN=Vantorix test" \
    -addext extendedKeyUsage=codeSigning 2>/dev/null || { fail "openssl made no certificate"; exit 1; }
printf 'a secret\n' >password
: >no-password
openssl pkcs12 -export -inkey key.pem -in certificate.pem -out with-password.p12 -passout 'pass:a secret' &&
    openssl pkcs12 -export -inkey key.pem -in certificate.pem -out without-password.p12 -passout pass: ||
    { fail "openssl made no PKCS#12 file"; exit 1; }
verified() { osslsigncode verify -CAfile certificate.pem -in "$1" >"$1.log" 2>&1; }

for kind in with without; do
    password_file=password
    [ $kind = without ] && password_file=no-password
    cp "$program" $kind.exe
    "$sign" $kind-password.p12 $password_file $kind.exe || fail "$kind a password: not signed"
    verified $kind.exe || fail "$kind a password: the signature does not verify: $(tail -n 3 $kind.exe.log)"
    grep -q 'Message digest algorithm *: SHA256' $kind.exe.log || fail "$kind a password: not a SHA-256 signature"
done

# The middle of the program's code, changed by one byte.
python3 - with.exe <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
data[len(data) // 2] ^= 0xff
open(path, 'wb').write(data)
PY
verified with.exe && fail "a program changed after signing still verifies"

for refusal in "wrong password" "silent timestamp server"; do
    cp "$program" refused.exe
    if [ "$refusal" = "wrong password" ]; then
        "$sign" with-password.p12 no-password refused.exe 2>/dev/null && fail "$refusal: signed"
    else
        VANTORIX_TIMESTAMP_URL=http://127.0.0.1:9/ "$sign" with-password.p12 password refused.exe 2>/dev/null &&
            fail "$refusal: signed"
    fi
    cmp -s "$program" refused.exe || fail "$refusal: the program changed"
    [ "$(ls -A | grep -c '^\.sign')" = 0 ] || fail "$refusal: a temporary folder is left"
done

[ "$failures" = 0 ] && echo "sign: all checks passed"
exit $((failures > 0))
