#!/usr/bin/env bash
# filepeek-VERSION-x86.msi under Wine's msiexec, as a deployment tool runs it:
# silently, per machine, in a throwaway 64-bit prefix of its own (a 64-bit
# Windows, where the 32-bit program goes to Program Files (x86)).
#   check_msi_install.sh start   COMMON
#       a new prefix and its server; the MSI installed: its files, the folder
#       on the system PATH once, the product registered once with its name,
#       version and publisher
#   check_msi_install.sh runs    COMMON STANDIN SAMPLE
#       filepeek run by name through cmd in a new process, as a batch file
#       runs it: --version, and a query of SAMPLE with the 32-bit stand-in
#       STANDIN on PATH; run behind tests/windows/wine32_gate.sh, since
#       32-bit programs run only on some kernels
#   check_msi_install.sh upgrade COMMON MSI-SCRIPT WIXL MSIBUILD MSIEXTRACT
#       a higher version, made from the MSI's own files with MSI-SCRIPT
#       (cmake/Msi.cmake), installed over it: one product registered, not
#       two; the older one refused over it; then uninstalled: no file, no
#       PATH entry, no registration left
#   check_msi_install.sh stop    COMMON
#       the server stopped and the prefix removed
# COMMON: WINE WINESERVER PREFIX SCRATCH PACKAGE-FOLDER VERSION PUBLISHER CMAKE,
# WINE being wine64's loader (without address space randomisation, see
# cmake/WindowsLeg.cmake) and PACKAGE-FOLDER where packages-zip left the .zip
# and the MSI (empty: the Windows leg cannot package here). Exit status 0,
# 77 for a skip (the reason on standard output), 1 for a failure.
set -u
. "$(dirname "$0")/../packaging/common.sh"

if [ $# -lt 9 ]; then
  echo "usage: check_msi_install.sh start|runs|upgrade|stop WINE WINESERVER PREFIX SCRATCH PACKAGE-FOLDER VERSION PUBLISHER CMAKE [...]" >&2
  exit 1
fi
action=$1
wine=$2
wineserver=$3
prefix=$4
scratch=$5
packages=$6
version=$7
publisher=$8
cmake=$9
shift 9

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
unset WINEPATH

# end_wine: the prefix's server ended (1: none was running), what it left in
# the temporary folder and the prefix removed. The prefix's folder may be a
# mount point (a tmpfs, in the virtual machine of vm_run.sh): it stays,
# emptied.
end_wine() {
  "$wineserver" -k </dev/null >/dev/null 2>&1
  sh "$(dirname "$0")/forget_wine_server.sh" "$prefix"
  rm -rf "$prefix" 2>/dev/null
  [ -z "$(ls -A "$prefix" 2>/dev/null)" ] || fail "$prefix cannot be emptied"
}

if [ "$action" = stop ]; then
  end_wine
  exit 0
fi

[ -n "$packages" ] || no_windows_build
msi=$packages/filepeek-$version-x86.msi
zip=$packages/filepeek-$version-win32.zip
if [ ! -f "$msi" ]; then
  skip_without "the MSI $msi" "install the MSI" "the MSI is not installed under Wine" \
    "apt-get install wixl msitools, then configure the build again"
fi
mkdir -p "$scratch"

# Wine's output goes to files, never to a pipe: what Wine starts keeps a pipe
# open as long as it lives. Output with Windows' line ends, as LF.
run_wine() {
  "$wine" "$@" </dev/null >"$scratch/wine.out" 2>"$scratch/wine.err"
  local status=$?
  tr -d '\r' <"$scratch/wine.out" >"$scratch/output"
  return $status
}
windows_path() {
  run_wine winepath -w "$1" || fail "winepath -w $1 failed: $(cat "$scratch/wine.err")"
  cat "$scratch/output"
}

# msiexec through a batch file, as deployment scripts run it: cmd waits for
# it and shows its whole status (a POSIX parent would see its low 8 bits).
printf '@echo off\r\nmsiexec %%*\r\necho msiexec status %%ERRORLEVEL%%\r\n' >"$scratch/msiexec.bat"
# expect_msiexec STATUS ARGUMENT...: msiexec ARGUMENT... ends with STATUS.
expect_msiexec() {
  local expected=$1
  shift
  run_wine cmd /c "$(windows_path "$scratch/msiexec.bat")" "$@"
  grep -qx "msiexec status $expected" "$scratch/output" ||
    fail "msiexec $* did not end with status $expected:
$(cat "$scratch/output" "$scratch/wine.err")"
}

folder="$prefix/drive_c/Program Files (x86)/filepeek"
windows_folder='C:\Program Files (x86)\filepeek'

# expect_path_entries N: N entries of the system PATH name the program's
# folder.
expect_path_entries() {
  run_wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH ||
    fail "the system PATH cannot be read: $(cat "$scratch/wine.err")"
  local found
  found=$(sed -n 's/^ *PATH *REG_[A-Z_]*SZ *//p' "$scratch/output" | tr ';' '\n' |
    grep -cixF -e "$windows_folder" -e "$windows_folder\\")
  [ "$found" = "$1" ] || fail "the system PATH names $windows_folder $found times, not $1:
$(cat "$scratch/output")"
}

# expect_registered LINE: the products that installed programs show by the
# name filepeek, one "name|version|publisher" line each, are LINE (empty:
# none). A 32-bit package registers in the registry's 32-bit view, as on
# Windows; a prefix where nothing was ever installed has no such key.
expect_registered() {
  local programs='HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion'
  if run_wine reg query "$programs\Uninstall" /s; then
    awk '
      function value() { sub(/^ *[A-Za-z]+ +REG_SZ +/, ""); return $0 }
      function flush() { if (name == "filepeek") print name "|" version "|" publisher }
      /^HKEY_/ { flush(); name = ""; version = ""; publisher = "" }
      $1 == "DisplayName" { name = value() }
      $1 == "DisplayVersion" { version = value() }
      $1 == "Publisher" { publisher = value() }
      END { flush() }' "$scratch/output" >"$scratch/registered"
  elif run_wine reg query "$programs"; then
    : >"$scratch/registered"
  else
    fail "the installed programs cannot be read: $(cat "$scratch/wine.err")"
  fi
  [ "$(cat "$scratch/registered")" = "$1" ] || fail "installed programs show, by the name filepeek:
$(cat "$scratch/registered")
instead of:
${1:-(nothing)}"
}

# expect_installed: exactly the .zip's files, byte for byte, in the folder.
expect_installed() {
  rm -rf "$scratch/zip"
  mkdir -p "$scratch/zip"
  (cd "$scratch/zip" && "$cmake" -E tar xf "$zip") || fail "cannot unpack $zip"
  [ -d "$folder" ] || fail "nothing installed in $folder"
  expect_files "$folder" filepeek.exe README.md LICENSE
  diff -r "$scratch/zip/filepeek-$version-win32" "$folder" ||
    fail "$folder does not hold the .zip's files (diff above)"
}

case $action in
start)
  end_wine
  mkdir -p "$prefix"
  # One server for all the steps, kept 60 s past its last client; its output
  # to a file, or CTest would wait for it as long as it lives.
  "$wineserver" -p60 </dev/null >"$scratch/wineserver.log" 2>&1 ||
    fail "$wineserver -p60 failed: $(cat "$scratch/wineserver.log")"
  run_wine wineboot -i || fail "wineboot -i failed: $(cat "$scratch/wine.err")"
  expect_path_entries 0
  expect_registered ""
  expect_msiexec 0 /i "$(windows_path "$msi")" /qn
  expect_installed
  expect_path_entries 1
  expect_registered "filepeek|$version|$publisher"
  echo "$msi installed silently: files, PATH and registration checked"
  ;;

runs)
  [ $# -eq 2 ] || fail "runs: STANDIN SAMPLE"
  standin=$1
  sample=$2
  rm -rf "$scratch/engine" "$scratch/data"
  mkdir -p "$scratch/engine" "$scratch/data"
  cp "$standin" "$scratch/engine/" && cp "$sample" "$scratch/data/" || fail "cannot copy the fixtures"
  name=$(basename "$sample")
  printf '@echo off\r\nfilepeek --version\r\necho status %%ERRORLEVEL%%\r\nfilepeek %s /NS\r\necho status %%ERRORLEVEL%%\r\n' \
    "$name" >"$scratch/data/by-name.bat"
  batch=$(windows_path "$scratch/data/by-name.bat")
  # A new process from outside Wine takes PATH from the registry, where the
  # install put the folder; WINEPATH adds the engine's folder to it.
  engine=$(windows_path "$scratch/engine")
  (cd "$scratch/data" && WINEPATH=$engine run_wine cmd /c "$batch")
  expected="filepeek $version
status 0

Btrieve Information for $name

Number of Segments: 7

status 7"
  [ "$(cat "$scratch/output")" = "$expected" ] || fail "filepeek by name, from PATH, showed:
$(cat "$scratch/output" "$scratch/wine.err")
instead of:
$expected"
  echo "filepeek ran by name from the installed folder"
  ;;

upgrade)
  [ $# -eq 4 ] || fail "upgrade: MSI-SCRIPT WIXL MSIBUILD MSIEXTRACT"
  msi_script=$1
  wixl=$2
  msibuild=$3
  msiextract=$4
  for tool in "$wixl" "$msibuild" "$msiextract"; do
    [ -n "$tool" ] || skip_without "wixl, msibuild or msiextract" "upgrade the MSI" \
      "the upgrade is not tried" "apt-get install wixl msitools"
  done
  # The next version, made from the package's own files.
  next=$(echo "$version" | awk -F. '{ print $1 "." $2 "." $3 + 1 }')
  rm -rf "$scratch/stage"
  "$msiextract" -C "$scratch/stage" "$msi" >/dev/null || fail "msiextract $msi failed"
  newer=$scratch/filepeek-$next-x86.msi
  "$cmake" -D "STAGE=$scratch/stage/Program Files/filepeek" -D "VERSION=$next" \
    -D "PUBLISHER=$publisher" -D "OUTPUT=$newer" -D "WIXL=$wixl" -D "MSIBUILD=$msibuild" \
    -P "$msi_script" || fail "cannot make $newer"

  expect_msiexec 0 /i "$(windows_path "$newer")" /qn
  expect_installed
  expect_path_entries 1
  expect_registered "filepeek|$next|$publisher"
  echo "$next installed over $version: one product registered"

  # 1603: the install failed, here on the launch condition that finds a
  # newer version.
  expect_msiexec 1603 /i "$(windows_path "$msi")" /qn
  expect_registered "filepeek|$next|$publisher"
  expect_installed
  echo "$version refused over $next"

  expect_msiexec 0 /x "$(windows_path "$newer")" /qn
  [ ! -e "$folder" ] || fail "uninstalled, $folder is still there: $(ls -A "$folder")"
  expect_path_entries 0
  expect_registered ""
  # Windows Installer forgets the product's UpgradeCode (packed) as well.
  if run_wine reg query 'HKLM\Software\Classes\Installer\UpgradeCodes\E01C40FD45B4C2C479520B167DF57C4C'; then
    fail "uninstalled, Windows Installer still knows the UpgradeCode: $(cat "$scratch/output")"
  fi
  echo "$next uninstalled silently: no file, PATH entry or registration left"
  ;;

*)
  fail "unknown action $action: start, runs, upgrade or stop"
  ;;
esac
