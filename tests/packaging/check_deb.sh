#!/bin/sh
# The .deb: its fields, exactly the installed files under /usr (never the
# stand-in engine), the installed program itself with no run path, and that
# program run from the unpacked package.
# Usage: check_deb.sh PACKAGE-FOLDER SCRATCH INSTALL-PREFIX VERSION SOURCE-FOLDER
#                     STANDIN-FOLDER READELF DPKG-DEB
set -u
. "$(dirname "$0")/common.sh"
packages=$1
scratch=$2
install=$3
version=$4
source=$5
standin=$6
readelf=$7
dpkg_deb=$8

if [ -z "$dpkg_deb" ]; then
  echo "dpkg-deb not found: the .deb cannot be unpacked here"
  exit 77
fi

arch=$(dpkg --print-architecture 2>/dev/null) || arch=$("$dpkg_deb" --version >/dev/null && uname -m)
deb=$packages/filepeek_${version}_${arch}.deb
[ -f "$deb" ] || { ls -l "$packages"; fail "no $deb"; }

field() {
  "$dpkg_deb" --field "$deb" "$1" || fail "dpkg-deb cannot read the field $1 of $deb"
}
[ "$(field Package)" = filepeek ] || fail "Package: $(field Package), expected filepeek"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture), expected $arch"
[ "$(field Section)" = utils ] || fail "Section: $(field Section), expected utils"
field Depends | grep -Eq '^libc6( |$)' || fail "Depends: $(field Depends), expected libc6"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
field Description | head -n 1 | grep -q 'Btrieve' || fail "Description: $(field Description)"

rm -rf "$scratch"
mkdir -p "$scratch"
"$dpkg_deb" -x "$deb" "$scratch/root" || fail "dpkg-deb -x $deb failed"
expect_files "$scratch/root" \
  usr/bin/filepeek \
  usr/share/man/man1/filepeek.1 \
  usr/share/doc/filepeek/README.md \
  usr/share/doc/filepeek/LICENSE
expect_no_standin "$scratch/root"
"$dpkg_deb" --contents "$deb" | grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/filepeek$' ||
  fail "usr/bin/filepeek is not an executable owned by root: $("$dpkg_deb" --contents "$deb")"

expect_same "$scratch/root/usr/bin/filepeek" "$install/bin/filepeek" \
  "the packaged program must be the one cmake --install installs"
expect_same "$scratch/root/usr/share/man/man1/filepeek.1" "$install/share/man/man1/filepeek.1" "manual page"
expect_same "$scratch/root/usr/share/doc/filepeek/README.md" "$source/README.md" "README"
expect_same "$scratch/root/usr/share/doc/filepeek/LICENSE" "$source/LICENSE" "LICENSE"
expect_no_run_path "$readelf" "$scratch/root/usr/bin/filepeek"

expect_runs_from_package "$scratch/root/usr/bin/filepeek" "$scratch" "$standin" \
  "$source/samples/customers.dat"
echo "$deb checked"
