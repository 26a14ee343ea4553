#!/bin/sh
# Lets a Wine run of a signed program go ahead only where signing-ARCH made
# it: where that test was skipped (its tools missing; in CI it fails
# instead), or has not run, the run is skipped (77).
#   sh signed_gate.sh PROGRAMS-FOLDER COMMAND [ARGUMENT...]
set -u
programs=$1
shift
if [ ! -f "$programs/filepeek.exe" ]; then
  echo "no signed program in $programs: the signing test that makes it was skipped or failed"
  exit 77
fi
exec "$@"
