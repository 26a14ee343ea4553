#!/bin/sh
# The version is set once: CMakeLists.txt's project(), which the build hands
# to the program, the manual page, the version resource and the packages,
# and CHANGELOG.md's headings, from which the package changelogs and the
# packages' time are made. No other file of the source may name it, so that
# a release that moves the version leaves no stale copy behind; README names
# it by hand where it shows package names, and readme-version holds each of
# those to the build's version. A test input that needs a version names
# another.
# Usage: check_version_sources.sh SOURCE_DIR VERSION
. "$(dirname "$0")/common.sh"
source=$1
version=$2
cd "$source" || fail "no source folder at $source"
pattern=$(printf '%s' "$version" | sed 's/\./\\./g')
# Not a version that merely ends or begins with it (11.3.0, 1.3.01).
pattern="(^|[^0-9.])$pattern([^0-9]|\\.[^0-9]|\$)"

files=$(source_files)
[ -n "$files" ] || fail "no files found in $source"

grep -q "^project(filepeek VERSION $(printf '%s' "$version" | sed 's/\./\\./g') " CMakeLists.txt ||
  fail "CMakeLists.txt's project() does not set $version"

hits=$(printf '%s\n' "$files" | while IFS= read -r file; do
  [ -f "$file" ] || continue
  grep -nHE -- "$pattern" "$file" 2>/dev/null
done)
wrong=$(printf '%s\n' "$hits" | grep -v '^$' |
  grep -vE "^CMakeLists\.txt:[0-9]+:project\(filepeek VERSION " |
  grep -vE "^CHANGELOG\.md:[0-9]+:## [0-9.]+ — " |
  grep -v '^README\.md:' || true)
if [ -n "$wrong" ]; then
  printf '%s\n' "$wrong" | sed 's/^/  /' >&2
  fail "the version $version is named above, outside CMakeLists.txt's project(), CHANGELOG.md's headings and README"
fi
echo "$version is named in CMakeLists.txt's project(), CHANGELOG.md's headings and README alone"
