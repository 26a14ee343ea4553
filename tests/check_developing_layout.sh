#!/bin/sh
# doc/DEVELOPING.md's Layout names every folder of the source and every file
# at its top, so that a folder added without a line there fails here. A
# folder two deep may be named in its parent's row by its own name
# (`test/` in standin/'s row); deeper folders are their parent's matter.
# Usage: check_developing_layout.sh SOURCE_DIR
. "$(dirname "$0")/packaging/common.sh"
source=$1
cd "$source" || fail "no source folder at $source"
layout=$(awk '/^## Layout$/ { on = 1; next } on && /^## / { exit } on { print }' doc/DEVELOPING.md)
[ -n "$layout" ] || fail "doc/DEVELOPING.md has no Layout section"

files=$(source_files)

missing=0
for folder in $(printf '%s\n' "$files" | grep / | awk -F/ '{ print $1; if (NF > 2) print $1 "/" $2 }' | sort -u); do
  if printf '%s\n' "$layout" | grep -qF "\`$folder/"; then
    continue
  fi
  parent=${folder%/*}
  if [ "$parent" != "$folder" ] &&
      printf '%s\n' "$layout" | grep -F "| \`$parent/\` |" | grep -qF "\`${folder##*/}/"; then
    continue
  fi
  echo "the folder $folder/ has no line in DEVELOPING.md's Layout"
  missing=$((missing + 1))
done
for file in $(printf '%s\n' "$files" | grep -v /); do
  printf '%s\n' "$layout" | grep -qF "\`$file\`" && continue
  echo "the file $file has no line in DEVELOPING.md's Layout"
  missing=$((missing + 1))
done
if [ "$missing" != 0 ]; then
  echo "FAILED: $missing folders or files above are not in DEVELOPING.md's Layout" >&2
  exit 1
fi
echo "DEVELOPING.md's Layout names every folder and every top-level file"
