#!/bin/sh
# A release's build record rebuilds it, the linker flags too: a Linux
# release made from a scratch clone of this source's HEAD with a maintainer
# set and a linker flag that is no default, from the checker's safe
# vocabulary (-Wl,--gc-sections, which drops the sections of the static C++
# runtime the program never reaches; -Wl,-z,now would change no byte, as
# the hardening passes it already). Then:
#   - linker-flag: tools/check-release on the folder as published rebuilds
#     it from the record and passes, every file the same bytes;
#   - flag-removed: the same record with the flag taken out, SHA256SUMS made
#     again for it, unsigned, fails, naming the packages that differ. It is
#     compared (--rebuilt) with the release made again without the flag in
#     the publisher's build (a relink and the packages), whose record must
#     be the edited one, byte for byte;
#   - the record is deb822 and names every setting, the flag among them,
#     and every package of the toolchain (tests/packaging/check_record.py,
#     run on the publisher's build before the relink, said last).
# Two builds and a relink: the publisher's, the check's rebuild (two jobs,
# as the tool's own), the relink. Each check's output is in
# SCRATCH/<case>.log.
# Usage: check_linker_flags.sh SOURCE CMAKE SCRATCH
set -u
. "$(dirname "$0")/../packaging/common.sh"
source=$1
cmake=$2
scratch=$3
flag=-Wl,--gc-sections

for tool in git:git python3:python3 dpkg-deb:dpkg; do
  command -v "${tool%%:*}" >/dev/null || skip_without "${tool%%:*}" \
    "make and check a release with a linker flag" "the record's linker flags are not checked" \
    "apt-get install ${tool#*:}"
done
git -C "$source" rev-parse HEAD >/dev/null 2>&1 || skip_without "a git work tree" \
  "check a release against its commit" "the record's linker flags are not checked" \
  "git clone the source"

rm -rf "$scratch"
mkdir -p "$scratch/tmp" || fail "cannot make $scratch"
repo=$scratch/repo
git clone -q "$source" "$repo" || fail "cannot clone $source"
build=$repo/build
export HOME="$scratch/home"
mkdir -p "$HOME"

# make_release FLAGS FOLDER: the publisher's build with those linker flags,
# its packages copied to FOLDER as a publisher uploads them. One job: CTest
# runs other tests beside this one.
make_release() {
  { "$cmake" -S "$repo" -B "$build" -DFILEPEEK_BUILD_TESTS=OFF \
      -DFILEPEEK_PACKAGE_CONTACT="Jane Doe <jane@example.org>" -DCMAKE_EXE_LINKER_FLAGS="$1" &&
    "$cmake" --build "$build" && "$cmake" --build "$build" --target package; } \
    >"$scratch/make.log" 2>&1 || { cat "$scratch/make.log"; fail "cannot make the release with linker flags \"$1\""; }
  publish "$build/packages" "$2"
}
make_release "$flag" "$scratch/published"
version=$(sed -n 's/^Version: //p' "$scratch/published"/*.buildinfo)
record=filepeek-$version-Linux.buildinfo
[ -f "$scratch/published/$record" ] || fail "no $record beside the packages"
# The record read as Debian's tools read it, against the build that made
# it, now, while the build is the publisher's; its faults said after what
# tools/check-release makes of the release.
record_said=0
python3 -B "$source/tests/packaging/check_record.py" "$source" "$scratch/record" \
  "$scratch/published/$record" "$build" >"$scratch/record.log" 2>&1 || record_said=$?

export TMPDIR="$scratch/tmp"
rebuilt=
while IFS='|' read -r case status expected; do
  [ -n "$case" ] || continue
  folder=$scratch/case-$case
  cp -r "$scratch/published" "$folder" || fail "cannot copy the release"
  set -- --repository "$repo"
  case $case in
    linker-flag) set -- "$@" --keep ;;
    flag-removed)
      sed -i 's/^ -DCMAKE_EXE_LINKER_FLAGS=.*$/ -DCMAKE_EXE_LINKER_FLAGS=/' "$folder/$record"
      grep -qx -- ' -DCMAKE_EXE_LINKER_FLAGS=' "$folder/$record" || fail "cannot edit $record"
      rm -f "$folder/SHA256SUMS"
      "$cmake" -D FOLDER="$folder" -P "$source/cmake/Checksums.cmake" || fail "cannot list $folder"
      make_release "" "$scratch/without"
      cmp "$scratch/without/$record" "$folder/$record" || {
        diff "$scratch/without/$record" "$folder/$record"
        fail "the record without the flag is not the edited one"
      }
      set -- "$@" --rebuilt "$scratch/without"
      ;;
  esac
  said=0
  "$source/tools/check-release" "$@" "$folder" >"$scratch/$case.log" 2>&1 || said=$?
  [ "$said" = "$status" ] || { cat "$scratch/$case.log"; fail "$case: tools/check-release ended with $said, not $status"; }
  # Each expected line, an ERE with VERSION and RECORD put in, after the
  # one before.
  at=0
  printf '%s\n' "$expected" | tr '~' '\n' | sed "s/VERSION/$version/g; s/RECORD/$record/g" \
    >"$scratch/expected"
  while IFS= read -r line; do
    found=$(tail -n +$((at + 1)) "$scratch/$case.log" | grep -nE -- "$line" | head -n 1 | cut -d: -f1)
    [ -n "$found" ] || { cat "$scratch/$case.log"
      fail "$case: tools/check-release did not say \"$line\" (after line $at)"; }
    at=$((at + found))
  done <"$scratch/expected"
  if [ "$case" = linker-flag ]; then
    rebuilt=$(sed -n 's/^check-release: kept: //p' "$scratch/$case.log")
    grep -qx -- " -DCMAKE_EXE_LINKER_FLAGS=$flag" "$rebuilt/source/build/packages/$record" ||
      fail "$case: the rebuild's record does not name $flag"
  fi
  echo "$case: tools/check-release ended with $said, as expected"
done <<'CASES'
linker-flag|0|every file in the folder named in SHA256SUMS \(not signed\)~RECORD: its settings are all from the list~the Debian packages recorded are those installed here~RECORD: the same bytes~filepeek_VERSION_amd64\.deb: the same bytes~the release is its source, rebuilt bit for bit
flag-removed|1|compared with the packages rebuilt before~RECORD: the same bytes~DIFFERS: filepeek_VERSION_amd64\.deb: not the rebuilt bytes~the release is NOT its source
CASES
[ -z "$rebuilt" ] || rm -rf "$rebuilt"
[ "$record_said" = 0 ] || { cat "$scratch/record.log"; fail "$record is not the record of its build"; }
grep -qx -- " -DCMAKE_EXE_LINKER_FLAGS=$flag" "$scratch/published/$record" ||
  fail "$record does not name the linker flag $flag"
echo "a release linked with $flag rebuilds from its record; without the flag in its record it is named"
