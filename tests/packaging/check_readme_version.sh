#!/bin/sh
# README names the version where it shows package names and --version's
# output, about twenty times, by hand. Every three-part version number in it
# must be the build's own (CMakeLists.txt's project version), so that a
# release that moves the version cannot leave README showing the old one.
# README names no other program's version in three parts; one that must
# would need an exception here.
# Usage: check_readme_version.sh README VERSION
. "$(dirname "$0")/common.sh"
readme=$1
version=$2
[ -f "$readme" ] || fail "no README at $readme"

found=$(grep -noE '[0-9]+\.[0-9]+\.[0-9]+' "$readme") || fail "$readme names no version: it names $version where it shows the packages and --version"
wrong=$(printf '%s\n' "$found" | grep -v ":$(printf '%s' "$version" | sed 's/\./\\./g')\$" || true)
if [ -n "$wrong" ]; then
  printf '%s\n' "$wrong" | sed 's/^/  line /' >&2
  fail "$readme names another version than the build's $version on the lines above"
fi
echo "$readme names $version $(printf '%s\n' "$found" | wc -l) times, and no other version"
