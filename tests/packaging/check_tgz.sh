#!/bin/sh
# The .tar.gz: one top folder holding exactly the installed files (never the
# stand-in engine), the installed program itself with no run path, and that
# program run from the unpacked archive.
# Usage: check_tgz.sh ARCHIVE SCRATCH INSTALL-PREFIX VERSION SOURCE-FOLDER
#                     STANDIN-FOLDER READELF CMAKE
set -u
. "$(dirname "$0")/common.sh"
archive=$1
scratch=$2
install=$3
version=$4
source=$5
standin=$6
readelf=$7
cmake=$8

[ -f "$archive" ] || { ls -l "$(dirname "$archive")"; fail "no $archive"; }
top=$(basename "$archive" .tar.gz)
case $top in
  filepeek-"$version"-*) ;;
  *) fail "$archive is not named filepeek-$version-<system>.tar.gz" ;;
esac

rm -rf "$scratch"
mkdir -p "$scratch/root"
(cd "$scratch/root" && "$cmake" -E tar xzf "$archive") || fail "cannot unpack $archive"
expect_files "$scratch/root" \
  "$top/bin/filepeek" \
  "$top/share/man/man1/filepeek.1" \
  "$top/share/doc/filepeek/README.md" \
  "$top/share/doc/filepeek/LICENSE"
expect_no_standin "$scratch/root"
root=$scratch/root/$top
expect_same "$root/bin/filepeek" "$install/bin/filepeek" \
  "the packaged program must be the one cmake --install installs"
expect_same "$root/share/man/man1/filepeek.1" "$install/share/man/man1/filepeek.1" "manual page"
expect_same "$root/share/doc/filepeek/README.md" "$source/README.md" "README"
expect_same "$root/share/doc/filepeek/LICENSE" "$source/LICENSE" "LICENSE"
expect_no_run_path "$readelf" "$root/bin/filepeek"

expect_runs_from_package "$root/bin/filepeek" "$scratch" "$standin" "$source/samples/customers.dat"
echo "$archive checked"
