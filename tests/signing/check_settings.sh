#!/bin/sh
# The signing settings at configure time (cmake/Signing.cmake), in one
# scratch build folder configured again for each case, with the throwaway
# keys of keys.sh:
#   - without settings, nothing of signing is there: no tool looked for, no
#     CPACK_FILEPEEK_ signing variable and no signing script in the CPack
#     configuration, so the packages are an unsigned build's;
#   - each wrong setting, and each missing tool, stops the configuration
#     with a message that names it (and the tool's Debian package);
#   - a password given as a build setting stops it too, and is not left in
#     CMakeCache.txt.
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
    "$@" \
    >"$scratch/said" 2>&1 || status=$?
}

# --- Without settings: nothing ---------------------------------------------------

linux=$scratch/linux
configure "$linux"
[ "$status" = 0 ] || { cat "$scratch/said"; fail "the build without signing settings is not configured"; }
if grep -E '^FILEPEEK_(OSSLSIGNCODE|GPG|RPMSIGN|SH|TIMEOUT):' "$linux/CMakeCache.txt"; then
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
# expect_stop FOLDER EXPECTED-MESSAGE (an ERE over the output joined into one
# line) ARGUMENT...
expect_stop() {
  folder=$1
  expected=$2
  shift 2
  configure "$folder" "$@"
  # The password that one case gives is shown by name alone.
  shown=$(echo "$*" | sed 's/\(FILEPEEK_SIGN_PASSWORD=\).*/\1(the password)/')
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
  arguments=$(printf '%s' "$arguments" | sed "s|KEYS|$keys|g; s|MISSING|$missing|g; s|FINGERPRINT|$fingerprint|g")
  # shellcheck disable=SC2086
  expect_stop "$linux" "$expected" $arguments
done <<'CASES'
FILEPEEK_SIGN_CERTIFICATE names [^ ]*/no-such-folder/cert.p12, which does not exist|-DFILEPEEK_SIGN_CERTIFICATE=MISSING/cert.p12
FILEPEEK_SIGN_CERTIFICATE names [^ ]*/keys, which does not exist or is not a file|-DFILEPEEK_SIGN_CERTIFICATE=KEYS
FILEPEEK_SIGN_KEY names [^ ]*/no-such-folder/key.pem, which does not exist|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem -DFILEPEEK_SIGN_KEY=MISSING/key.pem
is a PEM certificate: set FILEPEEK_SIGN_KEY to its private key|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.pem
FILEPEEK_SIGN_KEY is set, FILEPEEK_SIGN_CERTIFICATE is not|-DFILEPEEK_SIGN_KEY=KEYS/code-signing.key
holds no PEM certificate, yet FILEPEEK_SIGN_KEY is set|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.p12 -DFILEPEEK_SIGN_KEY=KEYS/code-signing.key
FILEPEEK_SIGN_TIMESTAMP_URL is set, FILEPEEK_SIGN_CERTIFICATE is not|-DFILEPEEK_SIGN_TIMESTAMP_URL=http://timestamp.invalid/
FILEPEEK_SIGN_TIMESTAMP_URL is "timestamp.invalid": an RFC 3161 time-stamp server's http:// or https:// address|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.p12 -DFILEPEEK_SIGN_TIMESTAMP_URL=timestamp.invalid
FILEPEEK_SIGN_TIMESTAMP_TIMEOUT is "0": a whole number of seconds, 1 or more|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.p12 -DFILEPEEK_SIGN_TIMESTAMP_URL=http://timestamp.invalid/ -DFILEPEEK_SIGN_TIMESTAMP_TIMEOUT=0
FILEPEEK_SIGN_TIMESTAMP_TIMEOUT is "1m": a whole number of seconds, 1 or more|-DFILEPEEK_SIGN_CERTIFICATE=KEYS/code-signing.p12 -DFILEPEEK_SIGN_TIMESTAMP_URL=http://timestamp.invalid/ -DFILEPEEK_SIGN_TIMESTAMP_TIMEOUT=1m
FILEPEEK_SIGN_OPENPGP_KEY is "nobody@filepeek.invalid", and the keyring \(GNUPGHOME, [^ ]*/gnupg\) holds no secret key|-DFILEPEEK_SIGN_OPENPGP_KEY=nobody@filepeek.invalid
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
  # and timeout (coreutils), which bounds the wait for the time-stamp server.
  expect_stop "$scratch/win32" \
    "A time stamp \(FILEPEEK_SIGN_TIMESTAMP_URL\) needs timeout, which is not installed. To install it: apt-get install coreutils" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-i686.cmake" \
    -DFILEPEEK_SIGN_CERTIFICATE="$keys/code-signing.p12" \
    -DFILEPEEK_SIGN_TIMESTAMP_URL=http://timestamp.invalid/ \
    -DFILEPEEK_TIMEOUT="$missing/timeout"
fi

# --- A password given as a setting is not kept ------------------------------------

password=$(cat "$keys/p12-password")
expect_stop "$linux" "FILEPEEK_SIGN_PASSWORD was given as a build setting.*taken out of the cache" \
  -DFILEPEEK_SIGN_PASSWORD="$password"
if grep -qF "$password" "$linux/CMakeCache.txt"; then
  fail "the password given as a build setting is in $linux/CMakeCache.txt"
fi
echo "the password given as a setting is not in CMakeCache.txt"
rm -rf "$scratch"
