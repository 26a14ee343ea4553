#!/bin/sh
# A signed release, made and checked with the throwaway keys of keys.sh: one
# build of this source with signing settings, in a scratch folder, made as
# RELEASING.md's "Make the packages" makes it, for one of
#   linux    the .deb, the .rpm (signed by the OpenPGP key) and the .tar.gz;
#   i686     the 32-bit Windows .zip and .msi, Authenticode by the PEM pair;
#   x86_64   the 64-bit Windows .zip, Authenticode by the PKCS#12 file, whose
#            password is given in FILEPEEK_SIGN_PASSWORD when the packages
#            are made (and not when the build is configured);
#   i686-timestamp
#            as i686, each Authenticode signature counter-signed by the
#            tests' own time-stamp server (timestamp_server.py, with the
#            throwaway time-stamping certificate) on 127.0.0.1, which
#            FILEPEEK_SIGN_TIMESTAMP_URL names;
#   i686-token
#            as i686-timestamp, with the key in the throwaway SoftHSM2 token
#            of keys.sh, which signs inside it: the key and the
#            certificate named by pkcs11: URIs, the module by
#            FILEPEEK_SIGN_PKCS11_MODULE, the PIN given in
#            FILEPEEK_SIGN_PASSWORD when the packages are made;
# each with SHA256SUMS.asc by the OpenPGP key. Then:
#   - every signature verifies against the throwaway keys alone: the
#     program in the .zip and in the .msi (the same bytes), the .msi
#     (osslsigncode verify, trusting the throwaway CA; for i686-timestamp
#     trusting it for the time stamps too, which must be there and verify),
#     the .rpm (rpmkeys -K
#     with a scratch rpm database: refused before the public key is
#     imported, "digests signatures OK" after), SHA256SUMS.asc (gpg --verify
#     in a scratch keyring holding only the public key);
#   - a byte changed in each signed file makes its check fail;
#   - tools/check-signed-release finds every signed package to be the
#     unsigned one of a build without signing settings (UNSIGNED-PACKAGES)
#     plus its signatures, and a byte changed in an unsigned package makes it
#     fail;
#   - neither the PKCS#12 file's password, the OpenPGP key's passphrase nor
#     the private keys' bytes (as text or as bytes) are anywhere in the build
#     folder, the packages or the output of the configuration, the build and
#     cpack;
#   - i686-timestamp: a time-stamp server that does not answer (one that
#     holds the request, at the program and then at the .msi, and a port
#     where none listens) stops the packaging within its bound
#     (FILEPEEK_SIGN_TIMESTAMP_TIMEOUT), with a message naming the server,
#     no osslsigncode left running, and nothing in the package folder;
#   - i686-token: the token itself reports its key sensitive, always
#     sensitive and never extractable, and a control key made extractable
#     beside it otherwise; the packages made again with the certificate as
#     a file verify as well; a wrong PIN (the module behind pkcs11-spy,
#     which logs every call) stops the packaging with a message naming the
#     module and the key, after exactly one login, and a URI naming no
#     object stops it naming the URI, each leaving nothing in the package
#     folder; neither PIN is in the build folder or the log.
# The environment variable OSSLSIGNCODE names another osslsigncode for the
# signed build (for instance Debian 12's 2.5, unpacked somewhere); the
# checks use the installed one.
# The Windows programs, signed, are put beside the stand-ins in
# SCRATCH/programs, where the Windows leg's Wine runs find them
# (cmake/SigningTests.cmake). The time-stamp server lives no longer than
# this check: it is stopped when the check ends, and bounded by timeout.
# Usage: check_signed.sh KIND SOURCE CMAKE KEYS SCRATCH UNSIGNED-PACKAGES
#          LEG-BUILD BUILD-TYPE HARDEN CONTACT CPACK
# UNSIGNED-PACKAGES: for linux the main build's packages; for i686 and
# i686-timestamp the .zip and .msi of the Windows leg's 32-bit build; for
# x86_64 empty (cpack makes the .zip of the Windows leg's 64-bit build,
# LEG-BUILD). An empty LEG-BUILD
# for a Windows KIND means the Windows leg is off or cannot run here.
# Nothing is written outside SCRATCH but the throwaway keyring (its agent's
# state) and, for x86_64, the Windows leg's build, which cpack brings up to
# date.
set -u
. "$(dirname "$0")/../packaging/common.sh"
kind=$1
source=$2
cmake=$3
keys=$4
scratch=$5
unsigned=$6
leg=$7
build_type=$8
harden=$9
shift 9
contact=$1
cpack=$2

# A run that is skipped or fails leaves no signed programs for the Wine runs.
rm -rf "$scratch"
# The build's system, whether its signatures carry time stamps, and whether
# its key is in a token.
timestamped=
token=
case $kind in
  linux) arch=linux ;;
  i686|x86_64) arch=$kind ;;
  i686-timestamp) arch=i686 timestamped=yes ;;
  i686-token) arch=i686 timestamped=yes token=yes ;;
  *) fail "unknown kind $kind" ;;
esac
[ "$arch" = linux ] || [ -n "$leg" ] || no_windows_build

# What the signing and the checks need, each a Debian package.
for tool in openssl:openssl gpg:gnupg gpgconf:gnupg; do
  command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" "sign and check the packages" \
    "the signed release is not checked" "apt-get install ${tool#*:}"
done
if [ "$arch" = linux ]; then
  for tool in rpmbuild rpmsign rpmkeys; do
    command -v "$tool" >/dev/null || skip_without "$tool" "sign and check the .rpm" \
      "the signed release is not checked" "apt-get install rpm"
  done
else
  command -v osslsigncode >/dev/null || skip_without osslsigncode \
    "sign and check the Windows programs and the MSI" "the signed release is not checked" \
    "apt-get install osslsigncode"
fi
if [ "$arch" = i686 ]; then
  for tool in wixl:wixl msibuild:msitools msiextract:msitools msiinfo:msitools faketime:faketime; do
    command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" "make and check the signed MSI" \
      "the signed release is not checked" "apt-get install ${tool#*:}"
  done
fi
if [ -n "$timestamped" ]; then
  for tool in python3:python3 timeout:coreutils; do
    command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" \
      "run the time-stamp server" "the time stamps are not checked" "apt-get install ${tool#*:}"
  done
fi
if [ -n "$token" ]; then
  softhsm=
  for module in /usr/lib/softhsm/libsofthsm2.so /usr/lib/*/softhsm/libsofthsm2.so; do
    [ -f "$module" ] && softhsm=$module && break
  done
  [ -n "$softhsm" ] || skip_without libsofthsm2.so "make the throwaway token" \
    "signing with a key in a token is not checked" "apt-get install softhsm2"
  for tool in p11tool:gnutls-bin certtool:gnutls-bin pkcs11-tool:opensc; do
    command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" \
      "make and read the throwaway token" "signing with a key in a token is not checked" \
      "apt-get install ${tool#*:}"
  done
  spy=
  for module in /usr/lib/*/pkcs11/pkcs11-spy.so /usr/lib/*/pkcs11-spy.so; do
    [ -f "$module" ] && spy=$module && break
  done
  [ -n "$spy" ] || skip_without pkcs11-spy.so "count the token's logins" \
    "signing with a key in a token is not checked" "apt-get install opensc-pkcs11"
  engines=$(openssl version -e | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')
  [ -f "${OPENSSL_ENGINES:-$engines}/pkcs11.so" ] || skip_without "OpenSSL's PKCS#11 engine" \
    "sign through the token" "signing with a key in a token is not checked" \
    "apt-get install libengine-pkcs11-openssl"
  [ -s "$keys/token/key-uri" ] || fail "no throwaway token in $keys/token: signing-keys makes it"
  # The publisher's token, as the module finds it.
  export SOFTHSM2_CONF="$keys/token/softhsm2.conf"
  key_uri=$(cat "$keys/token/key-uri")
  certificate_uri=$(cat "$keys/token/certificate-uri")
fi
[ -s "$keys/openpgp-fingerprint" ] || fail "no throwaway keys in $keys: signing-keys makes them"
fingerprint=$(cat "$keys/openpgp-fingerprint")

mkdir -p "$scratch" || fail "cannot make $scratch"
build=$scratch/build
log=$scratch/log

# Whatever this check started is stopped when it ends: the time-stamp
# server, and the gpg-agent of the verifying keyring (below).
server=
verifier=
stop_all() {
  [ -z "$server" ] || stop_server
  [ -z "$verifier" ] || GNUPGHOME="$verifier" gpgconf --kill all 2>/dev/null
}
trap stop_all EXIT

# start_server ANSWERS: the tests' time-stamp server on 127.0.0.1, answering
# ANSWERS requests ("all": every one) and holding those past them, for at
# most 15 minutes; its port in $port, its requests logged in
# $scratch/tsa/requests.
start_server() {
  rm -rf "$scratch/tsa"
  mkdir -p "$scratch/tsa"
  : >"$scratch/tsa/requests"
  start_timestamp_server "$(dirname "$0")/timestamp_server.py" "$keys" "$scratch/tsa" "$1" 900
}
# stop_server: the server stopped, and its port left listening to none.
stop_server() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=
}

# --- The signed build ----------------------------------------------------------

set -- -DCMAKE_BUILD_TYPE="$build_type" -DFILEPEEK_HARDEN="$harden" \
  -DFILEPEEK_BUILD_TESTS=OFF -DFILEPEEK_PACKAGE_CONTACT="$contact" \
  -DFILEPEEK_SIGN_OPENPGP_KEY="$fingerprint"
case $arch in
  i686) set -- "$@" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-i686.cmake" \
    -DFILEPEEK_SIGN_CERTIFICATE="$keys/code-signing.pem" \
    -DFILEPEEK_SIGN_KEY="$keys/code-signing.key" ;;
  x86_64) set -- "$@" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DFILEPEEK_SIGN_CERTIFICATE="$keys/code-signing.p12" ;;
esac
if [ -n "$token" ]; then
  # Each URI one argument, as a publisher quotes it.
  set -- "$@" -DFILEPEEK_SIGN_PKCS11_MODULE="$softhsm" -DFILEPEEK_SIGN_KEY="$key_uri" \
    -DFILEPEEK_SIGN_CERTIFICATE="$certificate_uri"
fi
[ -z "${OSSLSIGNCODE:-}" ] || set -- "$@" -DFILEPEEK_OSSLSIGNCODE="$OSSLSIGNCODE"
# The publisher's keyring is the throwaway one; the password is in no
# environment but cpack's. The build's home folder is a scratch one, so
# that what it writes there is seen (below), never written to the user's.
export HOME="$scratch/home"
mkdir -p "$HOME"
export GNUPGHOME="$keys/gnupg"
unset FILEPEEK_SIGN_PASSWORD
# The OpenPGP key's passphrase with the agent (again: it may have been
# restarted since the keys were made).
sh "$(dirname "$0")/keys.sh" unlock "$keys" || exit 1
if [ -n "$timestamped" ]; then
  start_server all
  timestamp_url=http://127.0.0.1:$port/
  set -- "$@" -DFILEPEEK_SIGN_TIMESTAMP_URL="$timestamp_url"
fi
"$cmake" -S "$source" -B "$build" "$@" >"$log" 2>&1 ||
  { cat "$log"; fail "the signed build cannot be configured"; }
# One job: CTest runs other tests beside this one, one to a processor.
"$cmake" --build "$build" >>"$log" 2>&1 || { cat "$log"; fail "the signed build failed"; }
if [ "$arch" = x86_64 ]; then
  FILEPEEK_SIGN_PASSWORD=$(cat "$keys/p12-password") "$cmake" --build "$build" --target package \
    >>"$log" 2>&1 || { cat "$log"; fail "the signed packages cannot be made"; }
elif [ -n "$token" ]; then
  FILEPEEK_SIGN_PASSWORD=$(cat "$keys/token/pin") "$cmake" --build "$build" --target package \
    >>"$log" 2>&1 || { cat "$log"; fail "the signed packages cannot be made"; }
else
  "$cmake" --build "$build" --target package >>"$log" 2>&1 ||
    { cat "$log"; fail "the signed packages cannot be made"; }
fi
packages=$build/packages
echo "made, signed:"
ls -l "$packages"
if [ -n "$timestamped" ]; then
  stop_server
  # One time stamp for the program (one install, for the .zip and the .msi)
  # and one for the .msi.
  answered=$(grep -c '^answered$' "$scratch/tsa/requests")
  if [ "$answered" != 2 ] || [ "$(wc -l <"$scratch/tsa/requests")" != 2 ]; then
    cat "$scratch/tsa/requests"
    fail "the time-stamp server answered $answered requests, not the program's and the .msi's"
  fi
  echo "the time-stamp server answered the program's and the .msi's requests"
fi
# Nothing in the home folder: no keyring, no ~/.rpmmacros; only the rpm
# database that rpmbuild opens itself (as it does unsigned).
written=$(cd "$HOME" && find . -mindepth 1 -maxdepth 1 ! -name .rpmdb)
[ -z "$written" ] || fail "the signed build wrote to the home folder: $written"

# --- Every signature verifies; a changed byte fails ------------------------------

check=$scratch/check
mkdir -p "$check"

# flip_byte FILE OFFSET: the byte at OFFSET with its lowest bit flipped.
flip_byte() {
  byte=$(od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' ')
  [ -n "$byte" ] || fail "$1 has no byte at $2"
  # shellcheck disable=SC2059
  printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none ||
    fail "cannot change a byte of $1"
}
# offset_of FILE TEXT: where TEXT first stands in FILE.
offset_of() {
  at=$(grep -obaF -- "$2" "$1" | head -n 1 | cut -d: -f1)
  [ -n "$at" ] || fail "$1 holds no \"$2\""
  echo "$at"
}

# authenticode_verifies FILE WHAT; authenticode_refused FILE WHAT
# For i686-timestamp, the signature's time stamp must be there, by the
# throwaway time-stamp authority, and verify against the throwaway CA.
publisher="filepeek throwaway test publisher"
[ -z "$token" ] || publisher="filepeek throwaway test token publisher"
verify_options="-CAfile $keys/ca.pem"
[ -z "$timestamped" ] || verify_options="$verify_options -TSA-CAfile $keys/ca.pem"
authenticode_verifies() {
  # shellcheck disable=SC2086
  osslsigncode verify $verify_options -in "$1" >"$check/said" 2>&1 ||
    { cat "$check/said"; fail "$2: its Authenticode signature does not verify"; }
  grep -q 'Message digest algorithm  *: SHA256' "$check/said" ||
    { cat "$check/said"; fail "$2: not signed with SHA-256"; }
  grep -q "Subject: /CN=$publisher\$" "$check/said" ||
    { cat "$check/said"; fail "$2: not signed by the throwaway publisher"; }
  if [ -n "$timestamped" ]; then
    # osslsigncode 2.9 shows the time stamp as a countersignature with its
    # signer's subject; Debian 12's own 2.5 shows "The signature is
    # timestamped" and the signer's issuer and serial number alone, which
    # must then be the throwaway authority's certificate's.
    if grep -q '^Countersignatures:' "$check/said"; then
      set -- "$1" "$2" '^[[:space:]]*Timestamp time: ' \
        '^[[:space:]]*Subject: /CN=filepeek throwaway test time-stamp authority$'
    else
      authority=$(openssl x509 -in "$keys/timestamping.pem" -noout -serial | sed 's/^serial=//') ||
        fail "cannot read the serial number of $keys/timestamping.pem"
      grep -A2 '^Timestamp Verified by:' "$check/said" | grep -qi "Serial : $authority\$" ||
        { cat "$check/said"; fail "$2: no time stamp by the throwaway authority (serial number $authority)"; }
      set -- "$1" "$2" '^The signature is timestamped: '
    fi
    # Its own name: the cases below keep what they are in $what.
    signed=$2
    shift 2
    for expected in "$@" '^Timestamp Server Signature verification: ok$'; do
      grep -q -- "$expected" "$check/said" ||
        { cat "$check/said"; fail "$signed: no time stamp by the throwaway authority that verifies (no line \"$expected\")"; }
    done
    echo "$signed: Authenticode signature and its time stamp verified"
  else
    echo "$2: Authenticode signature verified"
  fi
}
authenticode_refused() {
  # shellcheck disable=SC2086
  if osslsigncode verify $verify_options -in "$1" >"$check/said" 2>&1; then
    cat "$check/said"
    fail "$2 with a byte changed still verifies"
  fi
  echo "$2 with a byte changed: refused"
}
# A changed byte in TEXT, which the signature covers.
authenticode_tampered() {
  cp "$1" "$check/tampered" || fail "cannot copy $1"
  flip_byte "$check/tampered" "$(offset_of "$check/tampered" "$3")"
  authenticode_refused "$check/tampered" "$2"
}

# The checksum list and its signature, in a keyring that holds the public
# key alone, as a user's does after importing it.
verifier=$scratch/verifier-gnupg
mkdir -m 700 "$verifier" || fail "cannot make $verifier"
# gpg starts an agent for that keyring too: stopped when this check ends
# (stop_all).
GNUPGHOME=$verifier gpg --batch --import "$keys/openpgp-public.asc" >"$check/said" 2>&1 ||
  { cat "$check/said"; fail "gpg cannot import the public key"; }
expect_checksums "$packages"
GNUPGHOME=$verifier gpg --batch --verify "$packages/SHA256SUMS.asc" "$packages/SHA256SUMS" \
  >"$check/said" 2>&1 || { cat "$check/said"; fail "SHA256SUMS.asc does not verify"; }
grep -q "Good signature from \"filepeek throwaway test publisher" "$check/said" ||
  { cat "$check/said"; fail "SHA256SUMS.asc: no good signature by the throwaway key"; }
grep -q -- '-----BEGIN PGP SIGNATURE-----' "$packages/SHA256SUMS.asc" ||
  fail "SHA256SUMS.asc is not ASCII-armoured"
echo "SHA256SUMS.asc: good signature"
cp "$packages/SHA256SUMS" "$check/SHA256SUMS"
flip_byte "$check/SHA256SUMS" 0
if GNUPGHOME=$verifier gpg --batch --verify "$packages/SHA256SUMS.asc" "$check/SHA256SUMS" \
    >"$check/said" 2>&1; then
  cat "$check/said"
  fail "SHA256SUMS with a byte changed still verifies"
fi
echo "SHA256SUMS with a byte changed: refused"

version=$(sed -n 's/^project(filepeek VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in $source/CMakeLists.txt"
if [ "$arch" = linux ]; then
  rpm=$(rpm_file "$packages" "$version") || exit 1
  rpmdb=$scratch/rpmdb
  mkdir -p "$rpmdb"
  if rpmkeys --dbpath "$rpmdb" -K "$rpm" >"$check/said" 2>&1; then
    cat "$check/said"
    fail "rpmkeys -K accepts $rpm with no key imported: it is not signed"
  fi
  rpmkeys --dbpath "$rpmdb" --import "$keys/openpgp-public.asc" ||
    fail "rpmkeys cannot import the public key"
  rpmkeys --dbpath "$rpmdb" -K "$rpm" >"$check/said" 2>&1 ||
    { cat "$check/said"; fail "rpmkeys -K: the signature of $rpm does not verify"; }
  grep -qx "$rpm: digests signatures OK" "$check/said" ||
    { cat "$check/said"; fail "rpmkeys -K does not say \"digests signatures OK\""; }
  echo "$rpm: digests signatures OK"
  # A changed byte in the main header, then in the payload.
  size=$(wc -c <"$rpm")
  for where in header:$(offset_of "$rpm" "$contact") payload:$((size - 64)); do
    cp "$rpm" "$check/tampered.rpm"
    flip_byte "$check/tampered.rpm" "${where#*:}"
    if rpmkeys --dbpath "$rpmdb" -K "$check/tampered.rpm" >"$check/said" 2>&1; then
      cat "$check/said"
      fail "$rpm with a byte of its ${where%%:*} changed still verifies"
    fi
    echo "$rpm with a byte of its ${where%%:*} changed: refused"
  done
else
  # The program as CPack installed it, signed, for the .zip and the .msi
  # alike (each install signs it anew, at its own time).
  if [ "$arch" = i686 ]; then
    system=win32
  else
    system=win64
  fi
  zip=$packages/filepeek-$version-$system.zip
  mkdir -p "$check/zip"
  (cd "$check/zip" && "$cmake" -E tar xf "$zip") || fail "cannot unpack $zip"
  program=$check/zip/filepeek-$version-$system/filepeek.exe
  authenticode_verifies "$program" "filepeek.exe ($kind) in $zip"
  authenticode_tampered "$program" "filepeek.exe ($kind)" "Unable to Open File"
  if [ "$arch" = i686 ]; then
    msi=$packages/filepeek-$version-x86.msi
    authenticode_verifies "$msi" "$msi"
    authenticode_tampered "$msi" "$msi" "DF04C10E-4B54-4C2C-9725-B061D75FC7C4"
    msiextract -C "$check/msi" "$msi" >/dev/null || fail "msiextract $msi failed"
    authenticode_verifies "$check/msi/Program Files/filepeek/filepeek.exe" "filepeek.exe in $msi"
    expect_same "$check/msi/Program Files/filepeek/filepeek.exe" "$program" \
      "the .msi holds the signed program of the .zip"
  fi

  # For the Wine runs: the signed program beside the stand-ins, as in a
  # build folder.
  mkdir -p "$scratch/programs/standin-no-btrvex" "$scratch/programs/standin-no-standard-entry"
  cp "$program" "$scratch/programs/" &&
    for dll in w3btrv7.dll standin-no-btrvex/w3btrv7.dll standin-no-standard-entry/w3btrv7.dll; do
      cp "$build/$dll" "$scratch/programs/$dll" || exit 1
    done || fail "cannot gather the signed program and the stand-ins in $scratch/programs"
fi

# expect_nothing_left WHAT: a failed packaging left nothing in the package
# folder but CPack's own working folder, in which no .msi, no .zip and no
# program that is not signed (with its time stamp where one was asked for).
expect_nothing_left() {
  left=$(find "$packages" -mindepth 1 -maxdepth 1 ! -name _CPack_Packages 2>/dev/null)
  [ -z "$left" ] || fail "$1: the failed packaging left in $packages: $left"
  left=$(find "$packages" -name '*.msi' -o -name '*.zip' 2>/dev/null)
  [ -z "$left" ] || fail "$1: the failed packaging left $left"
  find "$packages" -name filepeek.exe >"$check/programs"
  while IFS= read -r program; do
    authenticode_verifies "$program" "$program, left by the failed packaging"
  done <"$check/programs"
}

# --- Each signed package is the unsigned one plus signatures ----------------------

if [ "$arch" = x86_64 ]; then
  unsigned=$scratch/unsigned
  "$cpack" --config "$leg/CPackConfig.cmake" -B "$unsigned" >"$check/said" 2>&1 ||
    { cat "$check/said"; fail "cpack cannot make the unsigned 64-bit .zip"; }
fi
[ -f "$unsigned/SHA256SUMS" ] || fail "no unsigned packages in $unsigned"
compare() {
  GNUPGHOME=$verifier "$source/tools/check-signed-release" --ca "$keys/ca.pem" \
    ${timestamped:+--tsa-ca "$keys/ca.pem"} "$@"
}
# The packages as published: the files of the package folder, without
# CPack's working folder; kept in SCRATCH/published, which the release
# checks (release-check-win32) take as a signed release.
publish "$packages" "$scratch/published"
compare "$scratch/published" "$unsigned" ||
  fail "tools/check-signed-release: the signed packages are not the unsigned ones plus signatures"
# And it fails where a package differs: in a copy of the unsigned ones, a
# byte of the .tar.gz changed (Linux), or a .zip whose README.md has one
# more byte (Windows).
mkdir -p "$check/changed"
cp "$unsigned"/*.deb "$unsigned"/*.rpm "$unsigned"/*.tar.gz "$unsigned"/*.zip "$unsigned"/*.msi \
  "$unsigned"/*.buildinfo "$check/changed/" 2>/dev/null
if [ "$arch" = linux ]; then
  changed=$(ls "$check/changed"/*.tar.gz)
  flip_byte "$changed" 40
else
  changed=$(ls "$check/changed"/*.zip)
  top=$(basename "$changed" .zip)
  mkdir -p "$check/repack"
  (cd "$check/repack" && "$cmake" -E tar xf "$changed" && printf '\n' >>"$top/README.md" &&
    rm "$changed" && "$cmake" -E tar cf "$changed" --format=zip "$top") ||
    fail "cannot make a changed $changed"
fi
status=0
compare "$scratch/published" "$check/changed" >"$check/said" 2>&1 || status=$?
[ "$status" = 1 ] || { cat "$check/said"; fail "check-signed-release ended with $status, not 1, for a changed $(basename "$changed")"; }
grep -q "DIFFERS: $(basename "$changed")" "$check/said" ||
  { cat "$check/said"; fail "check-signed-release does not name the changed $(basename "$changed")"; }
echo "tools/check-signed-release names a changed $(basename "$changed")"

# --- The token: its key stays in it; a wrong PIN stops at once --------------------

if [ -n "$token" ]; then
  # What the token itself says of its keys: the signing key, generated in
  # it, is sensitive, always was and was never extractable; a control key
  # made here extractable must read otherwise, or the check proves nothing.
  # pkcs11-tool takes the PIN from the environment (env:), not its command
  # line.
  token_pin=$(cat "$keys/token/pin")
  export token_pin
  pkcs11-tool --module "$softhsm" --token-label "filepeek test token" --login --pin env:token_pin \
      --keypairgen --key-type EC:prime256v1 --label filepeek-control --id 99 --extractable \
      >"$check/said" 2>&1 || { cat "$check/said"; fail "pkcs11-tool cannot make the control key"; }
  pkcs11-tool --module "$softhsm" --token-label "filepeek test token" --login --pin env:token_pin \
      --list-objects --type privkey >"$check/said" 2>&1 ||
    { cat "$check/said"; fail "pkcs11-tool cannot list the token's keys"; }
  unset token_pin
  # access LABEL: the Access line of the private key of that label.
  access() {
    awk -v label="$1" '/^Private Key Object/ { mine = 0 }
      $1 == "label:" { mine = ($2 == label) }
      mine && $1 == "Access:" { sub(/^[[:space:]]*Access:[[:space:]]*/, ""); print }' "$check/said"
  }
  never="sensitive, always sensitive, never extractable"
  case $(access filepeek-code-signing) in
    *"$never"*) echo "the token's signing key: $(access filepeek-code-signing)" ;;
    *) cat "$check/said"; fail "the token does not report its signing key \"$never\"" ;;
  esac
  case $(access filepeek-control) in
    "") cat "$check/said"; fail "the token lists no control key" ;;
    *"$never"*) cat "$check/said"; fail "the token reports the extractable control key \"$never\": the check cannot tell" ;;
    *) echo "the extractable control key: $(access filepeek-control)" ;;
  esac

  # The certificate as a file beside the key in the token, without a time
  # stamp: the program and the .msi signed again, and checked as above.
  "$cmake" -S "$source" -B "$build" -DFILEPEEK_SIGN_CERTIFICATE="$keys/token/code-signing.pem" \
    -DFILEPEEK_SIGN_TIMESTAMP_URL= >>"$log" 2>&1 ||
    { cat "$log"; fail "the build cannot be configured with the certificate as a file"; }
  rm -rf "$packages" "$check/zip" "$check/msi"
  FILEPEEK_SIGN_PASSWORD=$(cat "$keys/token/pin") "$cmake" --build "$build" --target package \
    >>"$log" 2>&1 || { cat "$log"; fail "the packages cannot be signed with the certificate as a file"; }
  timestamped=
  mkdir -p "$check/zip"
  (cd "$check/zip" && "$cmake" -E tar xf "$zip") || fail "cannot unpack $zip"
  authenticode_verifies "$program" "filepeek.exe in $zip (the certificate as a file)"
  authenticode_verifies "$msi" "$msi (the certificate as a file)"
  msiextract -C "$check/msi" "$msi" >/dev/null || fail "msiextract $msi failed"
  authenticode_verifies "$check/msi/Program Files/filepeek/filepeek.exe" \
    "filepeek.exe in $msi (the certificate as a file)"

  # A wrong PIN, with the module behind pkcs11-spy, whose log counts the
  # logins; it holds the PIN too, so it lives outside the build folder
  # and is removed at once. Then a key URI that names no object. Each must
  # stop the packaging, with the message, leaving nothing.
  wrong_pin=$(openssl rand -hex 12)
  logins=
  while IFS='|' read -r case module key expected; do
    [ -n "$case" ] || continue
    module=$(printf '%s' "$module" | sed "s|SPY|$spy|; s|SOFTHSM|$softhsm|")
    key=$(printf '%s' "$key" | sed "s|KEY|$key_uri|")
    "$cmake" -S "$source" -B "$build" -DFILEPEEK_SIGN_PKCS11_MODULE="$module" \
      -DFILEPEEK_SIGN_KEY="$key" -DFILEPEEK_SIGN_CERTIFICATE="$certificate_uri" \
      >>"$log" 2>&1 || { cat "$log"; fail "$case: the build cannot be configured"; }
    rm -rf "$packages" "$scratch/spy"
    mkdir -m 700 "$scratch/spy"
    status=0
    if [ "$case" = "a wrong PIN" ]; then
      PKCS11SPY=$softhsm PKCS11SPY_OUTPUT=$scratch/spy/log FILEPEEK_SIGN_PASSWORD=$wrong_pin \
        timeout 300 "$cmake" --build "$build" --target package >"$check/said" 2>&1 || status=$?
      logins=$(grep -c '^[0-9]*: C_Login$' "$scratch/spy/log" 2>/dev/null)
    else
      FILEPEEK_SIGN_PASSWORD=$(cat "$keys/token/pin") \
        timeout 300 "$cmake" --build "$build" --target package >"$check/said" 2>&1 || status=$?
    fi
    rm -rf "$scratch/spy"
    cat "$check/said" >>"$log"
    [ "$status" != 0 ] || { cat "$check/said"; fail "$case: the packages were made"; }
    said=$(tr '\n' ' ' <"$check/said" | tr -s ' ')
    for part in "$expected" "$module (FILEPEEK_SIGN_PKCS11_MODULE)" "$key" \
        "filepeek.exe is not signed"; do
      case $said in
        *"$part"*) ;;
        *) cat "$check/said"; fail "$case: the message does not say \"$part\"" ;;
      esac
    done
    if [ "$case" = "a wrong PIN" ] && [ "$logins" != 1 ]; then
      fail "$case: the token was asked to log in ${logins:-0} times, not once"
    fi
    expect_nothing_left "$case"
    echo "$case stops the packaging${logins:+ after $logins login}, naming the module and the key; nothing left"
    logins=
  done <<'CASES'
a wrong PIN|SPY|KEY|The token's PIN is wrong
a URI naming no object|SOFTHSM|pkcs11:token=filepeek%20test%20token;object=filepeek-no-such-key;type=private|finds nothing at pkcs11:token=filepeek%20test%20token;object=filepeek-no-such-key;type=private
CASES
fi

# --- No secret anywhere ---------------------------------------------------------

# The PKCS#12 file's password, the OpenPGP key's passphrase and the lines of
# the PEM key as text; as
# bytes, 32 from the private parts (past the public modulus, which the
# certificate in each signature carries) of the PEM key, of the OpenPGP
# secret key (past its public part) and of the PKCS#12 file.
secrets=$scratch/secrets
mkdir -p "$secrets"
cat "$keys/p12-password" "$keys/openpgp-passphrase" >"$secrets/text"
# The token's PIN, and the wrong one given.
[ -z "$token" ] || { cat "$keys/token/pin"; echo "$wrong_pin"; } >>"$secrets/text"
sed -n '/-----BEGIN/,/-----END/p' "$keys/code-signing.key" | grep -v -- '-----' |
  awk 'NR > 8 && length($0) == 64' \
  >>"$secrets/text"
hex_at() { od -An -v -tx1 -j "$2" -N 32 "$1" | tr -d ' \n'; echo; }
openssl pkey -in "$keys/code-signing.key" -outform DER -out "$secrets/key.der" ||
  fail "openssl cannot read the PEM key"
GNUPGHOME=$keys/gnupg gpg --batch --pinentry-mode loopback \
  --passphrase-file "$keys/openpgp-passphrase" --export-secret-keys "$fingerprint" \
  >"$secrets/openpgp.key" ||
  fail "gpg cannot export the secret key"
{
  hex_at "$secrets/key.der" 800
  hex_at "$secrets/openpgp.key" 350
  hex_at "$keys/code-signing.p12" 1000
} >"$secrets/bytes"
[ "$(grep -c '^[0-9a-f]\{64\}$' "$secrets/bytes")" = 3 ] || fail "cannot read the keys' bytes"
find "$build" "$log" -type f >"$secrets/files" 2>/dev/null
searched=0
while IFS= read -r file; do
  searched=$((searched + 1))
  if grep -qF -f "$secrets/text" "$file"; then
    fail "$file holds the PKCS#12 password, the OpenPGP passphrase or a line of the private key"
  fi
  if od -An -v -tx1 "$file" | tr -d ' \n' | grep -qF -f "$secrets/bytes"; then
    fail "$file holds a private key's bytes"
  fi
done <"$secrets/files"
rm -rf "$secrets"
echo "no secret in the $searched files of the build, the packages and the log"

# --- A time-stamp server that does not answer --------------------------------------

# Each case: the same build configured again for a server at 127.0.0.1 that
# answers ANSWERS requests and holds the next one, or for a port where none
# listens ("none"), with 5 seconds for each signing; then the packages made
# into an empty package folder, cut off after 150 seconds. The packaging
# must stop, within 90 seconds (packaging alone takes 10 to 30 here), with
# the message (an ERE over the output joined into one line, PORT put in)
# that names the server and the file, leave no osslsigncode running, and
# leave nothing in the package folder but CPack's working folder,
# _CPack_Packages, which holds no .msi or .zip, and no program that is not
# signed with its time stamp. The server's requests must be REQUESTS; WHAT
# says what the case is.
if [ "$kind" = i686-timestamp ]; then
  while IFS='|' read -r answers requests what expected; do
    [ -n "$answers" ] || continue
    if [ "$answers" = none ]; then
      # A port that was just a server's, and now listens to none.
      start_server 0
      stop_server
    else
      start_server "$answers"
    fi
    url=http://127.0.0.1:$port/
    rm -rf "$packages"
    "$cmake" -S "$source" -B "$build" -DFILEPEEK_SIGN_TIMESTAMP_URL="$url" \
      -DFILEPEEK_SIGN_TIMESTAMP_TIMEOUT=5 >"$check/said" 2>&1 ||
      { cat "$check/said"; fail "cannot configure the build for $url"; }
    began=$(date +%s)
    status=0
    timeout 150 "$cmake" --build "$build" --target package >"$check/said" 2>&1 || status=$?
    took=$(($(date +%s) - began))
    said=$(tr '\n' ' ' <"$check/said" | tr -s ' ')
    case $status in
      0) cat "$check/said"; fail "$url ($answers answers): the packages were made" ;;
      124) cat "$check/said"; fail "$url ($answers answers): the packaging still ran after 150 seconds" ;;
    esac
    [ "$took" -le 90 ] || { cat "$check/said"; fail "$url ($answers answers): the packaging stopped only after $took seconds"; }
    expected=$(printf '%s' "$expected" | sed "s|PORT|$port|g")
    printf '%s\n' "$said" | grep -qE -- "$expected" || {
      cat "$check/said"
      fail "$url ($answers answers): the message does not say \"$expected\""
    }
    running=$(pgrep -af 'osslsigncode sign' | grep -F "$build/")
    [ -z "$running" ] || fail "$url ($answers answers): osslsigncode still runs: $running"
    expect_nothing_left "$url ($answers answers)"
    if [ "$answers" = none ]; then
      asked=none
    else
      stop_server
      asked=$(tr '\n' ' ' <"$scratch/tsa/requests" | sed 's/ $//')
    fi
    [ "$asked" = "$requests" ] ||
      fail "$url ($answers answers): the server's requests were \"$asked\", not \"$requests\""
    echo "a time-stamp server that $what: packaging stopped after $took seconds, nothing left in $packages"
  done <<'CASES'
0|held|holds the program's request|The time-stamp server http://127.0.0.1:PORT/ \(FILEPEEK_SIGN_TIMESTAMP_URL\) did not answer within 5 seconds \(FILEPEEK_SIGN_TIMESTAMP_TIMEOUT\): [^ ]*/filepeek\.exe is not signed
1|answered held|answers the program's request and holds the .msi's|The time-stamp server http://127.0.0.1:PORT/ \(FILEPEEK_SIGN_TIMESTAMP_URL\) did not answer within 5 seconds \(FILEPEEK_SIGN_TIMESTAMP_TIMEOUT\): [^ ]*/packages/filepeek-[0-9.]*-x86\.msi is not signed
none|none|is not there|The time-stamp server http://127.0.0.1:PORT/ \(FILEPEEK_SIGN_TIMESTAMP_URL\) gave no time stamp: [^ ]*/filepeek\.exe is not signed
CASES
fi
# --- An OpenPGP signature that fails after a good run: nothing left -------------
# The packages of a run whose .rpm or checksum list cannot be signed are
# not to be published: the run removes them, and the earlier run's too,
# though the .deb and the .tar.gz carry no signature of their own. Here the
# key is gone from the keyring when the packages are made again.
if [ "$arch" = linux ]; then
  emptied=$scratch/gnupg-without-the-key
  mkdir -m 700 "$emptied" || fail "cannot make $emptied"
  if GNUPGHOME=$emptied "$cmake" --build "$build" --target package >"$check/said" 2>&1; then
    cat "$check/said"
    fail "packages made again without the OpenPGP key: the run did not fail"
  fi
  GNUPGHOME=$emptied gpgconf --kill all 2>/dev/null
  grep -qE "(gpg|rpmsign) cannot sign" "$check/said" ||
    { cat "$check/said"; fail "the run without the OpenPGP key does not say that it cannot sign"; }
  expect_nothing_left "an OpenPGP signature that fails after a good run"
  echo "an OpenPGP signature that fails after a good run: nothing left in $packages"
fi

echo "$kind: the signed release checked"
