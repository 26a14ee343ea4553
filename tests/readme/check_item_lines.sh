#!/bin/sh
# Every command README shows in its tables (the common questions on
# C:\DATA\CUST.DAT, the items on samples/customers.dat), run by the built
# filepeek on the bundled sample, prints the line README says it prints.
# Usage: check_item_lines.sh README PROGRAM SAMPLE
readme=$1
program=$2
sample=$3
[ -x "$program" ] || { echo "FAILED: no program at $program" >&2; exit 1; }
[ -f "$sample" ] || { echo "FAILED: no sample at $sample" >&2; exit 1; }

# | ... | `filepeek FILE /OPTION` | `Line` ... |  ->  OPTION<tab>Line
# shellcheck disable=SC2016 # the backquotes are README's, not the shell's
rows=$(sed -nE 's/^\|.*\| `filepeek (samples\/customers\.dat|C:\\DATA\\CUST\.DAT) (\/[A-Z0-9]+)` \| `([^`]*)`.*$/\2\t\3/p' "$readme")
count=$(printf '%s\n' "$rows" | grep -c .)
[ "$count" -ge 40 ] || { echo "FAILED: found $count commands in README's tables, not the 34 items and the common questions" >&2; exit 1; }

failures=0
tab=$(printf '\t')
while IFS="$tab" read -r option line; do
  printed=$(FILEPEEK_OWNER='' "$program" "$sample" "$option" 2>&1)
  if printf '%s\n' "$printed" | grep -qxF -- "$line"; then
    continue
  fi
  echo "filepeek $option printed: $printed"
  echo "  README says: $line"
  failures=$((failures + 1))
done <<ROWS
$rows
ROWS
[ "$failures" = 0 ] || { echo "FAILED: $failures of README's $count table commands print another line" >&2; exit 1; }
echo "README's $count table commands print the lines README shows"
