# Helpers for the package checks: sourced by them, never run alone.

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# start_timestamp_server SCRIPT KEYS FOLDER ANSWERS SECONDS: the tests'
# time-stamp server (SCRIPT, tests/signing/timestamp_server.py) on
# 127.0.0.1 in the background, for at most SECONDS, with the throwaway keys
# KEYS, answering ANSWERS requests ("all": every one), writing its port and
# requests in FOLDER. Returns once it listens: its process in $server, its
# port in $port.
start_timestamp_server() {
  timeout "$5" python3 "$1" "$2" "$3" "$4" &
  server=$!
  waited=0
  until [ -s "$3/port" ]; do
    kill -0 "$server" 2>/dev/null || fail "the time-stamp server did not start"
    [ "$waited" -lt 100 ] || fail "the time-stamp server did not listen within 10 seconds"
    sleep 0.1
    waited=$((waited + 1))
  done
  port=$(cat "$3/port")
}

# source_files: the files of the source folder, the current one, a path a
# line: git's, where it is a work tree's top; else every file but build
# folders (those holding a CMakeCache.txt) and .git.
source_files() {
  if git rev-parse --show-toplevel >/dev/null 2>&1 &&
      [ "$(git rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
    git ls-files
  else
    find . -name .git -prune -o -type d -exec test -e '{}/CMakeCache.txt' ';' -prune -o -type f -print |
      sed 's|^\./||'
  fi
}

# publish PACKAGES FOLDER: the package folder's files as a publisher uploads
# them, without CPack's working folder, copied into FOLDER.
publish() {
  mkdir -p "$2" && find "$1" -mindepth 1 -maxdepth 1 -type f -exec cp {} "$2" \; ||
    fail "cannot copy the packages of $1 to $2"
}

# expect_said_in_order LOG PATTERNS WHAT: each line of the file PATTERNS, an
# ERE, matches a line of LOG, each after the one the line before matched;
# else LOG is shown and WHAT fails, naming the first line not found.
expect_said_in_order() {
  at=0
  while IFS= read -r line; do
    found=$(tail -n +$((at + 1)) "$1" | grep -nE -- "$line" | head -n 1 | cut -d: -f1)
    [ -n "$found" ] || { cat "$1"; fail "$3 did not say \"$line\" (after line $at)"; }
    at=$((at + found))
  done <"$2"
}

# skip_without TOOL CI-MUST SKIPPED HOW: TOOL, which the check needs, is not
# installed. The check is skipped (77, as CTest reads it), saying what goes
# unchecked (SKIPPED) and how to get the tool (HOW); with the environment
# variable CI set it fails instead, since CI installs the tool and must run
# the check (CI-MUST says what it must do).
skip_without() {
  if [ -n "${CI:-}" ]; then
    fail "$1 not found, and CI is set: CI must $2. To install it: $4"
  fi
  echo "$1 not found: $3. To get it: $4"
  exit 77
}

# no_windows_build: the Windows leg is off or cannot build here, so there is
# no i686 build to package; the check is skipped (77).
no_windows_build() {
  echo "The Windows leg is off or its MinGW-w64 cross compilers are missing:" \
    "no i686 build to package (doc/DEVELOPING.md, The Windows leg)."
  exit 77
}

# expect_checksums FOLDER: FOLDER/SHA256SUMS (cmake/Checksums.cmake) names
# every package in FOLDER, and nothing else, once each and sorted by name,
# in the form `sha256sum -c` reads, and each checksum is its package's.
expect_checksums() {
  sums=$1/SHA256SUMS
  [ -f "$sums" ] || fail "no SHA256SUMS beside the packages in $1"
  if grep -vnE '^[0-9a-f]{64}  [^ /]+$' "$sums"; then
    fail "$sums holds lines (above) that are not \"<SHA-256>  <file name>\""
  fi
  listed=$(sed 's/^[0-9a-f]*  //' "$sums")
  made=$(cd "$1" && ls -1 | grep -E '\.(deb|rpm|tar\.gz|zip|msi|buildinfo)$' | LC_ALL=C sort)
  if [ "$listed" != "$made" ]; then
    echo "SHA256SUMS names:"
    echo "$listed" | sed 's/^/  /'
    echo "the packages made:"
    echo "$made" | sed 's/^/  /'
    fail "$sums does not name exactly the packages made, in order"
  fi
  (cd "$1" && sha256sum --strict -c SHA256SUMS) || fail "sha256sum -c $sums failed"
}

# expect_sorted_members CMAKE ARCHIVE: the archive (a .tar.gz or a .zip)
# lists its members sorted by name, byte by byte, as the .deb and the .rpm
# do (cmake/ArchiveOrder.cmake), never in the order in which a file system
# handed out a folder's entries; and no member twice.
expect_sorted_members() {
  members=$("$1" -E tar tf "$2") || fail "cannot list $2"
  [ -n "$members" ] || fail "$2 lists no member"
  sorted=$(printf '%s\n' "$members" | LC_ALL=C sort -u)
  if [ "$members" != "$sorted" ]; then
    echo "members as listed:"
    printf '%s\n' "$members" | sed 's/^/  /'
    echo "sorted by name:"
    printf '%s\n' "$sorted" | sed 's/^/  /'
    fail "$2 does not list its members sorted by name, once each"
  fi
}

# Every file and link under a folder, relative to it, sorted.
list_files() {
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}

# expect_files FOLDER FILE...: the folder holds these files and no other.
expect_files() {
  folder=$1
  shift
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  actual=$(list_files "$folder")
  if [ "$actual" != "$expected" ]; then
    echo "expected:"
    echo "$expected" | sed 's/^/  /'
    echo "found:"
    echo "$actual" | sed 's/^/  /'
    fail "$folder does not hold exactly the expected files"
  fi
}

# Every file and link under a folder, sorted, each after its mode as ls -l
# shows it ("-rwxr-xr-x bin/filepeek").
list_modes() {
  list_files "$1" | while IFS= read -r file; do
    printf '%s %s\n' "$(cd "$1" && ls -ld "./$file" | cut -c1-10)" "$file"
  done
}

# expect_same_tree UNPACKED INSTALLED SCRATCH: the unpacked package holds
# exactly the installed files, each with the same mode and the same bytes.
expect_same_tree() {
  list_modes "$2" >"$3/installed-files"
  list_modes "$1" >"$3/packaged-files"
  diff -u "$3/installed-files" "$3/packaged-files" ||
    fail "$1 does not hold the files of the install tree $2, with their modes (diff above)"
  diff -r "$2" "$1" || fail "$1 differs from the install tree $2 (diff above)"
}

# The stand-in engine must never ship: it would take the place of the
# engine's own interface library.
expect_no_standin() {
  found=$(find "$1" -iname '*w3btrv7*')
  [ -z "$found" ] || fail "the stand-in engine is in $1: $found"
}

# expect_no_run_path READELF PROGRAM
expect_no_run_path() {
  [ -n "$1" ] || fail "readelf not found (Debian: binutils): the run path cannot be checked"
  dynamic=$("$1" -d "$2") || fail "readelf -d $2 failed"
  echo "$dynamic" | grep -q '(NEEDED)' || fail "readelf -d $2 shows no NEEDED entry: $dynamic"
  if echo "$dynamic" | grep -E '\((RPATH|RUNPATH)\)'; then
    fail "$2 keeps a run path: it must find the engine by the loader's search alone"
  fi
}

# expect_stripped READELF PROGRAM: no symbol table, no debugging sections and
# no .comment, as Debian's packages are stripped.
expect_stripped() {
  [ -n "$1" ] || fail "readelf not found (Debian: binutils): stripping cannot be checked"
  sections=$("$1" -S -W "$2") || fail "readelf -S $2 failed"
  echo "$sections" | grep -q '\.text' || fail "readelf -S $2 shows no .text section: $sections"
  if echo "$sections" | grep -E ' \.(symtab|debug_[a-z_]*|comment) '; then
    fail "$2 is not stripped"
  fi
}

# expect_same FILE REFERENCE WHAT
expect_same() {
  [ -f "$1" ] || fail "$1 is missing ($3)"
  cmp -s "$1" "$2" || fail "$1 differs from $2 ($3)"
}

# expect_run SCRATCH STATUS EXPECTED-OUT EXPECTED-ERR-PATTERN: the last run's
# status, its standard output exactly and its standard error by a grep -x
# pattern over the whole text joined into one line with "|".
expect_run() {
  what=$1
  [ "$status" = "$2" ] || {
    echo "standard output:"; cat "$scratch/out"
    echo "standard error:"; cat "$scratch/err"
    fail "$what: exit status $status, expected $2"
  }
  printf "$3" >"$scratch/expected-out"
  cmp -s "$scratch/out" "$scratch/expected-out" || {
    echo "standard output:"; cat "$scratch/out"
    echo "expected:"; cat "$scratch/expected-out"
    fail "$what: unexpected standard output"
  }
  joined=$(tr '\n' '|' <"$scratch/err")
  printf '%s\n' "$joined" | grep -qx -- "$4" || {
    echo "standard error: $joined"
    echo "expected (pattern): $4"
    fail "$what: unexpected standard error"
  }
}

# expect_runs_from_package PROGRAM SCRATCH STANDIN-FOLDER SAMPLE
# The unpacked program, run in a folder that holds the sample and a copy of
# the stand-in: it never loads an engine from the current folder, so without
# one on LD_LIBRARY_PATH it says so and exits -20; with the stand-in's folder
# there it reports the sample's number of segments.
expect_runs_from_package() {
  program=$1
  scratch=$2
  work=$scratch/run
  rm -rf "$work"
  mkdir -p "$work"
  cp "$4" "$work/customers.dat" || fail "cannot copy the sample $4"
  cp "$3/libw3btrv7.so" "$work/" || fail "no stand-in engine in $3: build first"

  status=0
  (cd "$work" && exec env -u LD_LIBRARY_PATH "$program" customers.dat /NS) \
    >"$scratch/out" 2>"$scratch/err" || status=$?
  expect_run "$program without an engine" 236 "" \
    'filepeek: cannot load the Btrieve interface library libw3btrv7\.so: [^|]*|Unable to Open File customers\.dat - 20!|'

  status=0
  (cd "$work" && LD_LIBRARY_PATH=$3 exec "$program" customers.dat /NS) \
    >"$scratch/out" 2>"$scratch/err" || status=$?
  expect_run "$program with the stand-in on LD_LIBRARY_PATH" 7 \
    '\nBtrieve Information for customers.dat\n\nNumber of Segments: 7\n\n' ''
}

# expect_package UNPACKED-PREFIX INSTALL-PREFIX SCRATCH STANDIN-FOLDER SAMPLE
# A package unpacked, its files under the prefix it installs to: exactly the
# install tree, no stand-in, and its program runs from there. The install
# tree's own checks (no run path, stripped) hold for it byte for byte.
expect_package() {
  expect_same_tree "$1" "$2" "$3"
  expect_no_standin "$1"
  expect_runs_from_package "$1/bin/filepeek" "$3" "$4" "$5"
}

# deb_file FOLDER VERSION: the name CPack gives the .deb in FOLDER.
deb_file() {
  arch=$(dpkg --print-architecture) || fail "dpkg --print-architecture failed"
  echo "$1/filepeek_$2_$arch.deb"
}

# rpm_arch: the architecture rpmbuild builds for, as the .rpm's name and its
# ARCH field carry it.
rpm_arch() {
  rpm --eval '%{_target_cpu}' || fail "rpm --eval %{_target_cpu} failed"
}

# rpm_file FOLDER VERSION: the name CPack gives the .rpm (release 1) in FOLDER.
rpm_file() {
  arch=$(rpm_arch) || exit 1
  echo "$1/filepeek-$2-1.$arch.rpm"
}
