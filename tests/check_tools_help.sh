#!/bin/sh
# Every tool DEVELOPING.md names answers --help with its usage, on standard
# output, and exit status 0, so that the guide can point to it.
# Usage: check_tools_help.sh SOURCE_DIR
source=$1
failures=0
for tool in tools/install-deps tools/check-reproducible tools/check-release \
    tools/check-signed-release tools/mutate bench/run; do
  status=0
  output=$("$source/$tool" --help 2>/dev/null) || status=$?
  lines=$(printf '%s\n' "$output" | grep -c .)
  if [ "$status" != 0 ] || [ "$lines" -lt 3 ]; then
    echo "$tool --help: exit status $status, $lines lines on standard output"
    failures=$((failures + 1))
  else
    echo "$tool --help: $lines lines"
  fi
  grep -qF "\`$tool" "$source/doc/DEVELOPING.md" || {
    echo "$tool is not named in doc/DEVELOPING.md"
    failures=$((failures + 1))
  }
done
if [ "$failures" != 0 ]; then
  echo "FAILED: $failures of the checks above" >&2
  exit 1
fi
