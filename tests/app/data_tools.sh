#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# data_tools.sh WRENCH OUT-DIR: "wrench check", "wrench find" and "wrench
# export" end to end on a demo installation, then on copies of it with
# bytes put where the program's own writes never put them.
set -u
wrench=$1 out=$2
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
failed=0
fail() { echo "FAILED: $*"; failed=1; }

"$wrench" init shop --demo > /dev/null || exit 1
mkdir notashop

# expect STATUS TOOL ARGS...: the run ends with STATUS; its output is in
# stdout and stderr.
expect() {
  local status=$1
  shift
  "$wrench" "$@" > stdout 2> stderr
  local got=$?
  [ "$got" = "$status" ] || fail "wrench $* ended with $got, not $status: $(cat stderr)"
}
# put FILE OFFSET TEXT: TEXT's bytes over FILE's at OFFSET, nothing else changed.
put() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
has() { grep -qxF -- "$1" stdout || fail "no line '$1' in: $(cat stdout)"; }

# ---- usage and installation errors, for each tool ----
for run in "check notashop" "find notashop x" "export notashop service"; do
  tool=${run%% *}
  expect 0 $tool --help
  grep -q "^usage: wrench $tool DIR" stdout || fail "wrench $tool --help shows no usage line"
  "$wrench" --help | grep -q "wrench $tool DIR" || fail "wrench --help does not name wrench $tool"
  expect 2 $tool
  expect 2 $run
  grep -qxF "wrench $tool: notashop is not an installation (wo.dat, inv.dat, 40000.dat missing)" stderr ||
    fail "wrench $tool notashop said: $(cat stderr)"
  expect 2 $tool shop --bogus
  grep -qF "unknown option --bogus (see wrench $tool --help)" stderr || fail "$tool --bogus said: $(cat stderr)"
done
expect 2 check missing
expect 2 find shop ""
expect 2 export shop invoices
expect 2 export shop service -o
expect 2 export shop service -o shop/inv.dat

# ---- wrench init has its help and its usage errors of its own ----
"$wrench" init --help >stdout 2>stderr || fail "wrench init --help failed"
head -n 1 stdout | grep -qx 'usage: wrench init DIR \[--demo\]' || fail "wrench init --help: $(head -n 1 stdout)"
[ -s stderr ] && fail "wrench init --help wrote to stderr: $(cat stderr)"
"$wrench" init newshop --bogus >stdout 2>stderr && fail "wrench init --bogus succeeded"
grep -qxF "wrench: unknown option --bogus (see wrench init --help)" stderr ||
  fail "wrench init --bogus said: $(cat stderr)"
[ -e newshop ] && fail "wrench init --bogus made newshop"

# ---- a clean installation checks clean, and check writes nothing ----
cp -a shop pristine
expect 0 check shop
has "wo.dat: 5 records, 0 in holes, 0 findings"
has "inv.dat: 3 records, 0 in holes, 0 findings"
has "40000.dat: 3 records, 0 in holes, 0 findings"

# ---- find: every kind, regardless of case, newest first ----
expect 0 find shop PARK
[ "$(cut -c1-26 stdout)" = "service invoice      60002
work order           10004" ] || fail "find PARK listed: $(cat stdout)"
has "service invoice      60002  12/05/26  O  Elaine Park                         249.37"
has "work order           10004  12/01/26  C  Elaine Park"
expect 0 find shop mvw6230   # a model
has "work order           10001  11/02/26  C  Margaret Olsen"
[ "$(wc -l < stdout)" = 1 ] || fail "find mvw6230 listed more: $(cat stdout)"
expect 0 find shop "555-0121" --csv   # a telephone, in all three files
[ "$(cat stdout)" = "$(printf 'kind,number,date,status,name,balance_due\r\nservice invoice,60001,11/04/26,P,Margaret Olsen,5.30\r\nwork order,10001,11/02/26,C,Margaret Olsen,\r')" ] ||
  fail "find 555-0121 --csv listed: $(cat -A stdout)"
expect 0 find shop "no such customer"
[ -s stdout ] && fail "find of nothing listed: $(cat stdout)"
put shop/inv.dat $((1353 + 920)) "AB-77"   # PART2 of 60001
put shop/40000.dat $((1293 + 914 + 30)) "xab-770"   # 4PART4 of 40001
expect 0 find shop ab-77
[ "$(cut -c1-26 stdout)" = "service invoice      60001
stand-alone invoice  40001" ] || fail "find ab-77 (part numbers) listed: $(cat stdout)"
# A city, the problem and diagnosis lines and a purchase order number.
expect 0 find shop "hudson, ia"
[ "$(cut -c1-26 stdout)" = "service invoice      60002
work order           10004" ] || fail "find 'hudson, ia' (a city) listed: $(cat stdout)"
expect 0 find shop "backlight strip"   # 10004's diagnosis and 60002's
[ "$(cut -c1-26 stdout)" = "service invoice      60002
work order           10004" ] || fail "find 'backlight strip' (a diagnosis) listed: $(cat stdout)"
expect 0 find shop "brewer leaks"   # 10003's problem
[ "$(cut -c1-26 stdout)" = "work order           10003" ] || fail "find 'brewer leaks' (a problem) listed: $(cat stdout)"
expect 0 find shop "cv-2291"   # 40001's purchase order
[ "$(cut -c1-26 stdout)" = "stand-alone invoice  40001" ] || fail "find cv-2291 (a purchase order) listed: $(cat stdout)"
expect 0 find shop "tested 2 hours"   # a solution line is not searched
[ -s stdout ] && fail "find matched a solution line: $(cat stdout)"
expect 0 find shop "demo"   # the base records' words are never listed
grep -q 6000[^0-9] stdout && fail "a base record was listed"
expect 0 find shop "elaine park "   # a blank at the end never reaches into the padding
[ -s stdout ] && fail "find 'elaine park ' matched the padding: $(cat stdout)"
put shop/wo.dat $((4 * 843 + 3)) '\0'   # NAME of 10004 now ends after "Ela"
expect 0 find shop "ne park"
grep -q 10004 stdout && fail "find matched past the NUL ending a value: $(cat stdout)"
expect 0 find shop "ELA"
grep -q "^work order  *10004" stdout || fail "find ELA missed the value before the NUL: $(cat stdout)"

# ---- export: a row per record, RFC 4180, amounts as printed ----
rm -rf shop && cp -a pristine shop
expect 0 export shop workorders
[ "$(wc -l < stdout)" = 5 ] || fail "export workorders gave $(wc -l < stdout) lines, not a header and 4 rows"
head -n 1 stdout | grep -qx $'NUMBER,NAME,CLASS,DATE,ADDR,PHONE,CITY,MAKE,MODEL,TECH,DESC1,DESC2,DESC3,DESC4,ACT1,ACT2,ACT3,SOL1,SOL2,SOL3,SOL4\r' ||
  fail "export workorders header: $(head -n 1 stdout)"
grep -q $'\r$' stdout && [ "$(grep -vc $'\r$' stdout)" = 0 ] || fail "export rows do not end in CR LF"
grep -q '^10001,Margaret Olsen,C,11/02/26,88 Elm Court,(319) 555-0121,"Cedar Falls, IA 50613",' stdout ||
  fail "export workorders row 10001: $(grep ^10001 stdout)"
put shop/wo.dat $((2 * 843 + 5)) 'd "Hal"'   # a quote in 10002's name
expect 0 export shop workorders -o wo.csv
grep -q '^10002,"Harold ""Hal""t",A,' wo.csv || fail "a quote is not doubled: $(grep ^10002 wo.csv)"
[ -z "$(find . -name '.*.tmp')" ] || fail "a temporary file was left behind"
expect 0 export shop service -o "$out/service.csv"
grep -q '^60002,Elaine Park,' service.csv || fail "export service has no row 60002"
[ "$(head -n 1 service.csv | tr -d '\r' | awk -F, '{print $NF}')" = amount_balance ] || fail "no balance column"
[ "$(grep ^60002 service.csv | tr -d '\r' | awk -F, '{print $NF}')" = 249.37 ] ||
  fail "60002's balance is not its printed 249.37"
expect 0 export shop standalone
[ "$(grep -c '^4000[12],' stdout)" = 2 ] && [ "$(wc -l < stdout)" = 3 ] || fail "export standalone: $(cat stdout)"
grep ^40002 stdout | tr -d '\r' | grep -q ',-0.64$' || fail "40002's balance is not -0.64"

# Where a value ends: the last text field of each file (the end of the text
# a record's one look covers, in 40000.dat across two words of its marks), a
# value as wide as its field, a NUL that ends a value, and a line end in the
# padding, which goes with the blanks before it. FILE|OFFSET|BYTES|KIND|ROW|FIELD
rm -rf shop && cp -a pristine shop
sol4=$(printf 'sol4-%058d' 7)   # all 63 bytes of SOL4
cases="wo.dat|$((3 * 843 + 762))|$sol4|workorders|10003|$sol4
40000.dat|$((1293 + 1024))|PX-12|standalone|40001|PX-12
inv.dat|$((1353 + 1160))|PZ-7|service|60001|PZ-7
wo.dat|$((2 * 843 + 3))|\\0|workorders|10002|Har
40000.dat|$((2 * 1293 + 6))|\\0|standalone|40002|Thomas
wo.dat|$((843 + 29))|\\r|workorders|10001|Margaret Olsen"
while IFS='|' read -r file offset bytes kind number field; do put "shop/$file" "$offset" "$bytes"; done <<< "$cases"
while IFS='|' read -r file offset bytes kind number field; do
  row=$("$wrench" export shop "$kind" | grep -a "^$number," | tr -d '\r')
  [[ "$row," == *",$field,"* ]] || fail "export $kind row $number has no field '$field' ($bytes at $offset): $row"
done <<< "$cases"
# An amount of seven digits (32767 filters) is written as find and the printout write it.
put shop/40000.dat $((1293 + 1034)) 32767   # 4QTY1 of 40001
expect 0 find shop "cedar valley" --csv
due=$(tail -n 1 stdout | tr -d '\r' | awk -F, '{print $NF}')
[ "$due" = 1337221.27 ] && [ "$("$wrench" export shop standalone | grep ^40001 | tr -d '\r' | awk -F, '{print $NF}')" = "$due" ] ||
  fail "40001's balance in the export is not find's $due"

# ---- holes: a record saved past the end leaves zeros the program reads blank ----
rm -rf shop && cp -a pristine shop
dd if=pristine/wo.dat of=shop/wo.dat bs=1 skip=$((4 * 843)) seek=$((7 * 843)) count=825 conv=notrunc status=none
put shop/wo.dat $((7 * 843 + 825)) 10007
expect 0 check shop
has "wo.dat: 8 records, 2 in holes, 0 findings"
expect 0 export shop workorders
has $'10005,,,,,,,,,,,,,,,,,,,,\r'
expect 0 find shop park
[ "$(awk '{print $3}' stdout | tr '\n' ' ')" = "60002 10007 10004 " ] || fail "find park with 10007: $(cat stdout)"

# ---- check: each damage named with its file, record and byte ----
rm -rf shop && cp -a pristine shop
put shop/wo.dat $((2 * 843 + 825)) 10009      # another record's number
put shop/wo.dat $((843 + 3)) '\n'              # a line end in NAME of 10001
put shop/wo.dat $((3 * 843 + 827)) 'x'        # a number that is none
put shop/inv.dat $((1353 + 1177)) '123456\n'   # QTY1 of 60001 wider than its field
put shop/inv.dat $((2 * 1353 + 1184)) '  abc \r\n'   # UNITPR1D of 60002
put shop/inv.dat $((2 * 1353 + 50)) '\r'       # BILLADDR of 60002
put shop/40000.dat $((1293 + 1034)) '40000'    # 4QTY1 of 40001 beyond 16 bits
printf 'junk\n' >> shop/40000.dat              # a length and a tail that do not fit
cp -a shop damaged
expect 1 check shop
has "wo.dat: record 10001 at byte 846: a line end in NAME, where the layout has none"
has "wo.dat: record 10002 at byte 2511: NUMBER holds 10009, not the record's own number"
has "wo.dat: record 10003 at byte 3354: NUMBER is not a number"
has "wo.dat: 5 records, 0 in holes, 3 findings"
has "inv.dat: record 60001 at byte 2530: QTY1 does not fit its width: its line end is not at its place"
has "inv.dat: record 60002 at byte 3890: UNITPR1D is not a number"
has "inv.dat: record 60002 at byte 2756: a line end in BILLADDR, where the layout has none"
has "inv.dat: 3 records, 0 in holes, 3 findings"
has "40000.dat: record 40001 at byte 2327: 4QTY1 holds 40000, more than its field keeps"
has "40000.dat: record 40003 at byte 3879: the file's length 3884 does not fit records of 1293 bytes 1293 apart"
has "40000.dat: record 40003 at byte 3877: the last 7 bytes are not a stand-alone invoice number"
has "40000.dat: 4 records, 0 in holes, 3 findings"
diff -r shop damaged > /dev/null || fail "check changed a file"
rm -rf shop && cp -a pristine shop
truncate -s $((4 * 843 + 820)) shop/wo.dat
expect 1 check shop
has "wo.dat: record 10004 at byte 3372: the file's length 4192 does not fit records of 830 bytes 843 apart"
has "wo.dat: record 10004 at byte 4187: the last 5 bytes are not a work-order number"

[ $failed = 0 ] && echo "check, find, export: every case passed"
exit $failed
