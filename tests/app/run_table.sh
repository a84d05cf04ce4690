#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# run_table.sh WRENCH TABLE OUT-DIR: one headless run per row of TABLE, each
# on a fresh demo installation. A row is: KEYS | EXIT STATUS | TEXT the final
# screen must hold; "#" starts a comment line.
set -u
wrench=$1 table=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
failed=0 row=0
while IFS='|' read -r keys status text || [ -n "$keys" ]; do
  [[ -z "${keys// }" || $keys == \#* ]] && continue
  row=$((row + 1))
  keys=$(echo "$keys" | sed 's/^ *//; s/ *$//') status=${status// /}
  text=$(echo "$text" | sed 's/^ *//; s/ *$//')
  shop="$out/$row"
  "$wrench" init "$shop" --demo >/dev/null || { echo "row $row: wrench init failed"; failed=1; continue; }
  printf '%s' "$keys" >"$shop.keys"
  "$wrench" "$shop" --headless --keys "$shop.keys" --screen-out "$shop.screen" 2>"$shop.stderr"
  got=$?
  if [ "$got" != "$status" ]; then
    echo "row $row ($keys): exit status $got, expected $status"; cat "$shop.stderr"; failed=1
  fi
  if ! grep -qF -- "$text" "$shop.screen"; then
    echo "row $row ($keys): the screen lacks \"$text\""; cat "$shop.screen"; failed=1
  fi
done <"$table"
exit $failed
