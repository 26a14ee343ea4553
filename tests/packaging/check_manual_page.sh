#!/bin/sh
# The configured manual page renders without a single warning (groff with
# every warning on; mandoc's lint too where mandoc is installed), carries the
# version in its footer, and documents every option that `filepeek --help`
# lists, with the line README gives for it.
# Usage: check_manual_page.sh PAGE VERSION PROGRAM README GROFF [MANDOC]
set -u
. "$(dirname "$0")/common.sh"
page=$1
version=$2
program=$3
readme=$4
groff=$5
mandoc=${6:-}

[ -f "$page" ] || fail "no manual page $page"
[ -n "$groff" ] || fail "groff not found: apt-get install groff-base"
out=$("$groff" -man -ww -z "$page" 2>&1) || fail "groff -man -ww -z $page failed: $out"
[ -z "$out" ] || fail "groff -man -ww -z $page warns: $out"
if [ -n "$mandoc" ]; then
  out=$("$mandoc" -T lint "$page" 2>&1) || fail "mandoc -T lint $page: $out"
  [ -z "$out" ] || fail "mandoc -T lint $page: $out"
else
  echo "mandoc not found: its lint is skipped (groff checked the page)"
fi

grep '^\.TH ' "$page" | grep -qF "\"filepeek $version\"" ||
  fail "the footer does not carry the version $version: $(grep '^\.TH ' "$page")"
if grep -n '@[A-Z_][A-Z_]*@' "$page"; then fail "$page holds an unconfigured @VARIABLE@"; fi

# The page's text without its minus escapes, as the lines are printed.
text=$(sed 's/\\-/-/g' "$page")
usage=$("$program" --help) || fail "$program --help failed"
options=$(echo "$usage" | grep -o '^ */[A-Z0-9][A-Z0-9]' | tr -d ' ' | LC_ALL=C sort -u)
count=$(echo "$options" | wc -l)
[ "$count" -eq 34 ] || fail "expected the 34 item options in $program --help, found $count: $options"
for option in $options /DE; do
  echo "$text" | grep -Eq "^\.BI? $option( |$)" || fail "the option $option is not documented"
done
for option in '/O=' '--help' '--version' '/?'; do
  echo "$text" | grep -Fq ".B $option" || echo "$text" | grep -Fq ".BI $option" ||
    fail "the option $option is not documented"
done

# README's tables: | `/OPTION` | ... | `Line printed` |. Each line is in the page.
rows=$(grep -E '^\| `/[A-Z0-9]{2}#?` \|' "$readme")
[ "$(echo "$rows" | wc -l)" -eq 34 ] || fail "expected README's 34 item rows, found: $rows"
echo "$rows" | sed -E 's/.*\| `([^`]*)` \|$/\1/' | while IFS= read -r line; do
  echo "$text" | grep -Fxq ".B $line" || fail "README's line \"$line\" is not in the page"
done || exit 1
echo "$page: renders cleanly, version $version, every option documented"
