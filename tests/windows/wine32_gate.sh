#!/usr/bin/env bash
# Lets a command of the 32-bit Wine runs go ahead only where they can run:
# where wine32's loader is installed and this kernel runs 32-bit programs.
#   bash wine32_gate.sh LOADER [COMMAND [ARGUMENT...]]
# LOADER is the 32-bit Wine loader (Debian: /usr/lib/wine/wine, from the
# i386 package wine32). Without a COMMAND it only checks.
# Exit status, as CTest reads it:
#   77  the runs cannot happen here (SKIP_RETURN_CODE); the reason, and what
#       to do about it, on standard output;
#   1   they must happen and cannot: wine32 missing while the environment
#       variable CI is set (CI installs it), or a loader that starts and fails;
#   otherwise 0 (only checking) or COMMAND's own status.
# Runs under bash, not sh: where the kernel refuses a program's format
# (execve's ENOEXEC, "Exec format error"), dash and execvp() hand the file to
# /bin/sh as a script, which then fails on the ELF bytes with a syntax error;
# bash reports the refusal itself, with status 126.
set -u

if [ $# -lt 1 ]; then
  echo "usage: bash wine32_gate.sh LOADER [COMMAND [ARGUMENT...]]" >&2
  exit 1
fi
loader=$1
shift

if [ ! -e "$loader" ]; then
  missing="wine32 is missing (no 32-bit Wine loader at $loader)"
  install="dpkg --add-architecture i386 && apt-get update && apt-get install -y wine32"
  if [ -n "${CI:-}" ]; then
    echo "Windows leg: i686 runs failed: $missing, and CI is set: CI must run them. To install it: $install"
    exit 1
  fi
  echo "Windows leg: i686 runs skipped: $missing. To run them: $install"
  exit 77
fi

# The loader's --version needs no prefix and no server: it shows only whether
# the loader starts. LC_ALL=C keeps bash's message in English.
output=$(export LC_ALL=C; "$loader" --version 2>&1 </dev/null)
status=$?
if [ "$status" -eq 126 ] && [[ $output == *"Exec format error"* ]]; then
  echo "Windows leg: i686 runs skipped: this kernel does not run 32-bit programs" \
    "($loader: Exec format error). To run them: a kernel with IA-32 emulation" \
    "(CONFIG_IA32_EMULATION=y, not turned off by ia32_emulation=off on its command line);" \
    "some virtual machines run 64-bit programs only."
  exit 77
fi
if [ "$status" -ne 0 ] || [[ $output != wine-* ]]; then
  echo "Windows leg: the 32-bit Wine loader $loader does not start (status $status):"
  echo "$output"
  exit 1
fi

if [ $# -eq 0 ]; then
  exit 0
fi
exec "$@"
