#!/bin/sh
# A token that is not there, as osslsigncode itself meets it: the signing
# step of cmake/Sign.cmake, run alone (cmake -P) on a scratch file, through
# SoftHSM2's module with a token store that holds no token. osslsigncode
# looks for the credentials before it reads the file, so any file will do.
# For each case the signing must fail, remove the file, and name the URI
# that was not found, by its setting, and not the other one:
#   - the certificate and the key both named by URIs: the certificate's,
#     which is looked for first;
#   - the certificate a file: the key's.
# The environment variable OSSLSIGNCODE names another osslsigncode (for
# instance Debian 12's 2.5, unpacked somewhere), as for check_signed.sh.
# Usage: check_token_absent.sh SOURCE CMAKE KEYS SCRATCH
set -u
. "$(dirname "$0")/../packaging/common.sh"
source=$1
cmake=$2
keys=$3
scratch=$4

osslsigncode=${OSSLSIGNCODE:-$(command -v osslsigncode)} ||
  skip_without osslsigncode "sign through a token" "an absent token's message is not checked" \
    "apt-get install osslsigncode"
softhsm=
for module in /usr/lib/softhsm/libsofthsm2.so /usr/lib/*/softhsm/libsofthsm2.so; do
  [ -f "$module" ] && softhsm=$module && break
done
[ -n "$softhsm" ] || skip_without libsofthsm2.so "reach a token store" \
  "an absent token's message is not checked" "apt-get install softhsm2"
command -v openssl >/dev/null || skip_without openssl "find OpenSSL's engines" \
  "an absent token's message is not checked" "apt-get install openssl"
engines=$(openssl version -e | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')
[ -f "${OPENSSL_ENGINES:-$engines}/pkcs11.so" ] || skip_without "OpenSSL's PKCS#11 engine" \
  "sign through a token" "an absent token's message is not checked" \
  "apt-get install libengine-pkcs11-openssl"
[ -s "$keys/code-signing.pem" ] || fail "no throwaway keys in $keys: signing-keys makes them"

rm -rf "$scratch"
mkdir -p "$scratch/store" || fail "cannot make $scratch"
echo "directories.tokendir = $scratch/store" >"$scratch/softhsm2.conf"
export SOFTHSM2_CONF="$scratch/softhsm2.conf"
unset FILEPEEK_SIGN_PASSWORD
cat >"$scratch/sign.cmake" <<'EOF'
include(${SOURCE}/cmake/Sign.cmake)
filepeek_sign_settings(${SCRATCH}/settings.cmake FILEPEEK_OSSLSIGNCODE FILEPEEK_SH
  FILEPEEK_SIGN_CERTIFICATE FILEPEEK_SIGN_KEY FILEPEEK_SIGN_PKCS11_MODULE)
filepeek_sign_authenticode(${SCRATCH}/file ${SCRATCH}/settings.cmake)
EOF

absent="pkcs11:token=filepeek%20absent%20token"
while IFS='|' read -r what certificate key named other; do
  [ -n "$what" ] || continue
  certificate=$(printf '%s' "$certificate" | sed "s|KEYS|$keys|; s|ABSENT|$absent|")
  key=$(printf '%s' "$key" | sed "s|ABSENT|$absent|")
  named=$(printf '%s' "$named" | sed "s|ABSENT|$absent|")
  other=$(printf '%s' "$other" | sed "s|KEYS|$keys|; s|ABSENT|$absent|")
  head -c 4096 /dev/urandom >"$scratch/file"
  status=0
  "$cmake" -DSOURCE="$source" -DSCRATCH="$scratch" -DFILEPEEK_OSSLSIGNCODE="$osslsigncode" \
    -DFILEPEEK_SH=sh -DFILEPEEK_SIGN_CERTIFICATE="$certificate" -DFILEPEEK_SIGN_KEY="$key" \
    -DFILEPEEK_SIGN_PKCS11_MODULE="$softhsm" -P "$scratch/sign.cmake" >"$scratch/said" 2>&1 ||
    status=$?
  [ "$status" != 0 ] || { cat "$scratch/said"; fail "$what: signed, with no token there"; }
  [ ! -e "$scratch/file" ] || fail "$what: the file that was not signed is still there"
  said=$(tr '\n' ' ' <"$scratch/said" | tr -s ' ')
  case $said in
    *"finds nothing at $named"*) ;;
    *) cat "$scratch/said"; fail "$what: the message does not say \"finds nothing at $named\"" ;;
  esac
  case $said in
    *"finds nothing at $other"*) cat "$scratch/said"; fail "$what: the message names $other" ;;
  esac
  echo "$what: the message names $named"
done <<'CASES'
the certificate and the key in the token|ABSENT;object=filepeek-code-signing;type=cert|ABSENT;object=filepeek-code-signing;type=private|ABSENT;object=filepeek-code-signing;type=cert (FILEPEEK_SIGN_CERTIFICATE)|ABSENT;object=filepeek-code-signing;type=private
the key in the token, the certificate a file|KEYS/code-signing.pem|ABSENT;object=filepeek-code-signing;type=private|ABSENT;object=filepeek-code-signing;type=private (FILEPEEK_SIGN_KEY)|KEYS/code-signing.pem
CASES
rm -rf "$scratch"
