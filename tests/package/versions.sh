#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# versions.sh CHANGELOG PROGRAM...: each program's --version prints its name
# and the version of the changelog's latest entry on one line, with status
# 0 and nothing on standard error, and its --help names --version. The
# programs are built with the version in project(); the changelog is kept
# by hand and goes into the package, so a release that bumps one and not
# the other fails here.
set -u
changelog=$1
shift
version=$(sed -n '1s/^wrench (\([^)]*\)) .*/\1/p' "$changelog")
if [ -z "$version" ]; then
  echo "FAILED: the first line of $changelog is not \"wrench (VERSION) ...\""
  exit 1
fi
failed=0
for program in "$@"; do
  name=$(basename "$program")
  said=$("$program" --version 2>stderr)
  status=$?
  if [ "$status" != 0 ] || [ "$said" != "$name $version" ] || [ -s stderr ]; then
    echo "FAILED: $name --version ended with $status, printed '$said', said '$(cat stderr)';" \
      "the changelog's latest entry is $version"
    failed=1
  fi
  "$program" --help | grep -q -e '--version' ||
    { echo "FAILED: $name --help does not name --version"; failed=1; }
done
exit $failed
