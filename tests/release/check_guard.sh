#!/bin/sh
# tools/release-guard, the checks that tools/check-release and
# tools/check-signed-release make before they trust a byte of a published
# folder, on small fixtures made here (no build):
#   - a build record's settings: one table line a case, a setting put into
#     a record that is otherwise the one a native build writes, with the
#     status expected and the name said: each refused value beside an
#     accepted neighbour (-Wl,-z,now and -Wl,-plugin, -O2 and -B, the
#     project's toolchain file and one outside it, the system's compiler
#     and one elsewhere, a maintainer and one with a quote), the Commit of
#     40 hexadecimal digits and of 39;
#   - the rebuild printed by "commands": each setting quoted, so that the
#     lines, run by a shell, hand cmake each setting whole;
#   - archives: a member with an absolute name, a '..' name, a symbolic or
#     hard link, a device, in a .tar.gz, and an absolute name and a link in
#     a .zip, each refused with its name and nothing written, in the
#     folder or in a canary folder they aim at; a plain archive unpacked
#     with its modes.
# Usage: check_guard.sh SOURCE SCRATCH
set -u
# The messages compared are the tools' own, in one locale whatever the caller's.
LANG=C.UTF-8
export LANG
. "$(dirname "$0")/../packaging/common.sh"
source=$1
scratch=$2
guard=$source/tools/release-guard
command -v python3 >/dev/null || skip_without python3 "run tools/release-guard" \
  "the release checks' guard is not checked" "apt-get install python3"

rm -rf "$scratch"
mkdir -p "$scratch/canary" || fail "cannot make $scratch"
# Absolute: the hostile members aim at the canary by its absolute name.
scratch=$(cd "$scratch" && pwd)
canary=$scratch/canary
commit=0123456789abcdef0123456789abcdef01234567
# record FILE COMMIT LINE: a native build's record (the flags but the
# per-type ones left out, for the cases to give), with LINE first among
# its settings (none when empty).
record() {
  {
    printf 'Format: 1.0\nSource: filepeek\nVersion: 0.9.0\nSystem: Linux\nCommit: %s\n' "$2"
    printf 'Source-Date-Epoch: 1797223550\nBuild-Settings:\n'
    [ -z "$3" ] || printf ' %s\n' "$3"
    printf ' %s\n' '-DFILEPEEK_PACKAGE_CONTACT=Jane Doe <jane@example.org>' \
      -DCMAKE_C_COMPILER=/usr/bin/cc -DCMAKE_CXX_COMPILER=/usr/bin/c++ -DCMAKE_BUILD_TYPE=Release \
      '-DCMAKE_C_FLAGS_RELEASE=-O3 -DNDEBUG' \
      '-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG' -DCMAKE_EXE_LINKER_FLAGS_RELEASE= \
      -DFILEPEEK_ENGINE_LIBRARY=libw3btrv7.so -DFILEPEEK_STANDARD_ENTRY=BTRCALL \
      -DFILEPEEK_EXTENDED_ENTRY=BTRVEX -DFILEPEEK_HARDEN=ON -DFILEPEEK_SANITIZE=OFF -DFILEPEEK_FUZZ=OFF
    printf 'Installed-Build-Depends:\n gzip (= 1.12-1)\n'
  } >"$1"
}

# --- Settings ------------------------------------------------------------------------

n=0
while IFS='|' read -r status name line; do
  [ -n "$status" ] || continue
  n=$((n + 1))
  file=$scratch/record-$n.buildinfo
  case $name in
    COMMIT) record "$file" "$line" "" ;;
    *) record "$file" "$commit" "$line" ;;
  esac
  said=0
  "$guard" settings "$file" >"$scratch/said" 2>&1 || said=$?
  if [ "$said" != "$status" ]; then
    cat "$scratch/said"
    fail "\"$line\": release-guard settings ended with $said, not $status"
  fi
  if [ "$status" = 1 ]; then
    case $name in COMMIT) name=Commit ;; esac
    grep -qF -- "$name" "$scratch/said" || { cat "$scratch/said"; fail "\"$line\": $name not named"; }
  fi
done <<'CASES'
0|-|-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,now -Wl,-z,relro -Wl,--as-needed
1|CMAKE_EXE_LINKER_FLAGS|-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,now -Wl,-plugin,/tmp/x.so
0|-|-DCMAKE_CXX_FLAGS=-O2 -Wall -Wextra -fstack-protector-strong -D_FORTIFY_SOURCE=3
1|CMAKE_CXX_FLAGS|-DCMAKE_CXX_FLAGS=-O2 -B/tmp/evil
1|CMAKE_CXX_FLAGS|-DCMAKE_CXX_FLAGS=-O2 -fplugin=/tmp/x.so
1|CMAKE_CXX_FLAGS|-DCMAKE_CXX_FLAGS=-specs=/tmp/x.specs
1|CMAKE_CXX_FLAGS|-DCMAKE_CXX_FLAGS=@/tmp/flags
1|CMAKE_CXX_FLAGS|-DCMAKE_CXX_FLAGS=-wrapper sh,-c,true
1|CMAKE_C_FLAGS|-DCMAKE_C_FLAGS=-Wp,-imacros,/etc/passwd
0|-|-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
1|CMAKE_TOOLCHAIN_FILE|-DCMAKE_TOOLCHAIN_FILE=/tmp/toolchain.cmake
1|CMAKE_TOOLCHAIN_FILE|-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/../../../tmp/toolchain.cmake
1|CMAKE_CXX_COMPILER_LAUNCHER|-DCMAKE_CXX_COMPILER_LAUNCHER=sh;-c;true
1|CMAKE_CXX_COMPILER|-DCMAKE_CXX_COMPILER=/tmp/g++
1|FILEPEEK_SIGN_KEY|-DFILEPEEK_SIGN_KEY=/tmp/key.pem
1|FILEPEEK_PACKAGE_CONTACT|-DFILEPEEK_PACKAGE_CONTACT=Jane") execute_process(COMMAND true) #
1|FILEPEEK_HARDEN|-DFILEPEEK_HARDEN=ON;-DX=1
0|COMMIT|0123456789abcdef0123456789abcdef01234567
1|COMMIT|0123456789abcdef0123456789abcdef0123456
1|COMMIT|--upload-pack=touch
CASES
echo "release-guard settings: $n cases, each accepted or refused by name"

# --- The rebuild printed, quoted ------------------------------------------------------

record "$scratch/record.buildinfo" "$commit" ""
"$guard" commands "$scratch/record.buildinfo" >"$scratch/commands" || fail "release-guard commands failed"
line=$(grep '^cmake -S \. -B build ' "$scratch/commands") || { cat "$scratch/commands"; fail "no cmake line"; }
# The cmake line's arguments as a shell reads them, one a line.
args=$(printf '%s\n' "$line" | sed 's/ && .*//' | sed 's/^cmake //' |
  xargs -0 sh -c 'eval "set -- $1"; printf "%s\n" "$@"' sh) || fail "the cmake line does not parse"
printf '%s\n' "$args" | grep -qxF -- '-DFILEPEEK_PACKAGE_CONTACT=Jane Doe <jane@example.org>' ||
  { printf '%s\n' "$args"; fail "the maintainer is not one argument, whole, in the printed line"; }
printf '%s\n' "$args" | grep -qxF -- '-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG' ||
  { printf '%s\n' "$args"; fail "the flags are not one argument, whole, in the printed line"; }
echo "release-guard commands: each setting one argument, whole"

# --- Archives ------------------------------------------------------------------------

python3 - "$scratch" "$canary" <<'EOF' || fail "cannot make the archives"
import io, sys, tarfile, zipfile
scratch, canary = sys.argv[1:]
def tar(name, kind):
    with tarfile.open(f"{scratch}/{name}.tar.gz", "w:gz") as out:
        top = tarfile.TarInfo("filepeek")
        top.type = tarfile.DIRTYPE
        top.mode = 0o755
        out.addfile(top)
        info = tarfile.TarInfo("filepeek/README.md")
        info.size = 6
        info.mode = 0o644
        out.addfile(info, io.BytesIO(b"hello\n"))
        if kind == "absolute":
            info = tarfile.TarInfo(canary + "/absolute")
        elif kind == "dotdot":
            info = tarfile.TarInfo("filepeek/" + "../" * 30 + canary.lstrip("/") + "/dotdot")
        elif kind == "symlink":
            info = tarfile.TarInfo("filepeek/canary")
            info.type = tarfile.SYMTYPE
            info.linkname = canary
        elif kind == "hardlink":
            info = tarfile.TarInfo("filepeek/passwd")
            info.type = tarfile.LNKTYPE
            info.linkname = "/etc/passwd"
        elif kind == "device":
            info = tarfile.TarInfo("filepeek/null")
            info.type = tarfile.CHRTYPE
            info.devmajor, info.devminor = 1, 3
        else:
            return
        if info.type == tarfile.REGTYPE:
            info.size = 6
            out.addfile(info, io.BytesIO(b"wrote\n"))
        else:
            out.addfile(info)
for kind in ["plain", "absolute", "dotdot", "symlink", "hardlink", "device"]:
    tar(kind, kind)
with zipfile.ZipFile(f"{scratch}/absolute.zip", "w") as out:
    out.writestr("filepeek/README.md", "hello\n")
    out.writestr(canary + "/absolute", "wrote\n")
with zipfile.ZipFile(f"{scratch}/symlink.zip", "w") as out:
    out.writestr("filepeek/README.md", "hello\n")
    link = zipfile.ZipInfo("filepeek/canary")
    link.external_attr = 0o120777 << 16
    out.writestr(link, canary)
EOF
while IFS='|' read -r archive status said; do
  [ -n "$archive" ] || continue
  rm -rf "$scratch/out"
  mkdir -p "$scratch/out"
  ended=0
  "$guard" unpack "$scratch/$archive" "$scratch/out" >"$scratch/said" 2>&1 || ended=$?
  [ "$ended" = "$status" ] || { cat "$scratch/said"; fail "$archive: release-guard unpack ended with $ended, not $status"; }
  if [ "$status" = 1 ]; then
    grep -qE -- "$archive: member '[^']*' $said" "$scratch/said" ||
      { cat "$scratch/said"; fail "$archive: the member is not named as \"$said\""; }
    left=$(find "$scratch/out" -mindepth 1)
    [ -z "$left" ] || fail "$archive: refused, yet unpacked $left"
  else
    [ "$(cat "$scratch/out/filepeek/README.md")" = hello ] || fail "$archive: not unpacked"
    [ "$(stat -c %a "$scratch/out/filepeek/README.md")" = 644 ] || fail "$archive: the member's mode not kept"
  fi
  left=$(find "$canary" -mindepth 1)
  [ -z "$left" ] || fail "$archive: written outside the folder: $left"
done <<'CASES'
plain.tar.gz|0|
absolute.tar.gz|1|is an absolute name
dotdot.tar.gz|1|climbs out with '\.\.'
symlink.tar.gz|1|is a link or device
hardlink.tar.gz|1|is a link or device
device.tar.gz|1|is a link or device
absolute.zip|1|is an absolute name
symlink.zip|1|is a link or device
CASES
echo "release-guard unpack: hostile members refused by name, nothing written; a plain archive unpacked with its modes"
