#!/bin/sh
# Debian's own checker, lintian, on the .deb, as pedantic as it gets: every
# tag it can show (errors, warnings, the informational I: tags such as the
# hardening ones, the pedantic P: and the experimental X: tags) fails, and
# lintian's words are shown as it wrote them. Where lintian is missing the
# check is skipped (77, as CTest reads it), saying how to get it; with the
# environment variable CI set it fails instead: CI installs lintian and must
# run it. A build that does not optimise is not checked either (77): its
# program cannot be fortified (_FORTIFY_SOURCE needs the optimiser), which
# lintian would report, and such a package is never published.
# Usage: check_lintian.sh PACKAGE-FOLDER VERSION OPTIMISED
set -u
. "$(dirname "$0")/common.sh"
packages=$1
version=$2
optimised=$3

if [ "$optimised" != ON ]; then
  echo "This build type does not optimise: its package is not checked with lintian" \
    "(Release, the default, RelWithDebInfo and MinSizeRel are)"
  exit 77
fi

lintian=$(command -v lintian) ||
  skip_without lintian "check the .deb with it" \
    "the .deb is not checked against Debian's policy here" "apt-get install lintian"
deb=$(deb_file "$packages" "$version")
[ -f "$deb" ] || { ls -l "$packages"; fail "no $deb"; }

# Neither a configuration file nor LINTIAN_* variables nor a user's profiles
# may hide a tag. --allow-root: lintian, run as root (as CI does), otherwise
# says it does not like to be.
# lintian leaves files of its own in the temporary folder (mldbm-elf-*):
# it gets one of the check's, removed after.
work=$(mktemp -d) || fail "mktemp -d failed"
status=0
output=$(TMPDIR=$work "$lintian" --no-cfg --ignore-lintian-env --no-user-dirs --allow-root \
  --pedantic --display-info --display-experimental \
  --fail-on error,warning,info,pedantic,experimental "$deb" 2>&1) || status=$?
rm -rf "$work"
[ -z "$output" ] || printf '%s\n' "$output"
if [ "$status" -ne 0 ] || printf '%s\n' "$output" | grep -Eq '^[A-Z]: '; then
  fail "lintian finds fault with $deb (exit status $status; its words above)"
fi
echo "$deb: lintian --pedantic shows no tag at all ($("$lintian" --print-version))"
