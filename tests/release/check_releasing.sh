#!/bin/sh
# doc/RELEASING.md's try-out, run as written: its command blocks for the
# token walk-through, the signing, the verifying and the one-command check,
# taken from the file itself now, each marked there by a line
#   <!-- releasing-test: NAME -->
# before its indented block. The blocks found must be exactly those below
# (BLOCKS), in that order: a block added, removed or renamed in the guide
# fails this test until the test follows.
#
# They run as a publisher would type them, one after the other in one
# shell (bash, as the guide's `read -rs` wants), from a scratch clone of
# this source's HEAD (the commit: changes not committed are not in it, but
# the blocks are this file's as it is now), with a throwaway HOME, so that
# the guide's ~/token, ~/verify and ~/published-win32 are scratch folders
# too, and no SOFTHSM2_CONF, GNUPGHOME, GNUTLS_*PIN or FILEPEEK_SIGN_* from
# outside. The PINs the blocks read (the token's security officer's PIN,
# its PIN, and the PIN again for the signing) are piped into the shell's
# standard input, random, made here.
#
# One rule swaps what cannot run here: the guide's public time-stamp server
# (http://timestamp.digicert.com) is the tests' own stand-in
# (tests/signing/timestamp_server.py, on 127.0.0.1, with the throwaway
# time-stamping certificate of keys.sh), and so the roots that its time
# stamps chain to, the system's (/etc/ssl/certs/ca-certificates.crt), are
# the stand-in's authority (keys.sh's ca.pem). Each must be in the blocks:
# a guide that no longer names them fails the test, which would otherwise
# run something else than the guide says.
#
# Then:
#   - the shell ends with 0, every block run;
#   - the stand-in answered the program's and the .msi's requests;
#   - osslsigncode verify said "Signature verification: ok" twice (the
#     program in the .zip, the .msi);
#   - tools/check-release found the published folder its source plus
#     signatures;
#   - the rebuild by hand (the block "rebuild"), as tools/check-release
#     --commands prints it for the published folder, ran in a clone of its
#     own, quoted as printed, and tools/check-signed-release found the
#     published packages that rebuild plus signatures;
#   - no PIN is left in the shell's environment at its end;
#   - the walk-through wrote nothing into the source folder but the build
#     folder it names;
#   - README's osslsigncode commands for a Windows download (its block
#     marked <!-- readme-test: authenticode -->), run in a copy of the
#     published folder with the try-out's authority as the publisher's
#     chain, verify the program and the .msi, and their time stamps;
#   - a packaging run after the good one, with a wrong PIN, fails saying so,
#     and leaves no package, build record or checksum list in the package
#     folder.
# Usage: check_releasing.sh SOURCE KEYS SCRATCH
set -u
. "$(dirname "$0")/../packaging/common.sh"
source=$1
keys=$2
scratch=$3
guide=$source/doc/RELEASING.md
BLOCKS="token authority store openpgp sign verify check rebuild"

# The blocks, and that they are the ones expected: before anything is
# missing, so that a guide changed alone fails everywhere.
rm -rf "$scratch"
mkdir -p "$scratch/blocks" || fail "cannot make $scratch"
awk -v out="$scratch/blocks" '
  /^<!-- releasing-test: [a-z0-9-]+ -->$/ {
    name = $3; names = names name " "; file = out "/" name; printf "" > file; on = 1; begun = 0; next
  }
  on && /^$/ { if (begun) print "" >> file; next }
  on && /^    / { print substr($0, 5) >> file; begun = 1; next }
  on { on = 0 }
  END { print names > (out "/names") }
' "$guide" || fail "cannot read $guide"
found=$(sed 's/ $//' "$scratch/blocks/names")
[ "$found" = "$BLOCKS" ] ||
  fail "$guide marks the blocks \"$found\", not \"$BLOCKS\": the guide and this test must change together"
for name in $BLOCKS; do
  grep -q '[^[:space:]]' "$scratch/blocks/$name" || fail "$guide's block \"$name\" holds no command"
done
echo "the guide's blocks: $found"

for tool in bash:bash git:git unzip:unzip openssl:openssl gpg:gnupg p11tool:gnutls-bin certtool:gnutls-bin \
    osslsigncode:osslsigncode i686-w64-mingw32-g++:g++-mingw-w64-i686 wixl:wixl \
    msibuild:msitools msiextract:msitools faketime:faketime python3:python3 timeout:coreutils; do
  command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" "run RELEASING.md's try-out" \
    "the guide's commands are not run" "apt-get install ${tool#*:}"
done
[ -f /usr/lib/softhsm/libsofthsm2.so ] || skip_without libsofthsm2.so "run RELEASING.md's try-out" \
  "the guide's commands are not run" "apt-get install softhsm2"
engines=$(openssl version -e | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')
[ -f "$engines/pkcs11.so" ] || skip_without "OpenSSL's PKCS#11 engine" "run RELEASING.md's try-out" \
  "the guide's commands are not run" "apt-get install libengine-pkcs11-openssl"
[ -s "$keys/timestamping.pem" ] || fail "no throwaway keys in $keys: signing-keys makes them"
git -C "$source" rev-parse HEAD >/dev/null 2>&1 || skip_without "a git work tree" \
  "run RELEASING.md's try-out" "the guide's commands are not run" "git clone the source"

# The stand-in time-stamp server, stopped when the test ends.
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; [ -z "${GNUPGHOME_USED:-}" ] || GNUPGHOME=$GNUPGHOME_USED gpgconf --kill all 2>/dev/null' EXIT
mkdir -p "$scratch/tsa"
start_timestamp_server "$source/tests/signing/timestamp_server.py" "$keys" "$scratch/tsa" all 1800

# The swap rules, each of which must apply.
script=$scratch/try-out.sh
printf 'set -e\n' >"$script"
for name in $BLOCKS; do
  printf 'echo "== block %s"\n' "$name" >>"$script"
  cat "$scratch/blocks/$name" >>"$script"
done
printf 'echo "== every block run"\nexport -p >"$TRY_OUT_ENVIRONMENT"\n' >>"$script"
for rule in "http://timestamp.digicert.com|http://127.0.0.1:$port/" \
    "/etc/ssl/certs/ca-certificates.crt|$keys/ca.pem"; do
  from=${rule%%|*}
  grep -qF -- "$from" "$script" || fail "the guide's blocks no longer name $from, which this test swaps"
  sed -i "s|$from|${rule#*|}|g" "$script"
done

git clone -q "$source" "$scratch/source" || fail "cannot clone $source"
home=$scratch/home
mkdir -p "$home"
so_pin=$(openssl rand -hex 8) && pin=$(openssl rand -hex 8) || fail "openssl rand failed"
GNUPGHOME_USED=$home/token/gnupg
began=$(date +%s)
status=0
(
  cd "$scratch/source" &&
  printf '%s\n%s\n%s\n' "$so_pin" "$pin" "$pin" |
    env -u SOFTHSM2_CONF -u GNUPGHOME -u GNUTLS_PIN -u GNUTLS_SO_PIN -u FILEPEEK_SIGN_PASSWORD \
      -u SOURCE_DATE_EPOCH -u CMAKE_BUILD_PARALLEL_LEVEL -u MAKEFLAGS \
      HOME="$home" TRY_OUT_ENVIRONMENT="$scratch/environment" bash "$script"
) >"$scratch/log" 2>&1 || status=$?
took=$(($(date +%s) - began))
if [ "$status" -ne 0 ]; then
  tail -n 80 "$scratch/log"
  fail "the guide's commands stopped (status $status) in $(grep '^== block' "$scratch/log" | tail -n 1 | cut -c4-)"
fi
grep -q '^== every block run$' "$scratch/log" || { cat "$scratch/log"; fail "not every block ran"; }
echo "every block ran, in $took s"

kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
server=
answered=$(grep -c '^answered$' "$scratch/tsa/requests" 2>/dev/null)
[ "$answered" = 2 ] || fail "the stand-in time-stamp server answered $answered requests, not the program's and the .msi's"
ok=$(grep -c '^Signature verification: ok' "$scratch/log")
[ "$ok" = 2 ] || { cat "$scratch/log"; fail "osslsigncode verify said \"Signature verification: ok\" $ok times, not 2"; }
grep -q "^check-release: the release is its source plus the publisher's signatures" "$scratch/log" ||
  { cat "$scratch/log"; fail "tools/check-release did not find the release its source plus signatures"; }
echo "verified twice; tools/check-release: its source plus signatures"
# The rebuild by hand, as tools/check-release --commands printed it: each
# setting quoted, the maintainer's address with its '<' and '>' among them,
# and the script ran (the shell would have stopped otherwise); the record
# rebuilt the same bytes, the signed packages the rebuild plus signatures.
grep -q "^cmake -S \. -B build-win32 -DFILEPEEK_BUILD_TESTS=OFF '-DFILEPEEK_PACKAGE_CONTACT=[^']*<[^']*>'" \
  "$home/rebuild-win32.sh" ||
  { cat "$home/rebuild-win32.sh"; fail "tools/check-release --commands did not print the rebuild with each setting quoted"; }
grep -q '^check-signed-release: every file is the rebuilt one' "$scratch/log" ||
  { cat "$scratch/log"; fail "the rebuild by hand did not give the signed release's packages"; }
echo "the rebuild by hand ran as tools/check-release --commands printed it"
if grep -E '^(declare -x|export) (GNUTLS_PIN|GNUTLS_SO_PIN|FILEPEEK_SIGN_PASSWORD)=' \
    "$scratch/environment"; then
  fail "a PIN (above) is still in the environment after the guide's commands"
fi
written=$(git -C "$scratch/source" status --porcelain --untracked-files=all | grep -v '^?? build-win32-signed/' || true)
[ -z "$written" ] || fail "the guide's commands wrote into the source folder: $written"
echo "no PIN left in the environment; nothing written into the source folder but build-win32-signed"

# README's "Check a download" for the Windows programs, its block (marked
# <!-- readme-test: authenticode --> in a list item) taken from README now,
# run in a copy of the published folder with the try-out's authority as the
# publisher's chain.pem, and the same swap of the system's roots for the
# stand-in's authority.
readme=$source/README.md
checked=$scratch/readme-check
mkdir -p "$checked" && cp "$home/published-win32"/* "$checked/" && cp "$home/token/ca.pem" "$checked/chain.pem" ||
  fail "cannot copy the published folder"
awk '/^  <!-- readme-test: authenticode -->$/ { on = 1; next }
  on && /^$/ { next } on && /^      / { print substr($0, 7); begun = 1; next } on { exit }' \
  "$readme" >"$scratch/readme-block"
[ "$(grep -c . "$scratch/readme-block")" -ge 2 ] ||
  fail "$readme holds no block marked readme-test: authenticode with its commands"
grep -qF /etc/ssl/certs/ca-certificates.crt "$scratch/readme-block" ||
  fail "README's block no longer names /etc/ssl/certs/ca-certificates.crt, which this test swaps"
sed -i "s|/etc/ssl/certs/ca-certificates.crt|$keys/ca.pem|g" "$scratch/readme-block"
status=0
(cd "$checked" && printf 'set -e\n' | cat - "$scratch/readme-block" | bash) >"$scratch/readme.log" 2>&1 || status=$?
ok=$(grep -c '^Signature verification: ok' "$scratch/readme.log")
stamped=$(grep -c '^Timestamp Server Signature verification: ok' "$scratch/readme.log")
if [ "$status" -ne 0 ] || [ "$ok" != 2 ] || [ "$stamped" != 2 ]; then
  cat "$scratch/readme.log"
  fail "README's osslsigncode commands ended with $status and said \"Signature verification: ok\" $ok times and \"Timestamp Server Signature verification: ok\" $stamped times, not 2 each"
fi
echo "README's osslsigncode commands verify the program and the .msi"

# A wrong PIN after the good run: nothing left in the package folder.
packages=$scratch/source/build-win32-signed/packages
[ -n "$(ls "$packages"/filepeek-* 2>/dev/null)" ] || fail "no packages in $packages after the good run"
status=0
(cd "$scratch/source" && env HOME="$home" SOFTHSM2_CONF="$home/token/softhsm2.conf" \
  GNUPGHOME="$home/token/gnupg" FILEPEEK_SIGN_PASSWORD="wrong-$pin" \
  cmake --build build-win32-signed --target package) >"$scratch/wrong-pin.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || { cat "$scratch/wrong-pin.log"; fail "the packages were made with a wrong PIN"; }
grep -q "The token's PIN is wrong" "$scratch/wrong-pin.log" ||
  { cat "$scratch/wrong-pin.log"; fail "the wrong PIN's run does not say the PIN is wrong"; }
left=$(find "$packages" -mindepth 1 -maxdepth 1 ! -name _CPack_Packages)
[ -z "$left" ] || fail "a wrong PIN's run after a good one left in $packages: $left"
echo "a wrong PIN after a good run: stopped, nothing left in $packages"
echo "RELEASING.md's try-out runs as written"
