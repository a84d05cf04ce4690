#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A screen dump or screen history that cannot be written ends the run with
# exit 2, naming the file, whether the run ended from its menus (0) or ran
# out of keys (3): a dump that is not there is no run that went well.
# usage: dumps.sh WRENCH
set -uo pipefail
wrench=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$wrench" init "$work/shop" --demo >/dev/null || { echo "wrench init failed" >&2; exit 1; }
printf 'xx{FK0}5' >"$work/ends.keys"
printf 'xx{FK0}' >"$work/runs-out.keys"

failures=0
# option, where it goes, keys
while read -r option path keys; do
  status=0
  "$wrench" "$work/shop" --headless --keys "$work/$keys.keys" "$option" "$path" \
    >/dev/null 2>"$work/stderr" || status=$?
  if [ "$status" != 2 ] || ! grep -qF "wrench: cannot write $path" "$work/stderr"; then
    echo "FAIL: $option $path with the keys that $keys: exit $status, said: $(cat "$work/stderr")" >&2
    failures=$((failures + 1))
  fi
done <<TABLE
--screen-out /dev/full ends
--cells-out /dev/full ends
--screen-out /dev/full runs-out
--cells-out /dev/full runs-out
--screen-out $work/no-such-folder/screen ends
--screens-out /dev/full ends
--frames-out /dev/full runs-out
--screens-out $work/no-such-folder/screens ends
TABLE
[ "$failures" = 0 ] || exit 1
echo "every dump that could not be written ended the run with exit 2"
