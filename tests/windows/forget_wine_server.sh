#!/bin/sh
# Removes what Wine's server kept for a prefix in the temporary folder, once
# the server has ended, so that a test run leaves nothing of its own there.
# Debian's Wine keeps it in a folder of its own,
# ${TMPDIR:-/tmp}/wine-XXXXXX/server-DEV-INODE (the prefix folder's device
# and inode, in hexadecimal), and leaves both behind when the server ends.
# Other prefixes' folders, a live server's among them, are not touched.
#   sh forget_wine_server.sh PREFIX
# Run it before the prefix itself is removed: its inode names the folder.
set -u
prefix=$1
[ -d "$prefix" ] || exit 0
name=$(stat -c '%D %i' "$prefix" | { read -r device inode; printf 'server-%s-%x' "$device" "$inode"; })
for folder in "${TMPDIR:-/tmp}"/wine-*/"$name"; do
  [ -d "$folder" ] || continue
  rm -rf "$folder"
  rmdir "${folder%/*}" 2>/dev/null || true  # its wine-XXXXXX, once empty
done
exit 0
