#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# run_case.sh WRENCH CASE-PREFIX OUT-DIR: makes a demo installation, runs
# CASE.setup in it (when present), runs wrench headless there with CASE.keys
# and checks the exit status (CASE.exit, default 0) and every line of
# CASE.expect:
#   screen TEXT      the final screen holds TEXT
#   noscreen TEXT    it does not
#   file NAME TEXT   the installation's file NAME holds TEXT
#   print TEXT       a print job (print/*.prn) holds TEXT
set -u
wrench=$1 case=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
shop="$out/shop"
"$wrench" init "$shop" --demo >/dev/null || { echo "wrench init failed"; exit 1; }
if [ -f "$case.setup" ]; then (cd "$shop" && bash "$case.setup") || { echo "setup failed"; exit 1; }; fi

"$wrench" "$shop" --headless --keys "$case.keys" --screen-out "$out/screen" \
  --cells-out "$out/cells" 2>"$out/stderr"
status=$?
expected=0
[ -f "$case.exit" ] && expected=$(cat "$case.exit")

failed=0
if [ "$status" != "$expected" ]; then
  echo "exit status $status, expected $expected"; cat "$out/stderr"; failed=1
fi
[ -f "$case.expect" ] || exit $failed
while IFS= read -r line || [ -n "$line" ]; do
  [ -z "$line" ] && continue
  case "$line" in
    \#*) continue ;;
    "screen "*) grep -qF -- "${line#screen }" "$out/screen" || { echo "screen lacks: ${line#screen }"; failed=1; } ;;
    "noscreen "*) ! grep -qF -- "${line#noscreen }" "$out/screen" || { echo "screen holds: ${line#noscreen }"; failed=1; } ;;
    "file "*) rest=${line#file }; name=${rest%% *}; text=${rest#* }
      grep -qF -- "$text" "$shop/$name" || { echo "$name lacks: $text"; failed=1; } ;;
    "print "*) cat "$shop"/print/*.prn 2>/dev/null | grep -qF -- "${line#print }" || { echo "no print job holds: ${line#print }"; failed=1; } ;;
    *) echo "unknown check: $line"; failed=1 ;;
  esac
done < "$case.expect"
if [ $failed != 0 ]; then echo "--- screen"; cat "$out/screen"; fi
exit $failed
