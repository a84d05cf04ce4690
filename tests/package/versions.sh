#!/usr/bin/env bash
# versions.sh VERSION PROGRAM...: each program's --version prints its name
# and the project's VERSION on one line, with status 0 and nothing on
# standard error, and its --help names --version.
set -u
version=$1
shift
failed=0
for program in "$@"; do
  name=$(basename "$program")
  said=$("$program" --version 2>stderr)
  status=$?
  if [ "$status" != 0 ] || [ "$said" != "$name $version" ] || [ -s stderr ]; then
    echo "FAILED: $name --version ended with $status, printed '$said', said '$(cat stderr)'"
    failed=1
  fi
  "$program" --help | grep -q -e '--version' ||
    { echo "FAILED: $name --help does not name --version"; failed=1; }
done
exit $failed
