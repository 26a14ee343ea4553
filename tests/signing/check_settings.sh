#!/bin/sh
# The signing settings at configure time (cmake/Signing.cmake), in one
# scratch build folder configured again for each case, with the throwaway
# keys of keys.sh:
#   - without settings, nothing of signing is there: no tool looked for, no
#     CPACK_FILEPEEK_ signing variable and no signing script in the CPack
#     configuration, so the packages are an unsigned build's;
#   - each wrong setting, and each missing tool, stops the configuration
#     with a message that names it (and the tool's Debian package): the
#     certificate's file and URI are checked as the key's are, beside a
#     key in a file or in a token;
#   - a password given as a build setting stops it too, and is not left in
#     CMakeCache.txt;
#   - a key named by a pkcs11: URI, given with -D as a publisher gives it,
#     is kept in the cache as that one value, its ';' and all;
#   - a certificate, key or module given by a relative path is taken from
#     the folder cmake runs in, whatever PWD says, and kept in the cache
#     absolute, so that a configuration from elsewhere still finds it.
# Usage: check_settings.sh SOURCE CMAKE KEYS SCRATCH I686-WINDOWS-LEG
# An empty I686-WINDOWS-LEG (the Windows leg off or not buildable here)
# leaves out the cases of a Windows build.
set -u
. "$(dirname "$0")/../packaging/common.sh"
source=$1
cmake=$2
keys=$3
scratch=$4
windows=$5

command -v gpg >/dev/null || skip_without gpg "check the OpenPGP settings" \
  "the signing settings are not checked" "apt-get install gnupg"
[ -s "$keys/openpgp-fingerprint" ] || fail "no throwaway keys in $keys: signing-keys makes them"
rm -rf "$scratch"
mkdir -p "$scratch" || fail "cannot make $scratch"
export GNUPGHOME="$keys/gnupg"
unset FILEPEEK_SIGN_PASSWORD

# configure FOLDER ARGUMENT...: the folder configured again, the signing
# settings and the tools found for them forgotten first; its output in
# $scratch/said, its status in $status.
configure() {
  folder=$1
  shift
  status=0
  "$cmake" -S "$source" -B "$folder" -DFILEPEEK_BUILD_TESTS=OFF \
    -U 'FILEPEEK_SIGN_*' -UFILEPEEK_OSSLSIGNCODE -UFILEPEEK_GPG -UFILEPEEK_RPMSIGN -UFILEPEEK_TIMEOUT \
    -UFILEPEEK_PKCS11_ENGINE -UFILEPEEK_OPENSSL \
    "$@" \
    >"$scratch/said" 2>&1 || status=$?
}

# --- Without settings: nothing ---------------------------------------------------

linux=$scratch/linux
configure "$linux"
[ "$status" = 0 ] || { cat "$scratch/said"; fail "the build without signing settings is not configured"; }
if grep -E '^FILEPEEK_(OSSLSIGNCODE|GPG|RPMSIGN|SH|TIMEOUT|OPENSSL|PKCS11_ENGINE):' "$linux/CMakeCache.txt"; then
  fail "without signing settings, a signing tool was looked for (above)"
fi
if grep -E 'CPACK_FILEPEEK_(SIGN|OSSLSIGNCODE|GPG|RPMSIGN|OPENPGP|TIMEOUT)|Sign[A-Za-z]*\.cmake' \
    "$linux/CPackConfig.cmake"; then
  fail "without signing settings, the CPack configuration signs (above)"
fi
echo "without settings: nothing of signing in the build"

# --- Each wrong setting stops the configuration, naming it ---------------------

missing=$scratch/no-such-folder
fingerprint=$(cat "$keys/openpgp-fingerprint")
# A token's key and certificate by their URIs. The configuration only
# checks that the module is a file (it is loaded when the packages are
# signed): here cmake itself stands for one.
key_uri="pkcs11:token=filepeek%20test%20token;object=filepeek-code-signing;type=private"
module=$cmake
# expect_stop FOLDER EXPECTED-MESSAGE (an ERE over the output joined into one
# line) ARGUMENT...
expect_stop() {
  folder=$1
  expected=$2
  shift 2
  configure "$folder" "$@"
  # The password that one case gives is shown by name alone.
  shown=$(printf "%s\n" "$*" | sed 's/\(FILEPEEK_SIGN_PASSWORD=\).*/\1(the password)/')
  said=$(tr '\n' ' ' <"$scratch/said" | tr -s ' ')
  if [ "$status" = 0 ]; then
    cat "$scratch/said"
    fail "configured with $shown, which must stop"
  fi
  printf '%s\n' "$said" | grep -qE -- "$expected" || {
    cat "$scratch/said"
    fail "with $shown: the message does not say \"$expected\""
  }
  echo "stops: $shown"
}
while IFS='|' read -r expected arguments; do
  [ -n "$expected" ] || continue
  # The arguments are words without spaces; KEYS and MISSING are put in.
  arguments=$(printf '%s' "$arguments" | sed "s|KEYS|$keys|g; s|MISSING|$missing|g; s|FINGERPRINT|$fingerprint|g; s|TOKENKEY|$key_uri|g; s|TOKENMODULE|$module|g")
  # shellcheck disable=SC2086
  expect_stop "$linux" "$expected" $arguments
done <<'CASES'
FILEPEEK_SIGN_CERTIFICATE names [^ ]*/no-such-folder/cert.p12, which does not exist|-DFILEPEEK_SIGN_CERTIFICATE=MISSING/cert.p12
FILEPEEK_SIGN_CERTIFICATE names [^ ]*/keys, which does not exist or is not a file|-DFILEPEEK_SIGN_CERTIFICATE=KEYS
FILEPEEK_SIGN_KEY names [^ ]*/no-such-folder/key.pem, which does not exist or is not a file, nor is it a pkcs11: URI|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem -DFILEPEEK_SIGN_KEY=MISSING/key.pem
FILEPEEK_SIGN_KEY names [^ ]*/keys, which does not exist or is not a file, nor is it a pkcs11: URI|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem -DFILEPEEK_SIGN_KEY=KEYS
is a PEM certificate: set FILEPEEK_SIGN_KEY to its private key|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem
FILEPEEK_SIGN_KEY is set, FILEPEEK_SIGN_CERTIFICATE is not|-DFILEPEEK_SIGN_KEY=KEYS/code-signing.key
holds no PEM certificate, yet FILEPEEK_SIGN_KEY is set|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.p12 -DFILEPEEK_SIGN_KEY=KEYS/code-signing.key
FILEPEEK_SIGN_TIMESTAMP_URL is set, FILEPEEK_SIGN_CERTIFICATE is not|-DFILEPEEK_SIGN_TIMESTAMP_URL=http://timestamp.invalid/
FILEPEEK_SIGN_TIMESTAMP_URL is "timestamp.invalid": an RFC 3161 time-stamp server's http:// or https:// address|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.p12 -DFILEPEEK_SIGN_TIMESTAMP_URL=timestamp.invalid
FILEPEEK_SIGN_TIMESTAMP_TIMEOUT is "0": a whole number of seconds, 1 or more|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.p12 -DFILEPEEK_SIGN_TIMESTAMP_URL=http://timestamp.invalid/ -DFILEPEEK_SIGN_TIMESTAMP_TIMEOUT=0
FILEPEEK_SIGN_TIMESTAMP_TIMEOUT is "1m": a whole number of seconds, 1 or more|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.p12 -DFILEPEEK_SIGN_TIMESTAMP_URL=http://timestamp.invalid/ -DFILEPEEK_SIGN_TIMESTAMP_TIMEOUT=1m
FILEPEEK_SIGN_OPENPGP_KEY is "nobody@filepeek.invalid", and the keyring \(GNUPGHOME, [^ ]*/gnupg\) holds no secret key|-DFILEPEEK_SIGN_OPENPGP_KEY=nobody@filepeek.invalid
FILEPEEK_SIGN_KEY is a pkcs11: URI, and FILEPEEK_SIGN_PKCS11_MODULE is not set: name the token's PKCS#11 module by its absolute path.*apt-get install opensc-pkcs11.*apt-get install softhsm2|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem -DFILEPEEK_SIGN_KEY=TOKENKEY
FILEPEEK_SIGN_PKCS11_MODULE names [^ ]*/no-such-folder/libsofthsm2.so, which does not exist or is not a file. To install it: apt-get install softhsm2|-DFILEPEEK_SIGN_PKCS11_MODULE=MISSING/libsofthsm2.so -DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem -DFILEPEEK_SIGN_KEY=TOKENKEY
FILEPEEK_SIGN_PKCS11_MODULE names [^ ]*/no-such-folder/vendor-pkcs11.so, which does not exist or is not a file: the token maker's module|-DFILEPEEK_SIGN_PKCS11_MODULE=MISSING/vendor-pkcs11.so -DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem -DFILEPEEK_SIGN_KEY=TOKENKEY
FILEPEEK_SIGN_PKCS11_MODULE names [^ ]*/keys, which does not exist or is not a file|-DFILEPEEK_SIGN_PKCS11_MODULE=KEYS -DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem -DFILEPEEK_SIGN_KEY=TOKENKEY
FILEPEEK_SIGN_CERTIFICATE names [^ ]*/no-such-folder/cert.pem, which does not exist or is not a file, nor is it a pkcs11: URI|-DFILEPEEK_SIGN_PKCS11_MODULE=TOKENMODULE -DFILEPEEK_SIGN_CERTIFICATE=MISSING/cert.pem -DFILEPEEK_SIGN_KEY=TOKENKEY
FILEPEEK_SIGN_CERTIFICATE names [^ ]*/keys, which does not exist or is not a file, nor is it a pkcs11: URI|-DFILEPEEK_SIGN_PKCS11_MODULE=TOKENMODULE -DFILEPEEK_SIGN_CERTIFICATE=KEYS -DFILEPEEK_SIGN_KEY=TOKENKEY
FILEPEEK_SIGN_KEY is "pkcs11:token=filepeek\\test;object=filepeek-code-signing;type=private": a pkcs11: URI holds no space, quote or backslash|-DFILEPEEK_SIGN_PKCS11_MODULE=TOKENMODULE -DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem -DFILEPEEK_SIGN_KEY=pkcs11:token=filepeek\test;object=filepeek-code-signing;type=private
FILEPEEK_SIGN_CERTIFICATE is "pkcs11:token=filepeek\\test;object=filepeek-code-signing;type=cert": a pkcs11: URI holds no space, quote or backslash|-DFILEPEEK_SIGN_PKCS11_MODULE=TOKENMODULE -DFILEPEEK_SIGN_CERTIFICATE=pkcs11:token=filepeek\test;object=filepeek-code-signing;type=cert -DFILEPEEK_SIGN_KEY=TOKENKEY
FILEPEEK_SIGN_PKCS11_MODULE is set, FILEPEEK_SIGN_KEY is not a pkcs11: URI|-DFILEPEEK_SIGN_PKCS11_MODULE=TOKENMODULE -DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem -DFILEPEEK_SIGN_KEY=KEYS/code-signing.key
FILEPEEK_SIGN_CERTIFICATE is a pkcs11: URI, FILEPEEK_SIGN_KEY is not|-DFILEPEEK_SIGN_CERTIFICATE=TOKENKEY -DFILEPEEK_SIGN_KEY=KEYS/code-signing.key
OpenPGP signing \(FILEPEEK_SIGN_OPENPGP_KEY\) needs gpg, which is not installed. To install it: apt-get install gnupg|-DFILEPEEK_SIGN_OPENPGP_KEY=FINGERPRINT -DFILEPEEK_GPG=MISSING/gpg
CASES

# The .rpm's signer, where this build makes an .rpm.
if grep -q '^FILEPEEK_RPMBUILD:FILEPATH=/' "$linux/CMakeCache.txt"; then
  expect_stop "$linux" \
    "Signing the .rpm \(FILEPEEK_SIGN_OPENPGP_KEY\) needs rpmsign, which is not installed. To install it: apt-get install rpm" \
    -DFILEPEEK_SIGN_OPENPGP_KEY="$fingerprint" -DFILEPEEK_RPMSIGN="$missing/rpmsign"
fi

# A Windows build needs osslsigncode for its certificate.
if [ -n "$windows" ]; then
  expect_stop "$scratch/win32" \
    "Authenticode signing \(FILEPEEK_SIGN_CERTIFICATE\) needs osslsigncode, which is not installed. To install it: apt-get install osslsigncode" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-i686.cmake" \
    -DFILEPEEK_SIGN_CERTIFICATE="$keys/code-signing.p12" \
    -DFILEPEEK_OSSLSIGNCODE="$missing/osslsigncode"
  # and OpenSSL's PKCS#11 engine, through which it reaches a token.
  expect_stop "$scratch/win32" \
    "Signing with a key in a token \(FILEPEEK_SIGN_KEY\) needs OpenSSL's PKCS#11 engine .* To install it: apt-get install libengine-pkcs11-openssl" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-i686.cmake" \
    -DFILEPEEK_SIGN_PKCS11_MODULE="$module" -DFILEPEEK_SIGN_KEY="$key_uri" \
    -DFILEPEEK_SIGN_CERTIFICATE="$keys/code-signing.pem" \
    -DFILEPEEK_PKCS11_ENGINE="$missing/pkcs11.so"
  # and timeout (coreutils), which bounds the wait for the time-stamp server.
  expect_stop "$scratch/win32" \
    "A time stamp \(FILEPEEK_SIGN_TIMESTAMP_URL\) needs timeout, which is not installed. To install it: apt-get install coreutils" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-i686.cmake" \
    -DFILEPEEK_SIGN_CERTIFICATE="$keys/code-signing.p12" \
    -DFILEPEEK_SIGN_TIMESTAMP_URL=http://timestamp.invalid/ \
    -DFILEPEEK_TIMEOUT="$missing/timeout"
fi

# --- A URI stays one value ----------------------------------------------------------

configure "$linux" -DFILEPEEK_SIGN_PKCS11_MODULE="$module" -DFILEPEEK_SIGN_KEY="$key_uri" \
  -DFILEPEEK_SIGN_CERTIFICATE="$keys/code-signing.pem"
[ "$status" = 0 ] || { cat "$scratch/said"; fail "a key in a token is not configured"; }
kept=$(sed -n 's/^FILEPEEK_SIGN_KEY:[A-Z]*=//p' "$linux/CMakeCache.txt")
[ "$kept" = "$key_uri" ] || fail "FILEPEEK_SIGN_KEY was given as $key_uri, and the cache keeps $kept"
echo "the key's URI is kept whole: $kept"

# --- A relative path is taken from where cmake runs, and kept absolute --------------

# Given from one folder, with PWD naming another, as it does where cmake is
# started by a program that changes folder without updating PWD (make -C,
# Python's cwd=); then the build configured again from a third folder,
# without the settings, which must still name the same files.
from=$scratch/from
elsewhere=$scratch/elsewhere
mkdir -p "$from/keys" "$from/lib" "$elsewhere" || fail "cannot make the folders in $scratch"
cp "$keys/code-signing.pem" "$keys/code-signing.key" "$from/keys/" && : >"$from/lib/module.so" ||
  fail "cannot copy the keys into $from"
real_from=$(cd "$from" && pwd -P)
while IFS='|' read -r certificate key module; do
  [ -n "$certificate" ] || continue
  key=$(printf '%s' "$key" | sed "s|TOKENKEY|$key_uri|")
  given="-DFILEPEEK_SIGN_CERTIFICATE=$certificate -DFILEPEEK_SIGN_KEY=$key -DFILEPEEK_SIGN_PKCS11_MODULE=$module"
  status=0
  (cd "$from" && PWD=$scratch "$cmake" -S "$source" -B "$linux" -U 'FILEPEEK_SIGN_*' \
    -DFILEPEEK_SIGN_CERTIFICATE="$certificate" -DFILEPEEK_SIGN_KEY="$key" \
    -DFILEPEEK_SIGN_PKCS11_MODULE="$module") >"$scratch/said" 2>&1 || status=$?
  [ "$status" = 0 ] || { cat "$scratch/said"; fail "$given, from $from: not configured"; }
  for again in no yes; do
    for setting in CERTIFICATE:"$certificate" KEY:"$key" PKCS11_MODULE:"$module"; do
      value=${setting#*:}
      setting=FILEPEEK_SIGN_${setting%%:*}
      case $value in
        ''|pkcs11:*) expected=$value ;;
        *) expected=$real_from/$value ;;
      esac
      kept=$(sed -n "s/^$setting:[A-Z]*=//p" "$linux/CMakeCache.txt")
      [ "$kept" = "$expected" ] ||
        fail "$given, from $from: the cache keeps $setting as \"$kept\", not \"$expected\""
    done
    [ "$again" = no ] || break
    (cd "$elsewhere" && "$cmake" -S "$source" -B "$linux") >"$scratch/said" 2>&1 ||
      { cat "$scratch/said"; fail "$given: configured again from $elsewhere, it fails"; }
  done
  echo "from another folder: $given, kept absolute"
done <<'CASES'
keys/code-signing.pem|keys/code-signing.key|
keys/code-signing.pem|TOKENKEY|lib/module.so
CASES

# --- A password given as a setting is not kept ------------------------------------

password=$(cat "$keys/p12-password")
expect_stop "$linux" "FILEPEEK_SIGN_PASSWORD was given as a build setting.*taken out of the cache" \
  -DFILEPEEK_SIGN_PASSWORD="$password"
if grep -qF "$password" "$linux/CMakeCache.txt"; then
  fail "the password given as a build setting is in $linux/CMakeCache.txt"
fi
echo "the password given as a setting is not in CMakeCache.txt"
rm -rf "$scratch"
