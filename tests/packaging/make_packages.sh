#!/bin/sh
# Makes the packages of this build afresh, as `cmake --build build --target
# package` does, and checks the checksum list beside them; the package
# checks read the packages.
# Usage: make_packages.sh CPACK CPACK-CONFIG PACKAGE-FOLDER
set -u
. "$(dirname "$0")/common.sh"
cpack=$1
config=$2
folder=$3

rm -rf "$folder"
"$cpack" --config "$config" -B "$folder" || fail "cpack --config $config failed"
echo "made:"
ls -l "$folder"
expect_checksums "$folder"
