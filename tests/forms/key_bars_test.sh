#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# key_bars_test.sh FORMC FORMS-DIR TABLE: each screen's key bar, as
# "formc show" draws it from FORMS-DIR/NAME.AID, is the one in TABLE, names
# only keys that screen's input takes, and calls Esc by what it does.
set -u
formc=$1 forms=$2 table=$3
failed=0
fail() { echo "$1: $2"; failed=1; }
trim() { local s=$1; s=${s#"${s%%[! ]*}"}; s=${s%"${s##*[! ]}"}; printf '%s' "$s"; }

# The key a word of a key bar names; empty for a word that names none.
key_of() {
  case $1 in
    F10) echo FK0 ;; F[1-9]) echo "FK${1#F}" ;; PgDn) echo PGD ;; PgUp) echo PGU ;; Esc) echo ESC ;;
    Tab) echo TAB ;; Enter) echo RET ;; Shift-Tab) echo BAT ;;
    ↑) echo UPA ;; ↓) echo DNA ;; ↑↓) echo "UPA DNA" ;;
    number) echo digits ;; any) echo any ;;
    F[0-9]*|Alt-*|Ctrl-*|Home|End|Ins|Del|Space) echo "$1" ;;
  esac
}

checked=0
while IFS='|' read -r name keys esc bar; do
  name=$(trim "$name")
  [[ -z $name || $name == \#* ]] && continue
  keys=" $(trim "$keys") " esc=$(trim "$esc") bar=$(trim "$bar")
  checked=$((checked + 1))
  # A bar the program writes into a field changes as the screen is used;
  # the runs of the program check it there.
  [[ $bar == "(written by the program)" ]] && continue
  shown=$("$formc" show "$forms/$name.AID") || { fail "$name" "show failed"; continue; }
  # The last row inside the frame, without its borders.
  row=$(printf '%s\n' "$shown" | grep '^║' | tail -n 1)
  row=${row#║} row=${row%║}
  row=$(trim "$row")
  [[ $row == "$bar" ]] || fail "$name" "key bar is \"$row\", expected \"$bar\""
  for word in $row; do
    for key in $(key_of "$word"); do
      [[ $keys == *" $key "* ]] || fail "$name" "the key bar names $word, which this screen does not take"
    done
  done
  case $esc in
    -) [[ " $row " == *" Esc "* ]] && fail "$name" "the key bar names Esc, which this screen does not take" ;;
    *) [[ " $row " == *" Esc $esc"* ]] || fail "$name" "the key bar does not say \"Esc $esc\"" ;;
  esac
done < "$table"

# Every form in the folder but the demonstration screens has its row.
for aid in "$forms"/*.AID; do
  name=$(basename "$aid" .AID)
  [[ $name == DEMO* ]] && continue
  grep -q "^$name " "$table" || fail "$name" "no row in $(basename "$table")"
done
[[ $checked -gt 0 ]] || fail table "no rows read"
exit $failed
