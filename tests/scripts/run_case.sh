#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# run_case.sh FORMRUN CASE-PREFIX OUT-DIR [FORMS-DIR...]: runs one formrun
# script case in a fresh folder holding the forms of the FORMS-DIRs, and
# compares what it produced with what the case expects.
set -u
formrun=$1 case=$2 out=$3
shift 3
rm -rf "$out" && mkdir -p "$out/dir"
for forms in "$@"; do
  cp "$forms"/*.AID "$out/dir/" 2>/dev/null
  cp "$forms"/*.LBR "$out/dir/" 2>/dev/null
done
[ -d "$case.dir" ] && cp -r "$case.dir/." "$out/dir/"
keys="$case.keys"
[ -f "$keys" ] || { keys="$out/empty.keys"; : > "$keys"; }

"$formrun" "$case.run" --dir "$out/dir" --log "$out/log" --headless --keys "$keys" \
  --screen-out "$out/screen" --cells-out "$out/cells"
status=$?
expected_status=0
[ -f "$case.exit" ] && expected_status=$(cat "$case.exit")

failed=0
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; failed=1
fi
if ! diff -u "$case.log" "$out/log"; then failed=1; fi
if [ -f "$case.screen" ] && ! diff -u "$case.screen" "$out/screen"; then failed=1; fi
exit $failed
