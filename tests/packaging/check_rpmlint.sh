#!/bin/sh
# rpmlint on the .rpm: any error or warning fails, and rpmlint's words are
# shown as it wrote them. It reads tests/packaging/rpmlint.toml and no other
# configuration (neither the system's nor the user's), and no rpmlintrc: the
# filters in that file, each with its reason, are the only messages let pass.
# Without rpmbuild (no .rpm is made) or rpmlint the check is skipped (77, as
# CTest reads it), saying how to get them; with the environment variable CI
# set it fails instead: CI installs both and must run it.
# Usage: check_rpmlint.sh PACKAGE-FOLDER VERSION CONFIG RPMBUILD
set -u
. "$(dirname "$0")/common.sh"
packages=$1
version=$2
config=$3
rpmbuild=$4

missing=""
[ -n "$rpmbuild" ] || missing="rpmbuild (Debian's rpm package; without it no .rpm is made)"
lint=$(command -v rpmlint) || missing="${missing:+$missing and }rpmlint"
[ -z "$missing" ] ||
  skip_without "$missing" "check the .rpm with rpmlint" \
    "the .rpm is not checked with rpmlint here" "apt-get install rpm rpmlint"
package=$(rpm_file "$packages" "$version") || exit 1
[ -f "$package" ] || { ls -l "$packages"; fail "no $package"; }
[ -f "$config" ] || fail "no rpmlint configuration $config"

# An empty rpmlintrc, so that none beside the package is read either.
rc=$(mktemp) || fail "mktemp failed"
status=0
output=$(CONFIG_DISABLE_AUTOLOADING=1 "$lint" --config "$config" --rpmlintrc "$rc" \
  --strict "$package" 2>&1) || status=$?
rm -f "$rc"
printf '%s\n' "$output"
summary=$(printf '%s\n' "$output" | grep -E ' packages? and [0-9]+ specfiles? checked;')
if [ "$status" -ne 0 ] || printf '%s\n' "$output" | grep -Eq ': [EW]: ' ||
  ! printf '%s\n' "$summary" | grep -q ' 0 errors, 0 warnings,'; then
  fail "rpmlint finds fault with $package (exit status $status; its words above)"
fi
echo "$package: rpmlint reports no error and no warning ($("$lint" --version))"
