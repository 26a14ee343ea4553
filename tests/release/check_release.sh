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

for tool in git:git gpg:gnupg rpmbuild:rpm rpmsign:rpm dpkg-deb:dpkg; do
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
# publish FOLDER: the package folder as a publisher uploads it.
publish() {
  mkdir -p "$1" && find "$build/packages" -maxdepth 1 -type f -exec cp {} "$1" \; ||
    fail "cannot copy the packages to $1"
}
publish "$scratch/published"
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
  rm -f "$1/SHA256SUMS.asc"
  "$cmake" -D FOLDER="$1" -P "$source/cmake/Checksums.cmake" || fail "cannot list $1"
}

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
      publish "$folder"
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
      publish "$folder"
      sed -i "s/^Commit: .*/Commit: $commit/" "$folder/$record"
      resign "$folder"
      ;;
  esac
  set -- --repository "$repo"
  if [ "$rebuild" = keep ]; then
    set -- "$@" --keep
  elif [ "$rebuild" = reuse ]; then
    [ -n "$rebuilt" ] || fail "$case: no rebuild kept to compare with"
    set -- "$@" --rebuilt "$rebuilt"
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
  at=0
  printf '%s\n' "$expected" | tr '~' '\n' | sed "s/VERSION/$version/g; s/RECORD/$record/g" \
    >"$scratch/expected"
  while IFS= read -r line; do
    found=$(tail -n +$((at + 1)) "$scratch/$case.log" | grep -nE -- "$line" | head -n 1 | cut -d: -f1)
    [ -n "$found" ] || { cat "$scratch/$case.log"
      fail "$case: tools/check-release did not say \"$line\" (after line $at)"; }
    at=$((at + found))
  done <"$scratch/expected"
  if [ "$rebuild" = keep ]; then
    kept=$(sed -n 's/^check-release: kept: //p' "$scratch/$case.log")
    rebuilt=$kept/source/build/packages
    [ -f "$rebuilt/$record" ] || fail "$case: no rebuild kept in $kept"
  fi
  echo "$case: tools/check-release ended with $said in $took s, as expected"
done <<'CASES'
published|keep|0|RECORD: named in SHA256SUMS, which SHA256SUMS.asc signs~the Debian packages recorded are those installed here~RECORD: the same bytes~filepeek_VERSION_amd64\.deb: the same bytes~the release is its source plus the publisher's signatures
edited-record|reuse|1|DIFFERS: RECORD: not the checksum SHA256SUMS names
edited-and-listed|rebuild|1|DIFFERS: filepeek_VERSION_amd64\.deb~control: .*Maintainer: Mallory <mallory@example\.org>~the release is NOT its source
other-tools|reuse|1|LIKELY CAUSE of any difference below: the release was made with gzip 0\.0-not-installed, and here gzip [^ ]+ is installed~compared with the packages rebuilt before~DIFFERS: RECORD~gzip \(= 0\.0-not-installed\)~the release is NOT its source
changed-source|reuse|1|note: RECORD says "the work tree differed from the commit"~DIFFERS: filepeek-VERSION-Linux\.tar\.gz~DIFFERS: filepeek_VERSION_amd64\.deb~README\.md differ~the release is NOT its source
changed-commit|reuse|1|DIFFERS: filepeek-VERSION-Linux\.tar\.gz~DIFFERS: filepeek_VERSION_amd64\.deb~README\.md differ~the release is NOT its source
CASES
rm -rf "${rebuilt%/source/build/packages}"
echo "tools/check-release: a signed release passes; an edited record, changed source and another commit are named"
