#!/bin/sh
# `cmake --install` into a fresh prefix: the stripped program without a run
# path, the compressed manual page, README, and Debian's copyright file and
# changelog made from LICENSE and CHANGELOG.md; nothing else (never the
# stand-in engine). The packages are compared with this tree.
# Usage: check_install.sh CMAKE BUILD-FOLDER PREFIX SOURCE-FOLDER READELF GZIP
#                         VERSION CONTACT
set -u
. "$(dirname "$0")/common.sh"
cmake=$1
build=$2
prefix=$3
source=$4
readelf=$5
gzip=$6
version=$7
contact=$8
scratch=$prefix.check

rm -rf "$prefix" "$scratch"
mkdir -p "$scratch"
"$cmake" --install "$build" --prefix "$prefix" || fail "cmake --install $build failed"
expect_files "$prefix" \
  bin/filepeek \
  share/man/man1/filepeek.1.gz \
  share/doc/filepeek/README.md \
  share/doc/filepeek/copyright \
  share/doc/filepeek/changelog.gz
expect_no_standin "$prefix"
[ -x "$prefix/bin/filepeek" ] || fail "$prefix/bin/filepeek is not executable"
expect_no_run_path "$readelf" "$prefix/bin/filepeek"
expect_stripped "$readelf" "$prefix/bin/filepeek"
expect_same "$prefix/share/doc/filepeek/README.md" "$source/README.md" "README"

# Compressed with gzip -9n: best, and with neither name nor time stored.
expect_gzip_9n() {
  "$gzip" -9n -c "$2" >"$scratch/expected.gz" || fail "$gzip cannot compress $2"
  expect_same "$1" "$scratch/expected.gz" "$2 compressed with gzip -9n"
}
expect_gzip_9n "$prefix/share/man/man1/filepeek.1.gz" "$build/doc/filepeek.1"
expect_gzip_9n "$prefix/share/doc/filepeek/changelog.gz" "$build/doc/changelog"

# Leading and trailing empty lines dropped.
trim() {
  sed -e '/./,$!d' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

# The copyright file: DEP-5, with LICENSE's holders and, under "License:",
# LICENSE's text (each line indented by one blank, empty lines as " .").
copyright=$prefix/share/doc/filepeek/copyright
[ "$(head -n 1 "$copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "$copyright does not begin with DEP-5's Format line: $(head -n 1 "$copyright")"
holders=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
[ -n "$holders" ] || fail "no line \"Copyright (c) ...\" in $source/LICENSE"
grep -Fxq "Copyright: $holders" "$copyright" || fail "$copyright lacks \"Copyright: $holders\""
grep -Fxq "License: Expat" "$copyright" || fail "$copyright lacks \"License: Expat\""
sed '1,/^License: Expat$/d' "$copyright" | sed -e 's/^ \.$//' -e 's/^ //' >"$scratch/license-text"
sed '1,/^Copyright (c) /d' "$source/LICENSE" | trim >"$scratch/expected-license-text"
diff -u "$scratch/expected-license-text" "$scratch/license-text" ||
  fail "the license text in $copyright is not LICENSE's (diff above)"

# The changelog: a Debian changelog whose newest entry is this version's,
# with the text of CHANGELOG.md's newest section, each line indented by two
# blanks, signed by the packages' maintainer.
"$gzip" -dc "$prefix/share/doc/filepeek/changelog.gz" >"$scratch/changelog" ||
  fail "$gzip cannot decompress the changelog"
[ "$(head -n 1 "$scratch/changelog")" = "filepeek ($version) unstable; urgency=medium" ] ||
  fail "the changelog's newest entry is not version $version: $(head -n 1 "$scratch/changelog")"
awk 'NR > 1 && /^ -- / { exit } NR > 1' "$scratch/changelog" | sed 's/^  //' | trim \
  >"$scratch/newest-entry"
awk '/^## / { sections++; next } sections == 1' "$source/CHANGELOG.md" | trim \
  >"$scratch/newest-section"
diff -u "$scratch/newest-section" "$scratch/newest-entry" ||
  fail "the changelog's newest entry is not CHANGELOG.md's newest section (diff above)"
signature=$(grep -m 1 '^ -- ' "$scratch/changelog")
case $signature in
  " -- $contact  "???", "[0-9][0-9]" "???" "[0-9][0-9][0-9][0-9]" "[0-2][0-9]":00:00 +0000") ;;
  *) fail "the changelog's newest entry is not signed by $contact with a date: $signature" ;;
esac
echo "installed as expected under $prefix"
