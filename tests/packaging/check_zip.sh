#!/bin/sh
# The Windows .zip, made by CPack from the i686 cross build of the Windows
# leg: one top folder holding exactly what `cmake --install` installs from
# that build, which is filepeek.exe, README.md and LICENSE (never the
# stand-in w3btrv7.dll), its members sorted by name; the program a stripped
# 32-bit Windows program. The checksum list beside it names it (and the
# .msi, where that is made).
# Usage: check_zip.sh CPACK CMAKE I686-BUILD-FOLDER SCRATCH VERSION SOURCE-FOLDER OBJDUMP
# An empty build folder means the Windows leg is off or cannot run here.
set -u
. "$(dirname "$0")/common.sh"
cpack=$1
cmake=$2
build=$3
scratch=$4
version=$5
source=$6
objdump=$7

[ -n "$build" ] || no_windows_build
[ -f "$build/filepeek.exe" ] || fail "no $build/filepeek.exe: build first"
[ -f "$build/CPackConfig.cmake" ] || fail "no $build/CPackConfig.cmake"

rm -rf "$scratch"
mkdir -p "$scratch/root"
"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/packages" ||
  fail "cpack --config $build/CPackConfig.cmake failed"
top=filepeek-$version-win32
zip=$scratch/packages/$top.zip
[ -f "$zip" ] || { ls -l "$scratch/packages"; fail "no $zip"; }
expect_checksums "$scratch/packages"

"$cmake" --install "$build" --prefix "$scratch/install" || fail "cmake --install $build failed"
expect_files "$scratch/install" filepeek.exe README.md LICENSE
expect_same "$scratch/install/README.md" "$source/README.md" "README"
expect_same "$scratch/install/LICENSE" "$source/LICENSE" "LICENSE"

(cd "$scratch/root" && "$cmake" -E tar xf "$zip") || fail "cannot unpack $zip"
[ "$(ls -A "$scratch/root")" = "$top" ] ||
  fail "$zip holds more than its one top folder $top: $(ls -A "$scratch/root")"
expect_same_tree "$scratch/root/$top" "$scratch/install" "$scratch"
expect_no_standin "$scratch/root"
expect_sorted_members "$cmake" "$zip"
if [ -n "$objdump" ]; then
  program=$scratch/root/$top/filepeek.exe
  "$objdump" -f "$program" | grep -q 'file format pei-i386' ||
    fail "$top/filepeek.exe is not a 32-bit Windows program: $("$objdump" -f "$program")"
  "$objdump" -t "$program" | grep -qx 'no symbols' ||
    fail "$top/filepeek.exe is not stripped: $("$objdump" -t "$program" | head -n 5)"
fi
echo "$zip checked"
