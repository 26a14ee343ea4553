#!/bin/sh
# `cmake --install` into a fresh prefix: the program, the manual page, README
# and LICENSE in the usual places, nothing else (never the stand-in engine),
# and a program without a run path. The package checks compare with it.
# Usage: check_install.sh CMAKE BUILD-FOLDER PREFIX SOURCE-FOLDER READELF
set -u
. "$(dirname "$0")/common.sh"
cmake=$1
build=$2
prefix=$3
source=$4
readelf=$5

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" || fail "cmake --install $build failed"
expect_files "$prefix" \
  bin/filepeek \
  share/man/man1/filepeek.1 \
  share/doc/filepeek/README.md \
  share/doc/filepeek/LICENSE
expect_no_standin "$prefix"
[ -x "$prefix/bin/filepeek" ] || fail "$prefix/bin/filepeek is not executable"
expect_no_run_path "$readelf" "$prefix/bin/filepeek"
expect_same "$prefix/share/man/man1/filepeek.1" "$build/doc/filepeek.1" "the configured manual page"
expect_same "$prefix/share/doc/filepeek/README.md" "$source/README.md" "README"
expect_same "$prefix/share/doc/filepeek/LICENSE" "$source/LICENSE" "LICENSE"
echo "installed as expected under $prefix"
