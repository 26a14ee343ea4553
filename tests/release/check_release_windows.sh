#!/bin/sh
# tools/check-release on a signed 32-bit Windows release, the one that
# signing-i686-timestamp makes (its .zip and .msi signed through the
# throwaway authority, a private CA, and time-stamped by the throwaway
# time-stamp authority; SHA256SUMS.asc by the throwaway OpenPGP key),
# compared with the Windows leg's unsigned packages that signing test
# compared it with (--rebuilt): nothing is built here. One case a line of
# the table below, each a copy of the published folder, changed as the case
# says, checked with the public OpenPGP key alone in the keyring:
#   - as published, the authority given with --ca and --tsa-ca: 0, each
#     signature said verified, by whose certificate;
#   - no --ca: the untrusted issuer named, 1;
#   - --ca alone: the time stamp's authority is not trusted, 1;
#   - the .msi with one byte flipped, at three places, its list signed
#     again by the publisher's key: the .msi named, 1 (never 2);
#   - the .zip with a member with an absolute name and one climbing out
#     with '..', its list signed again: the .zip named, nothing written;
#   - a setup.exe beside the packages, listed and signed: named, 1;
#   - SHA256SUMS.asc removed: the packages carry signatures, so its absence
#     is named, 1.
# A canary folder outside the tool's scratch must stay empty in each.
# Usage: check_release_windows.sh SOURCE KEYS SIGNED UNSIGNED SCRATCH
set -u
# The messages compared are the tools' own, in one locale whatever the caller's.
LANG=C.UTF-8
export LANG
. "$(dirname "$0")/../packaging/common.sh"
source=$1
keys=$2
signed=$3
unsigned=$4
scratch=$5

for tool in python3:python3 gpg:gnupg osslsigncode:osslsigncode msiextract:msitools wixl:wixl \
    faketime:faketime; do
  command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" "check a signed Windows release" \
    "tools/check-release is not checked on one" "apt-get install ${tool#*:}"
done
[ -s "$keys/openpgp-fingerprint" ] || fail "no throwaway keys in $keys: signing-keys makes them"
[ -f "$signed/SHA256SUMS.asc" ] || fail "no signed release in $signed: signing-i686-timestamp makes it"
[ -f "$unsigned/SHA256SUMS" ] || fail "no unsigned packages in $unsigned"
fingerprint=$(cat "$keys/openpgp-fingerprint")

rm -rf "$scratch"
mkdir -p "$scratch/published" "$scratch/tmp" "$scratch/canary" || fail "cannot make $scratch"
canary=$scratch/canary
export TMPDIR="$scratch/tmp"
publish "$signed" "$scratch/published"
record=$(cd "$scratch/published" && ls -- *.buildinfo)
msi=$(cd "$scratch/published" && ls -- *.msi)
zip=$(cd "$scratch/published" && ls -- *.zip)
[ -n "$record" ] && [ -n "$msi" ] && [ -n "$zip" ] || fail "no record, .msi or .zip in $signed"

export GNUPGHOME="$scratch/checker-gnupg"
mkdir -m 700 "$GNUPGHOME" && gpg --batch --import "$keys/openpgp-public.asc" 2>/dev/null ||
  fail "cannot import the public key"
trap 'GNUPGHOME=$scratch/checker-gnupg gpgconf --kill all 2>/dev/null' EXIT

# sign FOLDER: SHA256SUMS made again for every file, signed by the
# publisher's key, as one who holds the key would.
sign() {
  (cd "$1" && rm -f SHA256SUMS SHA256SUMS.asc &&
    find . -maxdepth 1 -type f | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum >"$scratch/sums" &&
    mv "$scratch/sums" SHA256SUMS) || fail "cannot list $1"
  GNUPGHOME=$keys/gnupg gpg --batch --yes --local-user "$fingerprint" --armor \
    --detach-sign -o "$1/SHA256SUMS.asc" "$1/SHA256SUMS" 2>/dev/null || fail "cannot sign $1/SHA256SUMS"
}
GNUPGHOME=$keys/gnupg sh "$(dirname "$0")/../signing/keys.sh" unlock "$keys" || exit 1
# flip_byte FILE OFFSET: the byte at OFFSET with its lowest bit flipped.
flip_byte() {
  byte=$(od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' ')
  [ -n "$byte" ] || fail "$1 has no byte at $2"
  # shellcheck disable=SC2059
  printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none ||
    fail "cannot change a byte of $1"
}

while IFS='|' read -r case options status expected; do
  [ -n "$case" ] || continue
  folder=$scratch/case-$case
  rm -rf "$folder"
  cp -r "$scratch/published" "$folder"
  size=$(wc -c <"$folder/$msi")
  case $case in
    msi-flipped-*)
      # Near the start, in the middle, near the end.
      case $case in
        *-1) at=1100 ;;
        *-2) at=$((size / 2)) ;;
        *) at=$((size - 300)) ;;
      esac
      flip_byte "$folder/$msi" "$at"
      sign "$folder" ;;
    zip-members)
      python3 - "$folder/$zip" "$canary" <<'EOF' || fail "cannot add members to the .zip"
import sys, zipfile
path, canary = sys.argv[1:]
with zipfile.ZipFile(path, "a") as zipped:
    zipped.writestr(canary + "/absolute", "wrote\n")
    zipped.writestr("filepeek/" + "../" * 30 + canary.lstrip("/") + "/dotdot", "wrote\n")
EOF
      sign "$folder" ;;
    extra-file)
      printf 'MZ\n' >"$folder/setup.exe"
      sign "$folder" ;;
    missing-asc)
      rm "$folder/SHA256SUMS.asc" ;;
  esac
  # shellcheck disable=SC2086
  set -- --repository "$source" --rebuilt "$unsigned" $options
  said=0
  "$source/tools/check-release" "$@" "$folder" >"$scratch/$case.log" 2>&1 || said=$?
  if [ "$said" != "$status" ]; then
    cat "$scratch/$case.log"
    fail "$case: tools/check-release ended with $said, not $status"
  fi
  printf '%s\n' "$expected" | tr '~' '\n' | sed "s/MSI/$msi/g; s/ZIP/$zip/g; s/RECORD/$record/g; s/[.]\([a-z]\{3\}\)\b/\\\\.\1/g" \
    >"$scratch/expected"
  expect_said_in_order "$scratch/$case.log" "$scratch/expected" "$case: tools/check-release"
  left=$(find "$canary" "$TMPDIR" -mindepth 1)
  [ -z "$left" ] || { cat "$scratch/$case.log"; fail "$case: written outside the scratch folder: $left"; }
  echo "$case: tools/check-release ended with $said, as expected"
done <<CASES
private-ca|--ca $keys/ca.pem --tsa-ca $keys/ca.pem|0|SHA256SUMS.asc: a good signature of SHA256SUMS by key [0-9A-F]{40}~ZIP: .*filepeek.exe: the rebuilt file plus its Authenticode signature, by "/CN=filepeek throwaway test publisher", verified to .*ca.pem; time-stamped, verified to .*ca.pem~MSI: the rebuilt file plus its Authenticode signature, by "/CN=filepeek throwaway test publisher"~the release is its source plus the publisher's signatures
no-ca|--tsa-ca $keys/ca.pem|1|DIFFERS: ZIP: .*filepeek.exe: its signer's certificate does not chain to a trusted root \(an untrusted issuer: give the publisher's authority with --ca\)~the release is NOT its source plus signatures
untrusted-timestamp|--ca $keys/ca.pem|1|DIFFERS: ZIP: .*filepeek.exe: its time stamp is not by a trusted time-stamping authority~the release is NOT its source plus signatures
msi-flipped-1|--ca $keys/ca.pem --tsa-ca $keys/ca.pem|1|every file in the folder named in SHA256SUMS, which SHA256SUMS.asc signs~DIFFERS: MSI~the release is NOT its source plus signatures
msi-flipped-2|--ca $keys/ca.pem --tsa-ca $keys/ca.pem|1|every file in the folder named in SHA256SUMS, which SHA256SUMS.asc signs~DIFFERS: MSI~the release is NOT its source plus signatures
msi-flipped-3|--ca $keys/ca.pem --tsa-ca $keys/ca.pem|1|every file in the folder named in SHA256SUMS, which SHA256SUMS.asc signs~DIFFERS: MSI~the release is NOT its source plus signatures
zip-members|--ca $keys/ca.pem --tsa-ca $keys/ca.pem|1|every file in the folder named in SHA256SUMS, which SHA256SUMS.asc signs~member '/.*/absolute' is an absolute name~DIFFERS: ZIP: refused to unpack~the release is NOT its source plus signatures
extra-file|--ca $keys/ca.pem --tsa-ca $keys/ca.pem|1|every file in the folder named in SHA256SUMS, which SHA256SUMS.asc signs~DIFFERS: setup.exe: the rebuild made no such file~the release is NOT its source plus signatures
missing-asc|--ca $keys/ca.pem --tsa-ca $keys/ca.pem|1|signed: each package~DIFFERS: SHA256SUMS.asc: missing~the release is NOT its source plus signatures
CASES
echo "tools/check-release: a signed 32-bit release passes with its private authority; an untrusted issuer or time stamp, a flipped .msi byte, hostile .zip members and an extra file are named"
