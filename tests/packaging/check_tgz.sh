#!/bin/sh
# The .tar.gz: one top folder, named after the archive, holding exactly the
# install tree, whose program runs from there (common.sh, expect_package);
# its members sorted by name (expect_sorted_members).
# Usage: check_tgz.sh ARCHIVE SCRATCH INSTALL-PREFIX STANDIN-FOLDER SAMPLE
#                     VERSION CMAKE
set -u
. "$(dirname "$0")/common.sh"
archive=$1
scratch=$2
install=$3
standin=$4
sample=$5
version=$6
cmake=$7

[ -f "$archive" ] || { ls -l "$(dirname "$archive")"; fail "no $archive"; }
top=$(basename "$archive" .tar.gz)
case $top in
  filepeek-"$version"-*) ;;
  *) fail "$archive is not named filepeek-$version-<system>.tar.gz" ;;
esac

rm -rf "$scratch"
mkdir -p "$scratch/root"
(cd "$scratch/root" && "$cmake" -E tar xzf "$archive") || fail "cannot unpack $archive"
[ "$(ls -A "$scratch/root")" = "$top" ] ||
  fail "$archive holds more than its one top folder $top: $(ls -A "$scratch/root")"
expect_package "$scratch/root/$top" "$install" "$scratch" "$standin" "$sample"
expect_sorted_members "$cmake" "$archive"
echo "$archive checked"
