#!/bin/sh
# README's shell examples, taken from README itself (the blocks after
# <!-- readme-test: sh-keys --> and <!-- readme-test: sh-flag -->), run by
# sh against the built filepeek and the stand-in engine, once for each path
# a script must tell apart: each must take the right branch. A count of 1
# and a Yes are status 1, a usage error's too; 260 keys show as status 4;
# the engine's failures print no item line.
# Usage: check_shell_examples.sh README PROGRAM FIXTURES SCRATCH
# PROGRAM is the built filepeek, FIXTURES tests/readme, SCRATCH a folder of
# this test's own, emptied first.
set -u
readme=$1
program=$2
fixtures=$3
scratch=$4

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# block NAME: the fenced block after <!-- readme-test: NAME -->.
block() {
  awk -v marker="<!-- readme-test: $1 -->" '
    $0 == marker { found = 1; next }
    found == 1 && /^```sh$/ { found = 2; next }
    found == 1 { exit }
    found == 2 && /^```$/ { exit }
    found == 2 { print }' "$readme"
}

[ -x "$program" ] || fail "no program at $program"
rm -rf "$scratch"
mkdir -p "$scratch/data" "$scratch/home" "$scratch/work" || fail "cannot make $scratch"
scratch=$(cd "$scratch" && pwd -P)
program=$(cd "$(dirname "$program")" && pwd -P)/$(basename "$program")

block sh-keys >"$scratch/keys.sh"
block sh-flag >"$scratch/flag-block.sh"
[ "$(grep -c . "$scratch/keys.sh")" -ge 5 ] || fail "$readme holds no sh block after <!-- readme-test: sh-keys -->"
[ "$(grep -c . "$scratch/flag-block.sh")" -ge 3 ] || fail "$readme holds no sh block after <!-- readme-test: sh-flag -->"
grep -q '^file=/srv/data/cust.dat$' "$scratch/keys.sh" ||
  fail "README's sh-keys block no longer sets file=/srv/data/cust.dat, which this test swaps"
data=$scratch/data/cust.dat
sed -i "s|^file=/srv/data/cust.dat\$|file=$data|" "$scratch/keys.sh"
# The flag block is a fragment that reads $file.
{ printf 'file=%s\n' "$data"; cat "$scratch/flag-block.sh"; } >"$scratch/flag.sh"

# What the example calls on its rebuild branch: it says it ran, and for what.
cat >"$scratch/work/rebuild.sh" <<'EOF'
#!/bin/sh
echo "rebuild.sh ran for $1"
EOF
chmod +x "$scratch/work/rebuild.sh"

failures=0
# run SCRIPT CASE FIXTURE OWNER STATUS OUTPUT ERRORS: SCRIPT run by sh in
# the work folder with FIXTURE as the data file (none: no file), OWNER in
# ~/.cust-owner, filepeek found by name; it must end with STATUS, print
# OUTPUT, and print on standard error each line of ERRORS (none: nothing).
run() {
  rm -f "$data"
  [ "$3" = none ] || cp "$fixtures/$3" "$data" || fail "cannot copy $fixtures/$3"
  (umask 077 && printf '%s' "$4" >"$scratch/home/.cust-owner")
  status=0
  (cd "$scratch/work" &&
    HOME=$scratch/home PATH=$(dirname "$program"):$PATH \
      sh "$scratch/$1" >"$scratch/out" 2>"$scratch/err") || status=$?
  wrong=
  [ "$status" = "$5" ] || wrong="$wrong ended with $status, not $5;"
  [ "$(cat "$scratch/out")" = "$6" ] || wrong="$wrong printed \"$(cat "$scratch/out")\", not \"$6\";"
  if [ "$7" = none ]; then
    [ ! -s "$scratch/err" ] || wrong="$wrong standard error not empty: $(cat "$scratch/err");"
  else
    printf '%s\n' "$7" >"$scratch/expected-errors"
    while IFS= read -r expected; do
      grep -qxF -- "$expected" "$scratch/err" ||
        wrong="$wrong standard error lacks the line \"$expected\": $(cat "$scratch/err");"
    done <"$scratch/expected-errors"
  fi
  if [ -n "$wrong" ]; then
    echo "$1 $2: WRONG BRANCH:$wrong"
    failures=$((failures + 1))
  else
    echo "$1 $2: ${6:-(nothing on standard output)} $(tr '\n' ' ' <"$scratch/err")"
  fi
}

present="All 5 keys present."
rebuild="Keys missing: rebuilding.
rebuild.sh ran for $data"
failed="filepeek could not read $data: see its message above."
run keys.sh value-5 keys-5.dat Secret 0 "$present" none
run keys.sh value-4 keys-4.dat Secret 0 "$rebuild" none
run keys.sh value-1 keys-1.dat Secret 0 "$rebuild" none
run keys.sh value-260 keys-260.dat Secret 0 "$present" none
run keys.sh missing-file none Secret 1 "" "Unable to Open File $data - 12!
$failed"
run keys.sh wrong-owner keys-5.dat Wrong 1 "" "Unable to Open File $data - 51!
$failed"

# The fragment gives no owner name of its own: the environment does.
export FILEPEEK_OWNER=Secret
run flag.sh yes keys-5.dat Secret 0 "compressed" none
run flag.sh no keys-4.dat Secret 0 "not compressed" none
run flag.sh missing-file none Secret 0 "" "Unable to Open File $data - 12!
filepeek could not read $data"
FILEPEEK_OWNER=Wrong
run flag.sh wrong-owner keys-5.dat Secret 0 "" "Unable to Open File $data - 51!
filepeek could not read $data"

[ "$failures" = 0 ] || fail "README's shell examples took the wrong branch in $failures of the cases above"
echo "README's shell examples take the right branch on every path"
