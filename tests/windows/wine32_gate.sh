#!/usr/bin/env bash
# Lets a command of the 32-bit Wine runs go ahead only where they can run:
# where wine32's loader is installed and this kernel runs 32-bit programs;
# where this kernel runs none, they run in a small virtual machine whose
# kernel does (tests/windows/vm_run.sh), all in one boot, and each run's
# output and status are played back here.
#   bash wine32_gate.sh LOADER RECORDS [[--else-here] NAME COMMAND [ARGUMENT...]]
#   bash wine32_gate.sh LOADER RECORDS --in-vm SECONDS CTEST BUILD SOURCE
# LOADER is the 32-bit Wine loader (Debian: /usr/lib/wine/wine, from the
# i386 package wine32). RECORDS is the folder, in the build folder, that
# holds each run made in the virtual machine: NAME.out, its output, and
# NAME.status, its exit status, NAME being the run's CTest test. Without a
# NAME it only checks. --else-here marks a command that needs the 32-bit Wine
# only where it can be had (the MSI's checks, whose 64-bit prefix gets its
# 32-bit half then): where it can be had neither here nor in the virtual
# machine, the command runs here all the same.
# With --in-vm (the test windows-i686-vm) it boots the machine once, for at
# most SECONDS, and runs there, with CTEST in the build folder BUILD of the
# source folder SOURCE, every test labelled wine32: their gates, finding a
# kernel that runs 32-bit programs, run their commands and record them.
# Exit status, as CTest reads it:
#   77  the runs cannot happen here (SKIP_RETURN_CODE); the reason, and what
#       to do about it, on standard output;
#   1   they must happen and cannot: wine32 missing, or neither 32-bit
#       programs nor the virtual machine, while the environment variable CI
#       is set (CI installs them); a loader that starts and fails; a run
#       that the virtual machine did not record; a machine that recorded
#       none;
#   otherwise 0 (only checking, or the machine's batch done) or COMMAND's own
#       status, recorded or played back.
# Runs under bash, not sh: where the kernel refuses a program's format
# (execve's ENOEXEC, "Exec format error"), dash and execvp() hand the file to
# /bin/sh as a script, which then fails on the ELF bytes with a syntax error;
# bash reports the refusal itself, with status 126.
set -u

if [ $# -lt 2 ] || [ $# -eq 3 ]; then
  echo "usage: bash wine32_gate.sh LOADER RECORDS [[--else-here] NAME COMMAND [ARGUMENT...]]" >&2
  exit 1
fi
loader=$1
records=$2
shift 2
else_here=
if [ "${1:-}" = --else-here ]; then
  else_here=yes
  shift
fi
# NAME COMMAND [ARGUMENT...], for a command that runs here all the same.
run=("$@")

# skip_or_fail MESSAGE INSTALL: the runs cannot happen; with CI set that
# fails, since CI installs what they need.
skip_or_fail() {
  if [ -n "$else_here" ]; then
    exec "${run[@]:1}"
  fi
  if [ -n "${CI:-}" ]; then
    echo "Windows leg: i686 runs failed: $1, and CI is set: CI must run them. To install it: $2"
    exit 1
  fi
  echo "Windows leg: i686 runs skipped: $1. To run them: $2"
  exit 77
}

if [ ! -e "$loader" ]; then
  skip_or_fail "wine32 is missing (no 32-bit Wine loader at $loader)" \
    "dpkg --add-architecture i386 && apt-get update && apt-get install -y wine32"
fi

# The loader's --version needs no prefix and no server: it shows only whether
# the loader starts. LC_ALL=C keeps bash's message in English.
output=$(export LC_ALL=C; "$loader" --version 2>&1 </dev/null)
status=$?
native=yes
if [ "$status" -eq 126 ] && [[ $output == *"Exec format error"* ]]; then
  native=
  kernel="this kernel does not run 32-bit programs ($loader: Exec format error)"
  # Some virtual machines run 64-bit programs only; one of our own, with
  # Debian's kernel, runs them all.
  vm=$(bash "$(dirname "$0")/vm_run.sh" check)
  if [ $? -ne 0 ]; then
    skip_or_fail "$kernel, and $vm" \
      "apt-get install -y --no-install-recommends qemu-system-x86 linux-image-amd64 busybox-static (or use a kernel with IA-32 emulation: CONFIG_IA32_EMULATION=y, not turned off by ia32_emulation=off on its command line)"
  fi
elif [ "$status" -ne 0 ] || [[ $output != wine-* ]]; then
  echo "Windows leg: the 32-bit Wine loader $loader does not start (status $status):"
  echo "$output"
  exit 1
elif [ "${FILEPEEK_WINE32_VM:-}" = always ] && [ -z "${FILEPEEK_WINE32_RECORD:-}" ]; then
  # The build's FILEPEEK_WINE32_VM setting: the runs go into the virtual
  # machine even where this kernel runs 32-bit programs, so that the
  # machine's way can be tried on any machine. Inside it (the runs being
  # recorded) they run as on any kernel that runs 32-bit programs.
  native=
  kernel="FILEPEEK_WINE32_VM is set to always"
  vm=$(bash "$(dirname "$0")/vm_run.sh" check) ||
    skip_or_fail "$kernel, and $vm" \
      "apt-get install -y --no-install-recommends qemu-system-x86 linux-image-amd64 busybox-static"
fi

if [ $# -eq 0 ]; then
  [ -n "$native" ] || echo "Windows leg: i686 runs made in a virtual machine: $kernel;" \
    "windows-i686-vm runs them all in one boot (qemu, tests/windows/vm_run.sh)."
  exit 0
fi

if [ "$1" = --in-vm ]; then
  [ $# -eq 5 ] || { echo "usage: bash wine32_gate.sh LOADER RECORDS --in-vm SECONDS CTEST BUILD SOURCE" >&2; exit 1; }
  seconds=$2
  ctest=$3
  build=$4
  source=$5
  if [ -n "$native" ]; then
    echo "This kernel runs 32-bit programs: the i686 runs are made here, without a virtual machine."
    exit 0
  fi
  rm -rf "$records"
  mkdir -p "$records" "$build/Testing" "$build/wineprefix-i686" "$build/wineprefix-msi" || exit 1
  # The machine's CTest keeps its logs on a tmpfs, away from this CTest's own
  # (build/Testing), and so the Wine prefixes, which Wine makes three times
  # faster there than over 9p; none is needed after the machine. It runs the
  # labelled tests alone (-FA: no test of another fixture joins them, though
  # each fixture's order among them holds), two at a time, on the machine's
  # 2 processors (the i686 runs and the MSI's, each in its own prefix, then
  # overlap): this CTest makes the packages and the signed programs before,
  # and removes the MSI's prefix after. Each run has its own bound,
  # --timeout, well inside the machine's: a run that hangs fails alone, and
  # the others still get their records.
  begin=$(date +%s)
  bash "$(dirname "$0")/vm_run.sh" run "$(dirname "$records")/machine" "$seconds" \
    --keep "$build" --keep "$source" --tmpfs "$build/Testing" \
    --tmpfs "$build/wineprefix-i686" --tmpfs "$build/wineprefix-msi" \
    env FILEPEEK_WINE32_RECORD=yes \
    "$ctest" --test-dir "$build" -L '^wine32$' -FA '.*' --output-on-failure -j2 --timeout 1800
  status=$?
  if [ -z "$(ls "$records")" ]; then
    echo "Windows leg: the virtual machine recorded no i686 run (status $status, above)."
    exit 1
  fi
  # A machine that stopped part way (125: killed at its time limit) still
  # passes on what it recorded: each test it did not record fails alone.
  echo "Windows leg: the i686 runs were made in the virtual machine in $(($(date +%s) - begin)) s" \
    "(status $status); each test plays its own record back."
  exit 0
fi

name=$1
shift
if [ -z "$native" ]; then
  if [ ! -f "$records/$name.status" ]; then
    echo "Windows leg: $name: $kernel, and the virtual machine did not record this run" \
      "($records/$name.status is missing): windows-i686-vm makes the runs, see its output;" \
      "a build folder configured where the kernel ran 32-bit programs has no such test:" \
      "configure it again."
    exit 1
  fi
  echo "Windows leg: $name was run in the virtual machine (windows-i686-vm); its output:"
  cat "$records/$name.out"
  exit "$(cat "$records/$name.status")"
fi
if [ -n "${FILEPEEK_WINE32_RECORD:-}" ]; then
  # In the virtual machine: the run, recorded for the gate outside to play
  # back. Its output goes to a file, never to a pipe, as Wine's must.
  "$@" >"$records/$name.out" 2>&1
  status=$?
  cat "$records/$name.out"
  echo "$status" >"$records/$name.status"
  exit "$status"
fi
exec "$@"
