#!/bin/sh
# The .deb: its fields and owners, and, unpacked with dpkg-deb, exactly the
# install tree under /usr, whose program runs from there (common.sh,
# expect_package). check_lintian.sh runs Debian's own checker on it.
# Usage: check_deb.sh PACKAGE-FOLDER SCRATCH INSTALL-PREFIX STANDIN-FOLDER SAMPLE
#                     VERSION CONTACT DPKG-DEB
set -u
. "$(dirname "$0")/common.sh"
packages=$1
scratch=$2
install=$3
standin=$4
sample=$5
version=$6
contact=$7
dpkg_deb=$8

if [ -z "$dpkg_deb" ]; then
  echo "dpkg-deb not found: the .deb cannot be unpacked here"
  exit 77
fi
deb=$(deb_file "$packages" "$version")
[ -f "$deb" ] || { ls -l "$packages"; fail "no $deb"; }

field() {
  "$dpkg_deb" --field "$deb" "$1" || fail "dpkg-deb cannot read the field $1 of $deb"
}
[ "$(field Package)" = filepeek ] || fail "Package: $(field Package), expected filepeek"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture: $(field Architecture), expected $(dpkg --print-architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section), expected utils"
field Depends | grep -Eq '^libc6( |$)' || fail "Depends: $(field Depends), expected libc6"
[ "$(field Maintainer)" = "$contact" ] || fail "Maintainer: $(field Maintainer), expected $contact"
field Description | head -n 1 | grep -q 'Btrieve' || fail "Description: $(field Description)"
long=$(field Description | awk 'length > 80')
[ -z "$long" ] || fail "Description lines longer than 80 columns: $long"
owners=$("$dpkg_deb" --contents "$deb" | awk '$2 != "root/root"')
[ -z "$owners" ] || fail "entries of $deb not owned by root/root: $owners"

rm -rf "$scratch"
mkdir -p "$scratch"
"$dpkg_deb" -x "$deb" "$scratch/root" || fail "dpkg-deb -x $deb failed"
[ "$(ls -A "$scratch/root")" = usr ] || fail "$deb holds more than /usr: $(ls -A "$scratch/root")"
expect_package "$scratch/root/usr" "$install" "$scratch" "$standin" "$sample"
echo "$deb checked"
