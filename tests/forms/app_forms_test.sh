#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# app_forms_test.sh FORMC FORMRUN LIBRARY OUT-DIR: the program's own screens.
#
# Every screen the program names must be a member of GRAPHICS.LBR, and each
# data form must define exactly the variables the program displays, takes
# back and writes to its record files: the same names, types and lengths
# (text is taken back padded to its length, so a length that differs breaks
# the record layout), and for every number the limits that both its field in
# memory and its field in the file can hold. A shown-only number carries the
# help text "*", which keeps it out of input; every other field has a help
# text of its own.
#
# Beside the table, for each form as "USE" draws it from the library: every
# field lies on rows 1 to 24 within its row, on blank cells, overlapping no
# other field, and every field that takes input is drawn in the one field
# colour; each menu offers its choices so that typing the number k picks
# choice k.
set -u
formc=$1 formrun=$2 library=$3 out=$4
rm -rf "$out" && mkdir -p "$out/dir"
cp "$library" "$out/dir/GRAPHICS.LBR"
: > "$out/empty.keys"

# One row per form. A variable is NAME:TYPE:LENGTH, then :MIN:MAX for a
# number that takes input, or :shown for one that is only shown.
rows=()
row() { rows+=("$*"); }
row VELMOBAN banner
row VELMAINW menu 5
row VELMAIN1 menu 4
row VELMAIN2 menu 4
row VELMAIN3 menu 4
row VELREP menu 3
row VELRPWO menu 4
row VELRPIN menu 3
row VEL10 CONAME:free:40 COADDR:free:40 COCITY:free:25 COSTATE:alpha:2 COZIP:listed:5 \
  COPHONE:free:20
row WOREAD WOREAD:real:5:0:99999
row VEL11 NAME:free:30 CLASS:listed:1 DATE:date:8 ADDR:free:30 PHONE:free:16 CITY:free:45 \
  MAKE:free:22 MODEL:free:12 TECH:free:8 DESC1:free:44 DESC{2..4}:free:63 ACT1:free:52 \
  ACT{2..3}:free:63 SOL1:free:53 SOL{2..4}:free:63 WONUM:real:5:shown
row VEL12 BILLNAME:free:26 BILLADDR:free:26 BILLCITY:free:38 SHIPNAME:free:26 SHIPADDR:free:30 \
  BILLPHONE:free:16 SHIPCITY:free:38 STATUS:listed:1 REQ1:free:42 REQ{2..4}:free:60 \
  INVACT1:free:49 INVACT{2..3}:free:60 REMEDY1:free:50 REMEDY{2..3}:free:60 REMEDY4:free:40 \
  PDDATE:date:8 ORDATE:date:8 COMPDATE:date:8 INVDATE:date:8 WORKORD:real:5:0:99999 \
  INVNUM:real:5:shown
row VEL12A QTY{1..7}:integer:5:-9999:32767 ITEM{1..7}:free:38 PART{1..7}:free:10 \
  UNITPR{1..7}D:real:6:-99999:999999 UNITPR{1..7}C:real:2:0:99 HOURS:real:6:-99999:999999 \
  RATED:real:4:-999:9999 RATEC:real:2:0:99 TAX:real:4:-999:9999 PAIDD:real:6:-99999:999999 \
  PAIDC:real:2:0:99 INVNUM2:real:5:shown
row INVREAD INVREAD:real:5:0:99999
row 40000 4BILLNAME:free:30 4PHONE:free:16 4BILLADDR:free:50 4BILLCITY:free:41 \
  4SHIPNAME:free:50 4SHIPADDR:free:50 4SHIPCITY:free:41 4SHIPVIA:free:17 4TERMS:free:23 \
  COMM1:free:22 COMM{2..5}:free:32 4ORDATE:date:8 4COMPDATE:date:8 4INVDATE:date:8 \
  4STATUS:listed:1 4PDDATE:date:8 4PONUM:free:17 4RECNUM:real:5:shown
row 40000A 4QTY{1..12}:integer:5:-9999:32767 4DESC{1..12}:free:33 4PART{1..12}:free:10 \
  4UPD{1..12}:integer:5:-9999:32767 4UPC{1..12}:integer:2:0:99 4HRS:integer:5:-9999:32767 \
  4LABD:integer:5:-9999:32767 4LABC:integer:2:0:99 4STAX:integer:5:-9999:32767 \
  4PAIDD:real:5:-9999:99999 4PAIDC:integer:2:0:99 4RECNUM2:real:5:shown
row 4READ 4READ:real:5:0:99999

failed=0
fail() { echo "$1: $2"; failed=1; }

# The fields of a form as formc dump decodes them, one line each:
# NAME TYPE LENGTH ROW COLUMN MIN MAX HELP (HELP is "*", "text" or "none";
# a limit that does not apply is "-").
fields_of() {
  "$formc" dump "$out/dir/GRAPHICS.LBR:$1.AID" | awk '
    function flush() { if (name != "") print name, type, len, row, col, lo, hi, help; name = "" }
    function quoted(s) { sub(/^[^"]*"/, "", s); sub(/".*$/, "", s); return s }
    function after(word,   i) { for (i = 1; i < NF; i++) if ($i == word) return $(i + 1); return "?" }
    $3 == "field" {
      flush(); name = quoted($0); gsub(/ +$/, "", name)
      type = after("type"); len = after("length"); lo = "-"; hi = "-"; help = "none"
      if ($0 ~ / array of /) { row = "array"; col = "array" } else { row = after("row"); col = after("column") }
    }
    $3 == "format" && type == "I" {
      for (i = 1; i + 5 <= NF; i++) {
        if ($i == "max" && $(i + 1) == "applies") { hi = $(i + 5); sub(/\)$/, "", hi) }
        if ($i == "min" && $(i + 1) == "applies") { lo = $(i + 5); sub(/\)$/, "", lo) }
      }
    }
    $3 == "maximum" && type == "R" { v = quoted($0); if (v != "") hi = v }
    $3 == "minimum" && type == "R" { v = quoted($0); if (v != "") lo = v }
    $3 == "help" && help == "none" { help = ($0 ~ /\("\*":/) ? "*" : "text" }
    END { flush() }'
}

# The table entry of one decoded field (NAME:TYPE:LENGTH[:MIN:MAX|:shown]),
# or a line beginning with "!" for what no entry can say.
entry_of() {
  awk '
    BEGIN { word["A"] = "alpha"; word["E"] = "free"; word["C"] = "listed"; word["D"] = "date"
            word["I"] = "integer"; word["R"] = "real" }
    {
      t = ($2 in word) ? word[$2] : $2
      e = $1 ":" t ":" $3
      if ($8 == "*") e = e ":shown"
      else if (t == "integer" || t == "real") e = e ":" ($6 == "-" ? "" : $6) ":" ($7 == "-" ? "" : $7)
      else if ($6 != "-" || $7 != "-") e = e ":limits?"
      print e
      if ($8 == "none") print "!" $1 " has no help text"
    }'
}

# The screen after "USE" of a form from the library, one cell per line:
# character and attribute, as numbers.
cells_of() {
  printf 'LIBRARY,GRAPHICS.LBR\nUSE,%s.AID\n' "$1" > "$out/$1.run"
  "$formrun" "$out/$1.run" --dir "$out/dir" --log "$out/$1.log" --headless \
    --keys "$out/empty.keys" --cells-out "$out/$1.cells" || return 1
  od -An -v -tu1 -w2 "$out/$1.cells"
}

# Where the fields of a form lie, checked against the screen "USE" drew.
check_geometry() {
  awk -v form="$1" '
    FNR == NR { cell[NR - 1] = $1; attr[NR - 1] = $2; next }
    {
      if ($4 == "array") { print form ": " $1 " is an array field"; next }
      if ($4 < 1 || $4 > 24) print form ": " $1 " is not on rows 1 to 24"
      if ($5 < 1 || $5 + $3 - 1 > 80) print form ": " $1 " runs past the end of its row"
      for (i = 0; i < $3; i++) {
        at = ($4 - 1) * 80 + $5 - 1 + i
        if (at in owner) { print form ": " $1 " overlaps " owner[at]; break }
        owner[at] = $1
        if (cell[at] != 32) { print form ": " $1 " covers a picture character"; break }
        if ($8 != "*") print "attribute", attr[at]
      }
    }' "$2" "$3"
}

for table_row in "${rows[@]}"; do
  read -r form kind count <<< "$table_row"
  dump=$("$formc" dump "$out/dir/GRAPHICS.LBR:$form.AID" 2>&1) || { fail "$form" "not in GRAPHICS.LBR: $dump"; continue; }
  case $kind in
    banner | menu)
      grep -q 'a type [12] form$' <<< "$dump" || fail "$form" "is not a picture-only form (type 1 or 2)"
      ;;&
    menu)
      {
        echo "LIBRARY,GRAPHICS.LBR"
        printf 'USE,%s.AID\nYMEN\n' "$form"
        for ((k = 1; k <= count; k++)); do printf 'USE,%s.AID\nMENU,1\n' "$form"; done
      } > "$out/$form.run"
      seq -s '' 1 "$count" | tr -d '\n' > "$out/$form.keys"
      "$formrun" "$out/$form.run" --dir "$out/dir" --log "$out/$form.log" --headless \
        --keys "$out/$form.keys" || fail "$form" "formrun failed"
      choices=$(grep '^0M' "$out/$form.log" | grep -o 'menu=[0-9]*' | sed 's/menu=//' | tr '\n' ' ')
      expected="$count $(seq -s ' ' 1 "$count") "
      [ "$choices" = "$expected" ] || fail "$form" "item count and the choices typed 1 to $count answer \"$choices\", expected \"$expected\""
      ;;
    banner) ;;
    *)
      read -r -a wanted <<< "${table_row#"$form"}"
      printf '%s\n' "${wanted[@]}" | sort > "$out/$form.expected"
      fields_of "$form" > "$out/$form.fields"
      entry_of < "$out/$form.fields" | sort > "$out/$form.actual"
      sed -n "s/^!/$form: /p" "$out/$form.actual" | grep . && failed=1
      grep -v '^!' "$out/$form.actual" > "$out/$form.entries"
      diff -u "$out/$form.expected" "$out/$form.entries" > "$out/$form.diff" ||
        { cat "$out/$form.diff"; fail "$form" "does not define the variables the program relies on"; }
      if cells_of "$form" > "$out/$form.screen"; then
        check_geometry "$form" "$out/$form.screen" "$out/$form.fields" > "$out/$form.geometry"
        grep -v '^attribute' "$out/$form.geometry" && failed=1
        grep '^attribute' "$out/$form.geometry" | sed 's/^/'"$form"' /' >> "$out/field-attributes"
      else
        fail "$form" "formrun failed"
      fi
      ;;
  esac
done

# One colour marks every field that takes input, on every form.
attributes=$(awk '{ print $3 }' "$out/field-attributes" 2>/dev/null | sort -u | tr '\n' ' ')
[ "$(wc -w <<< "$attributes")" -eq 1 ] ||
  fail "field colour" "fields that take input are drawn in attributes $attributes"

exit $failed
