#!/bin/sh
# The .rpm: its fields, its dependencies (the C library alone, as rpmbuild
# worked them out), its changelog, its documentation and license files and
# its owners, and, unpacked with rpm2archive, exactly the install tree under
# /usr, whose program runs from there (common.sh, expect_package).
# check_rpmlint.sh runs rpmlint on it.
# Without rpmbuild no .rpm is made (cmake/Packaging.cmake): the check is
# skipped (77, as CTest reads it), saying how to get it; with the environment
# variable CI set it fails instead: CI installs rpm and must check the .rpm.
# Usage: check_rpm.sh PACKAGE-FOLDER SCRATCH INSTALL-PREFIX STANDIN-FOLDER SAMPLE
#                     VERSION CONTACT SUMMARY DESCRIPTION-FILE CHANGELOG-MD
#                     RPMBUILD CMAKE SANITIZED
# SANITIZED ON (a sanitizer build, whose package is never published): the
# program needs the sanitizers' runtime too, and its dependencies are not
# checked.
set -u
. "$(dirname "$0")/common.sh"
packages=$1
scratch=$2
install=$3
standin=$4
sample=$5
version=$6
contact=$7
summary=$8
description=$9
shift 9
changelog_md=$1
rpmbuild=$2
cmake=$3
sanitized=$4

[ -n "$rpmbuild" ] ||
  skip_without rpmbuild "make and check the .rpm" "no .rpm is made here" \
    "apt-get install rpm (Debian's rpm package: rpmbuild, rpm and rpm2archive)"
for tool in rpm rpm2archive; do
  command -v "$tool" >/dev/null || fail "$tool not found beside $rpmbuild (Debian: apt-get install rpm)"
done
arch=$(rpm_arch) || exit 1
package=$(rpm_file "$packages" "$version") || exit 1
[ -f "$package" ] || { ls -l "$packages"; fail "no $package"; }
rm -rf "$scratch"
mkdir -p "$scratch/root"

query() {
  rpm -qp --queryformat "$1" "$package" || fail "rpm cannot read $1 of $package"
}
expect_field() {
  actual=$(query "%{$1}")
  [ "$actual" = "$2" ] || fail "$1: $actual, expected $2"
}
expect_field NAME filepeek
expect_field VERSION "$version"
expect_field RELEASE 1
expect_field ARCH "$arch"
expect_field LICENSE MIT
expect_field PACKAGER "$contact"
expect_field URL "(none)"
expect_field PREFIXES "(none)"
# The .deb's synopsis with a capital, and its description.
first=$(printf '%s' "$summary" | cut -c1 | tr '[:lower:]' '[:upper:]')
expect_field SUMMARY "$first$(printf '%s' "$summary" | cut -c2-)"
query '%{DESCRIPTION}\n' >"$scratch/description"
diff -u "$description" "$scratch/description" ||
  fail "the description is not the .deb's (diff above)"

# Only the C library and the loader, as rpmbuild found them in the program,
# and rpm's own features.
requires=$(rpm -qp --requires "$package") || fail "rpm cannot read the requirements of $package"
echo "$requires" | grep -q '^libc\.so\.6' ||
  fail "no requirement of the C library: rpmbuild worked out no dependency: $requires"
others=$(echo "$requires" | grep -Ev '^(libc\.so\.6(\(.*\))+|rtld\(GNU_HASH\)|rpmlib\(.*\) <= .*)$')
if [ "$sanitized" = ON ]; then
  echo "a sanitizer build: the requirements beside the C library are not checked: $others"
else
  [ -z "$others" ] || fail "$package requires more than the C library: $others"
fi

# The changelog: one entry for each section of CHANGELOG.md, the newest this
# version's, signed by the maintainer, with the section's first line.
changes=$(rpm -qp --changelog "$package") || fail "rpm cannot read the changelog of $package"
entries=$(echo "$changes" | grep -c '^\* ')
sections=$(grep -c '^## ' "$changelog_md")
[ "$entries" -eq "$sections" ] ||
  fail "the changelog has $entries entries, CHANGELOG.md $sections sections: $changes"
heading=$(echo "$changes" | head -n 1)
case $heading in
  "* "???" "???" "[0-9][0-9]" "[0-9][0-9][0-9][0-9]" $contact - $version-1") ;;
  *) fail "the newest changelog entry is not version $version-1 signed by $contact: $heading" ;;
esac
# Its first line, as the rpm changelog carries it: a Markdown heading keeps
# its words alone.
first_line=$(awk '/^## / { sections++; next } sections == 1 && NF { print; exit }' "$changelog_md" |
  sed 's/^#\{1,6\} //')
[ "$(echo "$changes" | sed -n 2p)" = "$first_line" ] ||
  fail "the newest changelog entry does not begin with CHANGELOG.md's \"$first_line\": $changes"

# What rpm installs as documentation and as the license.
docs=$(rpm -qpd "$package" | LC_ALL=C sort | tr '\n' ' ')
[ "$docs" = "/usr/share/doc/filepeek/README.md /usr/share/doc/filepeek/changelog.gz /usr/share/doc/filepeek/copyright /usr/share/man/man1/filepeek.1.gz " ] ||
  fail "the documentation files are $docs"
licenses=$(rpm -qpL "$package")
[ "$licenses" = /usr/share/doc/filepeek/copyright ] || fail "the license files are $licenses"
# Every entry owned by root, and no folder of the system's owned: only
# the package's own /usr/share/doc/filepeek.
owners=$(rpm -qplv "$package" | awk '$3 != "root" || $4 != "root"')
[ -z "$owners" ] || fail "entries of $package not owned by root/root: $owners"
folders=$(rpm -qplv "$package" | awk '/^d/ { print $NF }')
[ "$folders" = /usr/share/doc/filepeek ] || fail "$package owns the folders $folders"

rpm2archive - <"$package" >"$scratch/payload.tgz" || fail "rpm2archive cannot unpack $package"
(cd "$scratch/root" && "$cmake" -E tar xzf ../payload.tgz) || fail "cannot unpack the payload of $package"
[ "$(ls -A "$scratch/root")" = usr ] || fail "$package holds more than /usr: $(ls -A "$scratch/root")"
expect_package "$scratch/root/usr" "$install" "$scratch" "$standin" "$sample"
echo "$package checked"
