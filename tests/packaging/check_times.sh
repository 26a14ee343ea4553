#!/bin/sh
# The packages' one time (cmake/SourceDate.cmake). The packages are made
# afresh twice, as `cmake --build build --target package` makes them: once
# with SOURCE_DATE_EPOCH set, when every file and folder in every package,
# and every member of the .deb, carries that time, as do the .rpm's build
# time and the MSI's summary; once without it, when they carry the time of
# the commit the source folder holds (when it is the top of a git work
# tree), or else the date of the newest release in CHANGELOG.md. A .zip's
# and a cabinet's times are a local date and time (read here in UTC, as
# they are written), a cabinet's to two seconds.
# Usage: check_times.sh CPACK CMAKE BUILD-FOLDER SCRATCH SOURCE-FOLDER RPMBUILD I686-BUILD-FOLDER MSIINFO
# RPMBUILD empty: this build makes no .rpm (packages-rpm says why). An
# empty I686-BUILD-FOLDER means the Windows leg is off or cannot run here:
# the .zip and the .msi are not checked; nor is the .msi where the i686
# build makes none (packages-msi says why) or MSIINFO is empty.
set -u
. "$(dirname "$0")/common.sh"
cpack=$1
cmake=$2
build=$3
scratch=$4
source=$5
rpmbuild=$6
windows=$7
msiinfo=$8
TZ=UTC
export TZ

# The time a build of SOURCE-FOLDER stamps without SOURCE_DATE_EPOCH.
source_time() {
  if command -v git >/dev/null 2>&1 &&
      top=$(git -C "$source" rev-parse --show-toplevel 2>/dev/null) &&
      [ "$(cd "$top" && pwd -P)" = "$(cd "$source" && pwd -P)" ]; then
    git -C "$source" log -1 --format=%ct || fail "git log in $source failed"
    return
  fi
  heading=$(grep -m 1 -E '^## [0-9][^ ]* — [0-9]{4}-[0-9]{2}-[0-9]{2}$' "$source/CHANGELOG.md") ||
    fail "no \"## VERSION — YYYY-MM-DD\" heading in $source/CHANGELOG.md"
  date -u -d "${heading##* }" +%s || fail "date cannot read ${heading##* }"
}

# expect_times ARCHIVE FOLDER TIME WHAT: the archive, unpacked into FOLDER as
# CMake's own tar unpacks it (times kept), and every file, folder and member
# it holds (not a folder it leaves out, which the unpacking makes) carries
# TIME.
expect_times() {
  mkdir -p "$2"
  (cd "$2" && "$cmake" -E tar xf "$1") || fail "cannot unpack $1"
  names=$("$cmake" -E tar tf "$1") || fail "cannot list $1"
  [ -n "$names" ] || fail "$4: $1 holds nothing"
  wrong=$(printf '%s\n' "$names" | while IFS= read -r name; do
    if ! time=$(stat -c %Y "$2/$name" 2>/dev/null); then
      echo "(not unpacked) $name"
    elif [ "$time" != "$3" ]; then
      echo "$(date -u -d "@$time" '+%Y-%m-%d %H:%M:%S') $name"
    fi
  done)
  if [ -n "$wrong" ]; then
    printf '%s\n' "$wrong" | sed 's/^/  /'
    fail "$4: the times above are not $(date -u -d "@$3" '+%Y-%m-%d %H:%M:%S') UTC ($3)"
  fi
}

# check_linux FOLDER TIME: the .deb, the .tar.gz and the .rpm in FOLDER.
check_linux() {
  deb=$(ls "$1"/*.deb) || fail "no .deb in $1"
  expect_times "$deb" "$1/deb" "$2" "the .deb's members"
  for part in control data; do
    expect_times "$(ls "$1/deb/$part".tar.*)" "$1/deb-$part" "$2" "the .deb's $part.tar"
  done
  tgz=$(ls "$1"/*.tar.gz) || fail "no .tar.gz in $1"
  expect_times "$tgz" "$1/tgz" "$2" "the .tar.gz"
  [ -n "$rpmbuild" ] || return 0
  rpm=$(ls "$1"/*.rpm) || fail "no .rpm in $1"
  rpm -qp --dump "$rpm" >"$1/rpm-dump" || fail "rpm -qp --dump $rpm failed"
  [ -s "$1/rpm-dump" ] || fail "rpm -qp --dump $rpm lists no file"
  if awk -v t="$2" '$3 != t { print; bad = 1 } END { exit !bad }' "$1/rpm-dump"; then
    fail "the .rpm's files above are not at $2 (the third column)"
  fi
  built=$(rpm -qp --qf '%{BUILDTIME}' "$rpm") || fail "rpm cannot read $rpm's build time"
  [ "$built" = "$2" ] || fail "the .rpm's build time is $built, not $2"
}

# check_windows FOLDER TIME: the .zip and the .msi in FOLDER.
check_windows() {
  zip=$(ls "$1"/*.zip) || fail "no .zip in $1"
  expect_times "$zip" "$1/zip" "$2" "the .zip"
  msi=$(ls "$1"/*.msi 2>/dev/null) && [ -n "$msiinfo" ] || {
    echo "no .msi made, or no msiinfo: the MSI's times are not checked (packages-msi says why)"
    return 0
  }
  summary=$("$msiinfo" suminfo "$msi") || fail "msiinfo suminfo $msi failed"
  when=$(LC_ALL=C date -u -d "@$2" '+%a %b %e %H:%M:%S %Y')
  for field in Created "Last saved"; do
    printf '%s\n' "$summary" | grep -qxF "$field: $when" ||
      fail "the MSI's summary does not say \"$field: $when\": $summary"
  done
  "$msiinfo" extract "$msi" filepeek.cab >"$1/filepeek.cab" ||
    fail "msiinfo cannot extract the cabinet filepeek.cab from $msi"
  expect_times "$1/filepeek.cab" "$1/cab" $(($2 - $2 % 2)) "the MSI's cabinet"
}

rm -rf "$scratch"
mkdir -p "$scratch"
# Each case: SOURCE_DATE_EPOCH's value, empty for none; the time expected.
for epoch in 1234567890 ""; do
  if [ -n "$epoch" ]; then
    expected=$epoch
    run="env SOURCE_DATE_EPOCH=$epoch"
    case=epoch-$epoch
  else
    expected=$(source_time) || exit 1
    run="env -u SOURCE_DATE_EPOCH"
    case=no-epoch
  fi
  echo "$case: every time $expected ($(date -u -d "@$expected" '+%Y-%m-%d %H:%M:%S') UTC)"
  $run "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/$case/linux" \
    >"$scratch/$case-linux.log" 2>&1 || {
    cat "$scratch/$case-linux.log"
    fail "cpack --config $build/CPackConfig.cmake failed"
  }
  check_linux "$scratch/$case/linux" "$expected"
  [ -n "$windows" ] || continue
  $run "$cpack" --config "$windows/CPackConfig.cmake" -B "$scratch/$case/win32" \
    >"$scratch/$case-win32.log" 2>&1 || {
    cat "$scratch/$case-win32.log"
    fail "cpack --config $windows/CPackConfig.cmake failed"
  }
  check_windows "$scratch/$case/win32" "$expected"
done
[ -n "$windows" ] || echo "The Windows leg is off or cannot build here: the .zip and the .msi are not checked."
echo "every package's times checked"
