#!/bin/sh
# The Windows .zip, made by CPack from the i686 cross build of the Windows
# leg: one top folder holding filepeek.exe, README.md and LICENSE and nothing
# else (never the stand-in w3btrv7.dll), the program being the one
# `cmake --install` installs, a 32-bit Windows program.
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

if [ -z "$build" ]; then
  echo "The Windows leg is off or its MinGW-w64 cross compilers are missing:" \
    "no i686 build to package (README, Windows)."
  exit 77
fi
[ -f "$build/filepeek.exe" ] || fail "no $build/filepeek.exe: build first"
[ -f "$build/CPackConfig.cmake" ] || fail "no $build/CPackConfig.cmake"

rm -rf "$scratch"
mkdir -p "$scratch/root"
"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/packages" ||
  fail "cpack --config $build/CPackConfig.cmake failed"
top=filepeek-$version-win32
zip=$scratch/packages/$top.zip
[ -f "$zip" ] || { ls -l "$scratch/packages"; fail "no $zip"; }

(cd "$scratch/root" && "$cmake" -E tar xf "$zip") || fail "cannot unpack $zip"
expect_files "$scratch/root" "$top/filepeek.exe" "$top/README.md" "$top/LICENSE"
expect_no_standin "$scratch/root"

"$cmake" --install "$build" --prefix "$scratch/install" || fail "cmake --install $build failed"
expect_same "$scratch/root/$top/filepeek.exe" "$scratch/install/filepeek.exe" \
  "the packaged program must be the one cmake --install installs"
expect_same "$scratch/root/$top/README.md" "$source/README.md" "README"
expect_same "$scratch/root/$top/LICENSE" "$source/LICENSE" "LICENSE"
if [ -n "$objdump" ]; then
  "$objdump" -f "$scratch/root/$top/filepeek.exe" | grep -q 'file format pei-i386' ||
    fail "$top/filepeek.exe is not a 32-bit Windows program: $("$objdump" -f "$scratch/root/$top/filepeek.exe")"
fi
echo "$zip checked"
