#!/bin/sh
# The Windows Installer package, filepeek-VERSION-x86.msi, made by CPack
# beside the .zip in the i686 cross build of the Windows leg (packages-zip
# makes both): it holds the .zip's files, byte for byte, in
# ProgramFilesFolder\filepeek, per machine, for 32-bit Windows; it knows the
# product by the one UpgradeCode of every version, replaces an older version
# and refuses to go over a newer one; it puts its folder on the system PATH
# and takes it off again. Read with msitools' msiinfo and msiextract.
# Usage: check_msi.sh PACKAGE-FOLDER SCRATCH VERSION PUBLISHER MSIINFO MSIEXTRACT CMAKE WIXL MSIBUILD
# An empty PACKAGE-FOLDER means the Windows leg is off or cannot run here.
set -u
. "$(dirname "$0")/common.sh"
packages=$1
scratch=$2
version=$3
publisher=$4
msiinfo=$5
msiextract=$6
cmake=$7
wixl=$8
msibuild=$9

[ -n "$packages" ] || no_windows_build
install="apt-get install wixl msitools"
for tool in "$wixl" "$msibuild" "$msiinfo" "$msiextract"; do
  [ -n "$tool" ] || skip_without "wixl, msibuild, msiinfo or msiextract" "make and check the MSI" \
    "the MSI is neither made nor checked" "$install"
done

msi=$packages/filepeek-$version-x86.msi
zip=$packages/filepeek-$version-win32.zip
[ -f "$zip" ] || fail "no $zip: packages-zip makes it"
[ -f "$msi" ] || fail "no $msi beside the .zip: the i686 build found no wixl or msibuild" \
  "when it was configured; configure it again (cmake BUILD/windows-i686) to find them"

rm -rf "$scratch"
mkdir -p "$scratch/zip" "$scratch/msi"
(cd "$scratch/zip" && "$cmake" -E tar xf "$zip") || fail "cannot unpack $zip"
"$msiextract" -C "$scratch/msi" "$msi" >"$scratch/extracted" || fail "msiextract $msi failed"
[ "$(ls -A "$scratch/msi")" = "Program Files" ] ||
  fail "$msi installs outside Program Files: $(ls -A "$scratch/msi")"
expect_files "$scratch/msi/Program Files" filepeek/filepeek.exe filepeek/README.md filepeek/LICENSE
diff -r "$scratch/zip/filepeek-$version-win32" "$scratch/msi/Program Files/filepeek" ||
  fail "$msi does not hold the bytes of the .zip's files (diff above)"

# table TABLE: the table's rows, without msiinfo's three header lines.
table() {
  "$msiinfo" export "$msi" "$1" >"$scratch/table" || fail "msiinfo cannot read the table $1"
  tail -n +4 "$scratch/table" | tr -d '\r'
}
# expect_row TABLE ROW: the table holds the row, its fields joined by tabs.
expect_row() {
  table "$1" | grep -qxF "$2" ||
    fail "the table $1 lacks the row \"$2\"; it holds:
$(table "$1")"
}
tab=$(printf '\t')

# The product: its name, version and publisher, as installed programs show
# them; per machine; the UpgradeCode that every version carries, forever.
expect_row Property "ProductName${tab}filepeek"
expect_row Property "ProductVersion${tab}$version"
expect_row Property "Manufacturer${tab}$publisher"
expect_row Property "ALLUSERS${tab}1"
expect_row Property "UpgradeCode${tab}{DF04C10E-4B54-4C2C-9725-B061D75FC7C4}"
# For 32-bit Windows: Program Files (x86) on a 64-bit system.
"$msiinfo" suminfo "$msi" >"$scratch/summary" || fail "msiinfo cannot read the summary of $msi"
grep -qx 'Template: Intel;1033' "$scratch/summary" ||
  fail "$msi is not a package for 32-bit Windows: $(cat "$scratch/summary")"
expect_row Directory "INSTALLFOLDER${tab}ProgramFilesFolder${tab}filepeek"
# The program is a versioned file, of the version its resource carries.
table File | grep -q "^filepeek\.exe${tab}Program${tab}filepeek\.exe${tab}[0-9]*${tab}$version\.0${tab}1033${tab}" ||
  fail "the File table does not give filepeek.exe the version $version.0: $(table File)"

# A major upgrade: a newer version found is removed before this one goes in;
# a newer version found stops the install with a message.
expect_row Upgrade "{DF04C10E-4B54-4C2C-9725-B061D75FC7C4}${tab}${tab}$version${tab}${tab}1${tab}${tab}WIX_UPGRADE_DETECTED"
expect_row Upgrade "{DF04C10E-4B54-4C2C-9725-B061D75FC7C4}${tab}$version${tab}${tab}${tab}2${tab}${tab}WIX_DOWNGRADE_DETECTED"
table LaunchCondition | grep -q "^NOT WIX_DOWNGRADE_DETECTED${tab}A newer version of filepeek is already installed\." ||
  fail "no launch condition refuses a downgrade: $(table LaunchCondition)"
table InstallExecuteSequence | grep -q "^RemoveExistingProducts${tab}" ||
  fail "the older version is never removed: $(table InstallExecuteSequence)"

# The folder appended to the system PATH, and taken off with the program.
expect_row Environment "PATH${tab}=-*PATH${tab}[~];[INSTALLFOLDER]${tab}Program"
expect_row InstallExecuteSequence "WriteEnvironmentStrings${tab}${tab}5200"
expect_row InstallExecuteSequence "RemoveEnvironmentStrings${tab}${tab}3300"
echo "$msi checked"
