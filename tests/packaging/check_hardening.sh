#!/bin/sh
# The installed program carries every guard cmake/Hardening.cmake gives it,
# read from the program itself with readelf, and, where Debian's
# hardening-check (devscripts) is installed, by hardening-check as well. Any
# guard missing fails, each named:
#   - position-independent: ELF type DYN, flagged PIE in DT_FLAGS_1;
#   - full RELRO: a GNU_RELRO segment and immediate binding (BIND_NOW or
#     FLAGS_1 NOW), so that the whole GOT is read-only once the program runs;
#   - a stack that is not executable (GNU_STACK RW);
#   - the stack protector: __stack_chk_fail imported;
#   - _FORTIFY_SOURCE: a fortified __*_chk function imported, and none of
#     printf, fprintf, sprintf, snprintf or vfprintf, which fortification
#     always replaces. The tool prints through fprintf alone, so a
#     program of ours without a __*_chk import was built without it (a
#     program with no fortifiable call at all would show none either;
#     hardening-check calls that "unknown" and lets it pass);
#   - on x86, -fcf-protection: IBT and SHSTK in .note.gnu.property. The
#     linker marks a program only when every object in it is marked, the
#     C library's start-up files (Scrt1.o, crti.o, crtn.o) too, and some
#     platforms' are not (Debian 12's: none of its own programs is marked).
#     There, as the configure-time probe found, the tool's own objects must
#     each be marked instead, and hardening-check's control-flow check is
#     left out (--nocfprotection).
# Stack clash protection (-fstack-clash-protection) is not checked: it leaves
# a trace only in functions with frames larger than a page, and the tool has
# none.
#
# Usage: check_hardening.sh PROGRAM READELF HARDENING-CHECK HARDENED OPTIMISED
#                           PLATFORM-MARKS-CET ARCHIVE...
# HARDENED is the build's FILEPEEK_HARDEN, OPTIMISED ON for the build types
# that optimise (Release, RelWithDebInfo, MinSizeRel): either OFF skips the
# check (77), since _FORTIFY_SOURCE needs the optimiser. An empty
# HARDENING-CHECK means it is not installed: the readelf checks alone then
# decide, but with the environment variable CI set that fails (CI installs
# devscripts). PLATFORM-MARKS-CET is ON where the probe's program was marked.
# The ARCHIVEs are the tool's own static libraries.
set -u
. "$(dirname "$0")/common.sh"
program=$1
readelf=$2
hardening_check=$3
hardened=$4
optimised=$5
platform_marks_cet=$6
shift 6

case $hardened in
  ON | on | 1 | TRUE | true | YES | yes) ;;
  *)
    echo "FILEPEEK_HARDEN is $hardened: the program is built without its guards, nothing to check"
    exit 77
    ;;
esac
if [ "$optimised" != ON ]; then
  echo "This build type does not optimise, and _FORTIFY_SOURCE needs the optimiser: the" \
    "guards are checked in an optimised build (Release, the default, RelWithDebInfo, MinSizeRel)"
  exit 77
fi
[ -n "$readelf" ] || fail "readelf not found (Debian: binutils): the program's guards cannot be read"
[ -f "$program" ] || fail "no $program: the test packages-install installs it"

header=$("$readelf" -hW "$program") || fail "readelf -h $program failed"
segments=$("$readelf" -lW "$program") || fail "readelf -l $program failed"
dynamic=$("$readelf" -dW "$program") || fail "readelf -d $program failed"
symbols=$("$readelf" --dyn-syms -W "$program") || fail "readelf --dyn-syms $program failed"
notes=$("$readelf" -nW "$program") || fail "readelf -n $program failed"
imports=$(echo "$symbols" | awk '$7 == "UND" && $8 != "" { sub(/@.*/, "", $8); print $8 }')
echo "$imports" | grep -qx 'dlopen' ||
  fail "$program imports no dlopen: readelf's symbol table was not understood: $symbols"

missing=""
lacks() {
  missing="$missing
  $1"
}

echo "$header" | grep -Eq '^ *Type: +DYN ' ||
  lacks "not position-independent: the ELF type is not DYN ($(echo "$header" | grep 'Type:'))"
echo "$dynamic" | grep -Eq '\(FLAGS_1\) +Flags:.* PIE( |$)' ||
  lacks "not position-independent: DT_FLAGS_1 has no PIE"
echo "$segments" | grep -Eq '^ +GNU_RELRO ' ||
  lacks "no RELRO: no GNU_RELRO segment"
echo "$dynamic" | grep -Eq '\(BIND_NOW\)|\(FLAGS\) +Flags:.* BIND_NOW|\(FLAGS_1\) +Flags:.* NOW( |$)' ||
  lacks "no immediate binding (BIND_NOW, FLAGS_1 NOW): the lazily bound GOT stays writable"
echo "$segments" | grep -Eq '^ +GNU_STACK +.* RW +0x' ||
  lacks "the stack is executable, or GNU_STACK is missing: $(echo "$segments" | grep GNU_STACK)"
echo "$imports" | grep -qx '__stack_chk_fail' ||
  lacks "no stack protector: __stack_chk_fail is not imported"
fortified=$(echo "$imports" | grep -E '^__[a-z0-9_]+_chk$' | tr '\n' ' ' | sed 's/ $//')
[ -n "$fortified" ] ||
  lacks "no _FORTIFY_SOURCE: no fortified __*_chk function is imported"
unfortified=$(echo "$imports" | grep -Ex 'printf|fprintf|sprintf|snprintf|vfprintf' | tr '\n' ' ' | sed 's/ $//')
[ -z "$unfortified" ] ||
  lacks "no _FORTIFY_SOURCE: imports $unfortified, which fortification replaces"

# Control-flow protection, on x86 only.
cet=""
cet_where=""
case $(echo "$header" | sed -n 's/^ *Machine: *//p') in
  *X86-64* | *80386*) cet=yes ;;
esac
hardening_check_options=""
if [ -z "$cet" ]; then
  hardening_check_options=--nocfprotection
  echo "not an x86 program: -fcf-protection does not apply"
elif [ "$platform_marks_cet" = ON ]; then
  echo "$notes" | grep -Eq 'x86 feature: .*IBT, SHSTK' ||
    lacks "no control-flow protection: .note.gnu.property lacks IBT, SHSTK (-fcf-protection)"
else
  hardening_check_options=--nocfprotection
  cet_where=" in each of the tool's objects"
  echo "This platform's C library start-up files carry no IBT and SHSTK marking, so the" \
    "linker marks no program here; each of the tool's own objects must carry it instead."
  [ $# -gt 0 ] || fail "no archive of the tool's objects given"
  for archive in "$@"; do
    unmarked=$("$readelf" -nW "$archive" | awk '
      /^File: / { if (member != "" && !marked) print member; member = $2; marked = 0 }
      /x86 feature: .*IBT, SHSTK/ { marked = 1 }
      END { if (member != "" && !marked) print member }') ||
      fail "readelf -n $archive failed"
    [ -z "$unmarked" ] ||
      lacks "no control-flow protection (-fcf-protection) in $(echo "$unmarked" | tr '\n' ' ')"
  done
fi

if [ -n "$hardening_check" ]; then
  status=0
  # shellcheck disable=SC2086 # one option or none
  words=$("$hardening_check" $hardening_check_options "$program" 2>&1) || status=$?
  printf '%s\n' "$words"
  [ "$status" -eq 0 ] ||
    lacks "hardening-check${hardening_check_options:+ $hardening_check_options} finds a guard missing (exit status $status; its words above)"
elif [ -n "${CI:-}" ]; then
  lacks "hardening-check not found, and CI is set: CI must check the program with it. To install it: apt-get install --no-install-recommends devscripts"
else
  echo "hardening-check not found: the readelf checks alone decide. For Debian's own check: apt-get install --no-install-recommends devscripts"
fi

[ -z "$missing" ] || fail "$program lacks guards:$missing"
echo "$program: position-independent, full RELRO, non-executable stack, stack protector," \
  "fortified ($fortified)${cet:+, control-flow protection (IBT, SHSTK$cet_where)}"
