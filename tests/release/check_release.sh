#!/bin/sh
# tools/check-release, the one command that checks a published release
# against its source, on a signed Linux release made with a maintainer set:
# a build of a scratch clone of this source's HEAD (the commit, as the
# check clones it: changes not committed are not in it), signed with the
# throwaway OpenPGP key of keys.sh (the .rpm and SHA256SUMS.asc). Then, one
# case a line of the table below, each a copy of the published folder,
# changed as the case says, checked by the tool with the public key alone
# in the keyring:
#   - as published: the check passes, the build record the same bytes as
#     the rebuild's (the record is itself reproducible);
#   - the record's maintainer edited: refused before any rebuild, the record
#     not what SHA256SUMS names;
#   - the record's maintainer edited, SHA256SUMS made again for it and its
#     signature dropped: the rebuild with that maintainer differs, the .deb
#     named with its Maintainer field;
#   - the record naming a Debian package version not installed here, its
#     list made again, unsigned: that version said first, as the likely
#     cause, then the record named as differing;
#   - made from changed source (README.md changed, not committed): the .deb
#     and the .tar.gz named, README.md among what differs in them, and the
#     record's note that the work tree differed said;
#   - made from another commit (that change committed in the clone) under
#     the first commit's name, its record's Commit edited and SHA256SUMS
#     made again, unsigned: the .deb named.
# Then hostile folders, each a copy of the published one changed as a
# mirror or a forger would (the table's second part): archive members with
# an absolute name, a '..' name or a link, which must never be written; a
# record whose settings would run a command (a compiler launcher, a
# -wrapper flag, a toolchain file outside the source); an extra file, a
# hidden one, a missing SHA256SUMS.asc, a bad one, one without SHA256SUMS,
# SHA256SUMS edited (signed again by the publisher's key, and not), a
# missing package, two records, a record changed and signed again, a
# --rebuilt folder of another time and an .rpm whose signature header is
# damaged; and a record naming a commit whose build fails (2, its log kept
# where the message says). Each must end with its status, naming the file; a canary folder
# outside the tool's scratch must stay empty (every hostile member and
# command aims at it), and the tool's scratch (TMPDIR) is the test's own.
# Only the first and the third case rebuild (one build each, with the
# clone and its configuration); the others compare with the first's
# rebuild (--rebuilt), which the tool accepts only for the same commit,
# settings and time. Each run's output is in SCRATCH/<case>.log.
# Usage: check_release.sh SOURCE CMAKE KEYS SCRATCH
set -u
. "$(dirname "$0")/../packaging/common.sh"
source=$1
cmake=$2
keys=$3
scratch=$4

for tool in git:git python3:python3 gpg:gnupg rpm:rpm rpmbuild:rpm rpmsign:rpm dpkg-deb:dpkg; do
  command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" "make and check a signed Linux release" \
    "tools/check-release is not checked" "apt-get install ${tool#*:}"
done
[ -s "$keys/openpgp-fingerprint" ] || fail "no throwaway keys in $keys: signing-keys makes them"
fingerprint=$(cat "$keys/openpgp-fingerprint")
git -C "$source" rev-parse HEAD >/dev/null 2>&1 || skip_without "a git work tree" \
  "check a release against its commit" "tools/check-release is not checked" "git clone the source"

rm -rf "$scratch"
mkdir -p "$scratch" || fail "cannot make $scratch"
[ -z "$(git -C "$source" status --porcelain --untracked-files=no)" ] ||
  echo "note: $source has changes not committed; the release is made from its HEAD as committed"
repo=$scratch/repo
git clone -q "$source" "$repo" || fail "cannot clone $source"
commit=$(git -C "$repo" rev-parse HEAD)
contact="Jane Doe <jane@example.org>"

# The publisher's build: the signing keyring is the throwaway one.
export HOME="$scratch/home"
mkdir -p "$HOME"
publisher_keys=$keys/gnupg
GNUPGHOME=$publisher_keys sh "$(dirname "$0")/../signing/keys.sh" unlock "$keys" || exit 1
build=$repo/build
make_release() {
  GNUPGHOME=$publisher_keys "$cmake" --build "$build" --target package >"$scratch/make.log" 2>&1 ||
    { cat "$scratch/make.log"; fail "the signed packages cannot be made"; }
}
GNUPGHOME=$publisher_keys "$cmake" -S "$repo" -B "$build" -DFILEPEEK_BUILD_TESTS=OFF \
  -DFILEPEEK_PACKAGE_CONTACT="$contact" -DFILEPEEK_SIGN_OPENPGP_KEY="$fingerprint" \
  >"$scratch/make.log" 2>&1 || { cat "$scratch/make.log"; fail "cannot configure the release"; }
"$cmake" --build "$build" >>"$scratch/make.log" 2>&1 ||
  { cat "$scratch/make.log"; fail "cannot build the release"; }
make_release
publish "$build/packages" "$scratch/published"
version=$(sed -n 's/^Version: //p' "$scratch/published"/*.buildinfo)
record=filepeek-$version-Linux.buildinfo
[ -f "$scratch/published/$record" ] || fail "no $record beside the packages"
[ -f "$scratch/published/SHA256SUMS.asc" ] || fail "the release is not signed"
grep -qx "Commit: $commit" "$scratch/published/$record" || fail "$record does not name $commit"
sed -n '/^Build-Settings:/{n;p;}' "$scratch/published/$record" |
  grep -qx " -DFILEPEEK_PACKAGE_CONTACT=$contact" ||
  fail "$record's first setting is not the maintainer"
grep -q '^Source-Changes:' "$scratch/published/$record" && fail "$record says the work tree differed"

# The checker's keyring holds the publisher's public key alone.
export GNUPGHOME="$scratch/checker-gnupg"
mkdir -m 700 "$GNUPGHOME" && gpg --batch --import "$keys/openpgp-public.asc" 2>/dev/null ||
  fail "cannot import the public key"
trap 'GNUPGHOME=$scratch/checker-gnupg gpgconf --kill all 2>/dev/null' EXIT

# resign FOLDER: SHA256SUMS made again for what FOLDER holds, unsigned.
resign() {
  rm -f "$1/SHA256SUMS.asc" "$1/SHA256SUMS"
  "$cmake" -D FOLDER="$1" -P "$source/cmake/Checksums.cmake" || fail "cannot list $1"
}
# sign FOLDER: SHA256SUMS.asc made again by the publisher's key, as one who
# holds the key would.
sign() {
  rm -f "$1/SHA256SUMS.asc"
  GNUPGHOME=$publisher_keys gpg --batch --yes --local-user "$fingerprint" --armor \
    --detach-sign -o "$1/SHA256SUMS.asc" "$1/SHA256SUMS" 2>/dev/null || fail "cannot sign $1/SHA256SUMS"
}
# archive_with TAR.GZ KIND: the archive again, with one hostile member more,
# aimed at the canary folder: an absolute name, a name climbing out with
# '..', or a link to the canary and a file written through it.
archive_with() {
  python3 - "$1" "$2" "$canary" <<'EOF' || fail "cannot add a member to $1"
import io, sys, tarfile
path, kind, canary = sys.argv[1:]
with tarfile.open(path, "r:gz") as old:
    members = [(info, old.extractfile(info).read() if info.isreg() else None)
               for info in old.getmembers()]
top = members[0][0].name.split("/")[0]
def file(name):
    info = tarfile.TarInfo(name)
    info.size = 6
    return info, b"wrote\n"
if kind == "absolute":
    members.append(file(canary + "/absolute"))
elif kind == "dotdot":
    members.append(file(top + "/" + "../" * 30 + canary.lstrip("/") + "/dotdot"))
else:
    link = tarfile.TarInfo(top + "/canary")
    link.type = tarfile.SYMTYPE
    link.linkname = canary
    members.append((link, None))
    members.append(file(top + "/canary/through-link"))
with tarfile.open(path, "w:gz") as new:
    for info, data in members:
        new.addfile(info, io.BytesIO(data) if data is not None else None)
EOF
}
# setting FOLDER LINE: the record's Build-Settings with LINE first.
setting() {
  LINE=$2 awk '{ print } /^Build-Settings:$/ { print " " ENVIRON["LINE"] }' "$1/$record" >"$1/record" &&
    mv "$1/record" "$1/$record" || fail "cannot add a setting to $1/$record"
}
# flip_byte FILE OFFSET: the byte at OFFSET with its lowest bit flipped.
flip_byte() {
  byte=$(od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' ')
  [ -n "$byte" ] || fail "$1 has no byte at $2"
  # shellcheck disable=SC2059
  printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none ||
    fail "cannot change a byte of $1"
}

# The canary every hostile member and command aims at, outside the tool's
# scratch; the tool's scratch the test's own.
canary=$scratch/canary
mkdir -p "$canary" "$scratch/tmp" || fail "cannot make $canary"
export TMPDIR="$scratch/tmp"

rebuilt=
while IFS='|' read -r case rebuild status expected; do
  [ -n "$case" ] || continue
  folder=$scratch/case-$case
  rm -rf "$folder"
  case $case in
    published) cp -r "$scratch/published" "$folder" ;;
    edited-record|edited-and-listed)
      cp -r "$scratch/published" "$folder"
      sed -i 's/^ -DFILEPEEK_PACKAGE_CONTACT=.*/ -DFILEPEEK_PACKAGE_CONTACT=Mallory <mallory@example.org>/' \
        "$folder/$record"
      grep -q 'Mallory' "$folder/$record" || fail "cannot edit $record"
      [ "$case" = edited-record ] || resign "$folder"
      ;;
    other-tools)
      # The record names a gzip that is not the one installed here.
      cp -r "$scratch/published" "$folder"
      sed -i 's/^ gzip (= .*)\(,\{0,1\}\)$/ gzip (= 0.0-not-installed)\1/' "$folder/$record"
      grep -q 'gzip (= 0.0-not-installed)' "$folder/$record" || fail "$record names no gzip"
      resign "$folder"
      ;;
    changed-source)
      echo "A line the release's commit does not have." >>"$repo/README.md"
      make_release
      publish "$build/packages" "$folder"
      git -C "$repo" checkout -q README.md
      ;;
    changed-commit)
      echo "A line the release's commit does not have." >>"$repo/README.md"
      # At the release commit's time, so that the packages' one time is the
      # same and the change alone differs.
      GIT_COMMITTER_DATE="@$(git -C "$repo" log -1 --format=%ct) +0000" \
        git -C "$repo" -c user.name=test -c user.email=test@filepeek.invalid commit -q -a \
        -m "A change" || fail "cannot commit the change"
      make_release
      publish "$build/packages" "$folder"
      sed -i "s/^Commit: .*/Commit: $commit/" "$folder/$record"
      resign "$folder"
      ;;
    absolute-member|dotdot-member|link-member)
      cp -r "$scratch/published" "$folder"
      archive_with "$folder/filepeek-$version-Linux.tar.gz" "${case%-member}"
      resign "$folder"
      ;;
    launcher-setting)
      cp -r "$scratch/published" "$folder"
      setting "$folder" "-DCMAKE_CXX_COMPILER_LAUNCHER=sh;-c;touch $canary/ran && exec \"\$0\" \"\$@\""
      resign "$folder"
      ;;
    wrapper-flag)
      cp -r "$scratch/published" "$folder"
      sed -i "s|^ -DCMAKE_CXX_FLAGS=.*| -DCMAKE_CXX_FLAGS=-O2 -wrapper sh,-c,touch\\ $canary/ran|" "$folder/$record"
      grep -q -- '-wrapper' "$folder/$record" || fail "$record names no CMAKE_CXX_FLAGS"
      resign "$folder"
      ;;
    outside-toolchain)
      cp -r "$scratch/published" "$folder"
      printf 'file(WRITE "%s/ran" "")\n' "$canary" >"$scratch/toolchain.cmake"
      setting "$folder" "-DCMAKE_TOOLCHAIN_FILE=$scratch/toolchain.cmake"
      resign "$folder"
      ;;
    extra-file)
      cp -r "$scratch/published" "$folder"
      printf 'MZ\n' >"$folder/setup.exe"
      (cd "$folder" && sha256sum setup.exe >>SHA256SUMS) || fail "cannot list setup.exe"
      sign "$folder"
      ;;
    hidden-file)
      cp -r "$scratch/published" "$folder"
      printf 'Redirect / http://example.invalid/\n' >"$folder/.htaccess"
      ;;
    missing-asc)
      cp -r "$scratch/published" "$folder"
      rm "$folder/SHA256SUMS.asc"
      ;;
    bad-asc)
      cp -r "$scratch/published" "$folder"
      printf 'another list\n' >"$scratch/other"
      GNUPGHOME=$publisher_keys gpg --batch --yes --local-user "$fingerprint" --armor \
        --detach-sign -o "$folder/SHA256SUMS.asc" "$scratch/other" 2>/dev/null || fail "cannot sign"
      ;;
    asc-without-sums)
      cp -r "$scratch/published" "$folder"
      rm "$folder/SHA256SUMS"
      ;;
    edited-sums|edited-sums-signed)
      cp -r "$scratch/published" "$folder"
      sed -i "s/^[0-9a-f]\{8\}\(.*_amd64\.deb\)\$/00000000\1/" "$folder/SHA256SUMS"
      grep -q '^00000000.*_amd64\.deb$' "$folder/SHA256SUMS" || fail "cannot edit SHA256SUMS"
      [ "$case" = edited-sums ] || sign "$folder"
      ;;
    missing-package)
      cp -r "$scratch/published" "$folder"
      rm "$folder/filepeek_${version}_amd64.deb"
      resign "$folder"
      sign "$folder"
      ;;
    two-records)
      cp -r "$scratch/published" "$folder"
      sed 's/^Source-Date-Epoch: .*/Source-Date-Epoch: 1/' "$folder/$record" >"$folder/filepeek-$version-Linux.0.buildinfo"
      resign "$folder"
      sign "$folder"
      ;;
    record-signed)
      # Changed where no setting is, and signed again: only its comparison
      # with the rebuild's finds it.
      cp -r "$scratch/published" "$folder"
      printf ' zz-not-a-package (= 1.0)\n' >>"$folder/$record"
      resign "$folder"
      sign "$folder"
      ;;
    other-time)
      cp -r "$scratch/published" "$folder"
      rm -rf "$scratch/other-time"
      cp -r "$rebuilt" "$scratch/other-time"
      sed -i 's/^Source-Date-Epoch: .*/Source-Date-Epoch: 1/' "$scratch/other-time/$record"
      ;;
    failing-build)
      # A commit whose configuration stops, named by a record listed
      # unsigned: the rebuild fails, and its log is kept where it is said.
      git -C "$repo" checkout -q -b broken "$commit" &&
        printf 'message(FATAL_ERROR "broken on purpose")\n' >"$repo/broken.cmake" &&
        sed -i '1i include(broken.cmake)' "$repo/CMakeLists.txt" &&
        git -C "$repo" add broken.cmake CMakeLists.txt &&
        git -C "$repo" -c user.name=test -c user.email=test@filepeek.invalid commit -q -m "Broken" ||
        fail "cannot commit a broken build"
      broken=$(git -C "$repo" rev-parse HEAD)
      git -C "$repo" checkout -q - || fail "cannot go back in $repo"
      cp -r "$scratch/published" "$folder"
      sed -i "s/^Commit: .*/Commit: $broken/" "$folder/$record"
      resign "$folder"
      ;;
    damaged-rpm)
      cp -r "$scratch/published" "$folder"
      rpm=$folder/filepeek-$version-1.x86_64.rpm
      # A byte near the end of the header's OpenPGP signature (RSAHEADER,
      # tag 268, in the signature header): in the signature's own numbers.
      at=$(python3 - "$rpm" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
entries, size = struct.unpack(">II", data[96 + 8:96 + 16])
store = 96 + 16 + 16 * entries
for n in range(entries):
    tag, kind, offset, count = struct.unpack(">IIII", data[96 + 16 + 16 * n:96 + 32 + 16 * n])
    if tag == 268:
        print(store + offset + count - 8)
EOF
)
      [ -n "$at" ] || fail "$rpm carries no header signature"
      flip_byte "$rpm" "$at"
      resign "$folder"
      sign "$folder"
      ;;
  esac
  set -- --repository "$repo"
  if [ "$rebuild" = keep ]; then
    set -- "$@" --keep
  elif [ "$rebuild" = reuse ]; then
    [ -n "$rebuilt" ] || fail "$case: no rebuild kept to compare with"
    if [ "$case" = other-time ]; then
      set -- "$@" --rebuilt "$scratch/other-time"
    else
      set -- "$@" --rebuilt "$rebuilt"
    fi
  fi
  began=$(date +%s)
  said=0
  "$source/tools/check-release" "$@" "$folder" >"$scratch/$case.log" 2>&1 || said=$?
  took=$(($(date +%s) - began))
  if [ "$said" != "$status" ]; then
    cat "$scratch/$case.log"
    fail "$case: tools/check-release ended with $said, not $status"
  fi
  # Each expected line, an ERE, VERSION and RECORD put in, said in that
  # order, each after the one before.
  printf '%s\n' "$expected" | tr '~' '\n' | sed "s/VERSION/$version/g; s/RECORD/$record/g" \
    >"$scratch/expected"
  expect_said_in_order "$scratch/$case.log" "$scratch/expected" "$case: tools/check-release"
  # Nothing explained that passed: each package whose differences are
  # shown was said to differ.
  sed -n 's/^check-release: what differs in \(.*\), signatures and all:$/\1/p' "$scratch/$case.log" |
    while IFS= read -r name; do
      grep -qF "DIFFERS: $name" "$scratch/$case.log" ||
        { cat "$scratch/$case.log"; fail "$case: $name explained, yet not said to differ"; }
    done || exit 1
  if [ "$case" = failing-build ]; then
    log=$(sed -n 's/.*the rebuild failed (its whole output: \(.*\), kept)$/\1/p' "$scratch/$case.log")
    grep -q 'broken on purpose' "$log" 2>/dev/null ||
      { cat "$scratch/$case.log"; fail "$case: the failed rebuild's log is not kept where it is said"; }
    rm -rf "${log%/build.log}"
  fi
  left=$(find "$canary" -mindepth 1)
  [ -z "$left" ] || { cat "$scratch/$case.log"; fail "$case: written outside the scratch folder: $left"; }
  if [ "$rebuild" = keep ]; then
    kept=$(sed -n 's/^check-release: kept: //p' "$scratch/$case.log")
    rebuilt=$kept/source/build/packages
    [ -f "$rebuilt/$record" ] || fail "$case: no rebuild kept in $kept"
  fi
  # The tool's scratch removed, but the one kept.
  left=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 ! -path "${kept:-/nothing}")
  [ -z "$left" ] || fail "$case: left in the tool's scratch: $left"
  echo "$case: tools/check-release ended with $said in $took s, as expected"
done <<'CASES'
published|keep|0|every file in the folder named in SHA256SUMS, which SHA256SUMS.asc signs~RECORD: its settings are all from the list~the Debian packages recorded are those installed here~RECORD: the same bytes~filepeek_VERSION_amd64\.deb: the same bytes~SHA256SUMS\.asc: a good signature of SHA256SUMS by key [0-9A-F]{40}~\.rpm: the same lead, header and payload; its OpenPGP signature verified \(rpm -K\) by key ID [0-9a-f]+~the release is its source plus the publisher's signatures
edited-record|reuse|1|DIFFERS: RECORD: not the checksum SHA256SUMS names
edited-and-listed|rebuild|1|DIFFERS: filepeek_VERSION_amd64\.deb~control: .*Maintainer: Mallory <mallory@example\.org>~the release is NOT its source
other-tools|reuse|1|LIKELY CAUSE of any difference below: the release was made with gzip 0\.0-not-installed, and here gzip [^ ]+ is installed$~compared with the packages rebuilt before~DIFFERS: RECORD~gzip \(= 0\.0-not-installed\)~the release is NOT its source
changed-source|reuse|1|note: RECORD says "the work tree differed from the commit"~DIFFERS: filepeek-VERSION-Linux\.tar\.gz~DIFFERS: filepeek_VERSION_amd64\.deb~what differs in filepeek-VERSION-Linux\.tar\.gz~README\.md differ~what differs in filepeek_VERSION_amd64\.deb~published/usr/share/doc/filepeek/README\.md and rebuilt/.* differ~the release is NOT its source
changed-commit|reuse|1|DIFFERS: filepeek-VERSION-Linux\.tar\.gz~DIFFERS: filepeek_VERSION_amd64\.deb~README\.md differ~the release is NOT its source
absolute-member|reuse|1|DIFFERS: filepeek-VERSION-Linux\.tar\.gz~REFUSED: filepeek-VERSION-Linux\.tar\.gz: member '/.*/absolute' is an absolute name~the release is NOT its source
dotdot-member|reuse|1|DIFFERS: filepeek-VERSION-Linux\.tar\.gz~REFUSED: filepeek-VERSION-Linux\.tar\.gz: member '.*\.\./.*/dotdot' climbs out~the release is NOT its source
link-member|reuse|1|DIFFERS: filepeek-VERSION-Linux\.tar\.gz~REFUSED: filepeek-VERSION-Linux\.tar\.gz: member '.*/canary' is a link~the release is NOT its source
launcher-setting|reuse|1|REFUSED: RECORD: setting CMAKE_CXX_COMPILER_LAUNCHER is not one a build record holds~nothing is built
wrapper-flag|reuse|1|REFUSED: RECORD: CMAKE_CXX_FLAGS holds "-wrapper"~nothing is built
outside-toolchain|reuse|1|REFUSED: RECORD: CMAKE_TOOLCHAIN_FILE=".*/toolchain\.cmake" is not the project's own~nothing is built
extra-file|reuse|1|DIFFERS: setup\.exe: the rebuild made no such file~the release is NOT its source
hidden-file|reuse|1|DIFFERS: \.htaccess: in the folder, but SHA256SUMS does not name it~nothing of it is rebuilt or unpacked
missing-asc|reuse|1|signed: each package~DIFFERS: SHA256SUMS\.asc: missing~the release is NOT its source plus signatures
bad-asc|reuse|1|DIFFERS: SHA256SUMS\.asc is not a good signature of SHA256SUMS
asc-without-sums|reuse|1|DIFFERS: SHA256SUMS\.asc: there is no SHA256SUMS
edited-sums|reuse|1|DIFFERS: SHA256SUMS\.asc is not a good signature of SHA256SUMS
edited-sums-signed|reuse|1|DIFFERS: filepeek_VERSION_amd64\.deb: not the checksum SHA256SUMS names~nothing of it is rebuilt or unpacked
missing-package|reuse|1|DIFFERS: filepeek_VERSION_amd64\.deb: the rebuild made it, the release lacks it~the release is NOT its source
two-records|reuse|1|DIFFERS: more than one build record.*filepeek-VERSION-Linux\.0\.buildinfo
record-signed|reuse|1|DIFFERS: RECORD~zz-not-a-package~the release is NOT its source plus signatures
other-time|reuse|2|rebuilt with another Source-Date-Epoch than RECORD's
failing-build|rebuild|2|the rebuild failed \(its whole output: .*/build\.log, kept\)
damaged-rpm|reuse|1|DIFFERS: filepeek-VERSION-1\.x86_64\.rpm: its OpenPGP signature does not verify~the release is NOT its source plus signatures
CASES
rm -rf "${rebuilt%/source/build/packages}"
echo "tools/check-release: a signed release passes; an edited record, changed source, another commit and each hostile folder are named, nothing written outside its scratch"
