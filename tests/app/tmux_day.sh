#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A clerk's day on a real terminal: wrench runs on a demo installation in a
# detached tmux session on a private server, dated 01/05/2027 and printing to
# a file. One walk, a step at a time: a look-up left with Esc and one of a
# number with no record (neither writes a byte); a new work order dated
# today, its date typed over short; the same order assigned, then completed
# and invoiced; the order saved again, declining a second invoice; the
# invoice paid; the open-invoices report before and after the payment. On
# the way: row 25, the key bars, the record files and the printed amounts.
# Before it, "wrench company" sets the company's name for good; after the
# end, "wrench find" must find the new order by its name.
# usage: tmux_day.sh TERMINAL-TYPE WRENCH
set -euo pipefail

terminal_type=$1
wrench=$2
check=day
source "$(dirname "$0")/../terminal/tmux_common.sh"

shop=$work/shop printer=$work/print.prn status=$work/status pid=$work/pid
"$wrench" init "$shop" --demo >/dev/null
mkdir "$work/kept"

# ---- the screen --------------------------------------------------------------

trim() { sed 's/^ *//; s/ *$//'; }
row() { sed -n "$1p" "$work/pane" | trim; }

# The step's screen, captured into $work/pane: TEXT anywhere on it, with
# "25=" row 25 exactly, with "25^" row 25 beginning with it.
reached() {
  tm capture-pane -p -t test >"$work/pane"
  case $1 in
    25=*) [ "$(row 25)" = "${1#25=}" ] ;;
    25^*) [[ $(row 25) == "${1#25^}"* ]] ;;
    *) grep -qF -- "$1" "$work/pane" ;;
  esac
}

# wrench asleep, that is waiting for a key, before and after the screen
# showed TEXT: a key sent while a message on row 25 is being drawn would be
# thrown away with the keys typed ahead.
asleep() {
  local state
  read -r _ _ state _ <"/proc/$(cat "$pid")/stat" && [ "$state" = S ]
}
ready() { asleep && reached "$1" && asleep; }

# ---- the checks, run where the walk has reached their step --------------------

# Row 23, inside the frame, is the form's key bar.
bar() {
  local line
  line=$(row 23)
  line=${line#║} line=${line%║}
  [[ $line == *"$1"* ]] || fail "the key bar should say \"$1\": $line"
}

on_row() {
  [[ $(row "$1") == *"$2"* ]] || fail "row $1 should hold \"$2\": $(row "$1")"
}

not_on_screen() {
  ! grep -qF -- "$1" "$work/pane" || fail "the screen should not show \"$1\""
}

# A line of the screen holding all of the words.
on_screen_line() {
  local line word
  while IFS= read -r line; do
    for word in "$@"; do [[ $line == *"$word"* ]] || continue 2; done
    return 0
  done <"$work/pane"
  fail "no line of the screen holds $*"
}

keep() {
  local name
  for name in "$@"; do cp "$shop/$name" "$work/kept/$name"; done
}

unchanged() {
  local name
  for name in "$@"; do
    cmp -s "$shop/$name" "$work/kept/$name" || fail "$name was written"
  done
}

# The printer file's length before a job; job() is what came after it.
mark() { printed_before=$(stat -c %s "$printer" 2>/dev/null || echo 0); }
job() { tail -c +$((printed_before + 1)) "$printer" 2>/dev/null; }

printed_has() {
  local text
  for text in "$@"; do
    job | grep -aqF -- "$text" || fail "the job printed does not hold \"$text\""
  done
}

# An amount of an invoice's printed totals, as printed: the label, its
# column's bar, the amount.
amount() {
  job | LC_ALL=C sed -n "s/.*$1:[^|]*| *\([-0-9.]*\).*/\1/p" | head -1
}

cents() {
  local v=$1 sign=
  [[ $v =~ ^-?[0-9]+\.[0-9][0-9]$ ]] || { echo x; return; }
  [[ $v == -* ]] && sign=- v=${v#-}
  echo "$sign$((10#${v/./}))"
}

# The printed invoice adds up: TOTAL is material, labour and tax, BALANCE
# DUE the total less what was paid, never "-0.00", and with an argument
# exactly that text. Its total is kept for the payment.
invoice_adds_up() {
  local material labour tax total paid balance value
  material=$(amount Material) labour=$(amount Labor) tax=$(amount 'Sales Tax')
  total=$(amount TOTAL) paid=$(amount 'Paid to Date') balance=$(amount 'BALANCE DUE')
  for value in "$material" "$labour" "$tax" "$total" "$paid" "$balance"; do
    if [ "$(cents "$value")" = x ]; then
      fail "an amount printed is no amount: \"$value\" (material $material, labour $labour," \
        "tax $tax, total $total, paid $paid, balance $balance)"
      return
    fi
  done
  [ $(($(cents "$material") + $(cents "$labour") + $(cents "$tax"))) = "$(cents "$total")" ] ||
    fail "TOTAL $total is not material $material + labour $labour + tax $tax"
  [ $(($(cents "$total") - $(cents "$paid"))) = "$(cents "$balance")" ] ||
    fail "BALANCE DUE $balance is not TOTAL $total less $paid paid"
  [ "$balance" != -0.00 ] || fail "BALANCE DUE is printed as -0.00"
  [ -z "${1:-}" ] || [ "$balance" = "$1" ] || fail "BALANCE DUE is $balance, not $1"
  total_dollars=${total%.*} total_cents=${total#*.}
}

# ---- the walk ------------------------------------------------------------------

total_dollars=0 total_cents=0
# An invoice's line 1 (2 x 18.45), then from its last field to the hours:
# 1.25 hours at 72.50, 7 % tax.
part_line="2 Tab 'Door gasket' Tab dg-12 Tab 18 Tab 45"
tabs31=$(printf 'Tab %.0s' $(seq 31))
labour_and_tax="125 Enter 72 Down 50 Tab 700"
# Row 25 names the printer file whole when it has the room (79 columns).
saved_printed="Work order 10005 saved; Printed: $printer"
# After an invoice from the work order, the three notes share the row, and
# the printer file gives way at its start.
both_saved="Work order 10005 saved; Invoice 60003 saved; Printed: "
room=$((79 - ${#both_saved}))
if [ ${#printer} -gt $room ]; then
  both_saved_printed="$both_saved...${printer: -$((room - 3))}"
else
  both_saved_printed="$both_saved$printer"
fi
if [ ${#saved_printed} -gt 79 ]; then
  fail "$work is too long a path for row 25 to name the printer file in it (set TMPDIR shorter)"
  exit 1
fi

# Each step: the text the screen must show (see reached); the keys that
# answer it, read as shell words when they are sent (so "$total_dollars" is
# the total printed by then), tmux key names or else typed as they are; and
# the checks to run on that screen before the keys ("-" for none).
steps=(
  "Press any key to continue"  x    -
  "Press any key to begin"     x    -
  "·  Company information"     F10  'on_screen_line "Marsh Street Repair"; keep wo.dat inv.dat 40000.dat'

  # Esc on a look-up goes back to the menu, writing nothing.
  "·  Main menu"               3       -
  "·  Edit a record"           1       -
  "·  Find a work order"       Escape  'bar "Esc cancel"'
  "·  Main menu"               3       'unchanged wo.dat inv.dat 40000.dat'

  # A number with no record is said on row 25, and nothing is written.
  "·  Edit a record"           1             -
  "·  Find a work order"       "10010 F10"   -
  "25=Work order 10010 does not exist; the last is 10004"  Space  -
  "·  Main menu"               1             'unchanged wo.dat inv.dat 40000.dat'

  # A new work order, dated today; the date typed over, short.
  "·  New record"              1  -
  "·  Work order"              "'Quentin Marsh' Enter '(319) 555-0177' Up Up BTab 1/6/27 Down" \
                                  'bar "Esc done"; on_row 4 "Work order  10005   Date 01/05/27"'
  "Date 01/06/27"              F10        'on_row 6 "Quentin Marsh"'
  "Save this record?"          "y Enter"  -
  "Print this record?"         "y Enter"  mark
  "25=$saved_printed"          3          'printed_has "WORK ORDER" 10005 "Quentin Marsh" "Date: 01/06/27"'

  # Assigned: status A and a technician; the telephone typed over with a
  # shorter one. Each way the key bar names to move between fields is used
  # once on the walk, each of a menu's too.
  "·  Edit a record"           1               -
  "·  Find a work order"       "10005 F10"     'bar "Esc cancel"'
  "·  Work order"              "BTab a Enter Down 555-0199 Tab Tab Tab Tab Tab dave" \
                                               'bar "Esc done"; on_row 6 "(319) 555-0177"'
  "Tech  DAVE"                 F10             'on_row 4 "Status A"; on_row 6 "Phone  555-0199   "'
  "Save this record?"          "y Enter"       -
  "Print this record?"         "n Enter"       -
  "25=Work order 10005 saved"  3               'keep inv.dat'

  # Completed: the invoice offered, taken, filled in, saved and printed.
  "·  Edit a record"           1               -
  "·  Find a work order"       "10005 F10"     -
  "·  Work order"              "BTab c F10"    'on_row 10 "Tech  DAVE"'
  "Save this record?"          "y Enter"       -
  "Create an Invoice for this Work Order? (Y)es, (N)o"  "y Enter"  -
  "page 1 of 2"                NPage           'bar "Esc done"; on_row 3 "Work order 10005"; on_row 6 "Quentin Marsh"'
  "page 2 of 2"                "$part_line $tabs31 $labour_and_tax F10"  'bar "Esc done"'
  "Save this record?"          "y Enter"       'unchanged inv.dat'
  "Print this record?"         "y Enter"       mark
  "25=$both_saved_printed"     3               'invoice_adds_up; keep wo.dat inv.dat'

  # Saved again (Esc: done with the form, the save asked): the invoice it
  # has is named, and N makes no other.
  "·  Edit a record"           1               -
  "·  Find a work order"       "10005 F10"     -
  "·  Work order"              Escape          'on_row 4 "Status C"'
  "Save this record?"          "y Enter"       -
  "Work order 10005 already has invoice 60003. Create another? (Y)es, (N)o"  "n Enter"  -
  "Print this record?"         "n Enter"       -
  "25=Work order 10005 saved"  4               'unchanged wo.dat inv.dat'

  # The open invoices list it, owed (the menu chosen with its arrow).
  "·  Reports"                 "Down Enter"    -
  "·  Invoice reports"         1               -
  "Screen or Printer (S/P)?"   "s Enter"       -
  "Press any key to continue"  x               'on_row 2 "Report of Open Invoices"; on_screen_line 60003 "Quentin Marsh"'

  # Paid: the amount of the total printed, status P and the day paid.
  "·  Main menu"               3               -
  "·  Edit a record"           3               -
  "·  Find a service invoice"  F2              'bar "F2 search"; bar "Esc cancel"'
  "Search the service invoices"  "mars Enter"  -
  "1 found, newest first"      Enter           -
  "page 1 of 2"                "BTab 1/7/27 BTab BTab BTab BTab p"  -
  "Status P"                   NPage           'on_row 4 "Paid 01/07/27"'
  "page 2 of 2"                'BTab BTab "$total_dollars" Tab "$total_cents" F10'  -
  "Save this record?"          "y Enter"       -
  "Print this record?"         "y Enter"       mark
  "25=Invoice 60003 saved; Printed: $printer"  4  'invoice_adds_up 0.00'

  # The open invoices no longer list it.
  "·  Reports"                 2               -
  "·  Invoice reports"         1               -
  "Screen or Printer (S/P)?"   "s Enter"       -
  "Press any key to continue"  x               'on_row 2 "Report of Open Invoices"; on_screen_line 60002 "Elaine Park"; not_on_screen 60003'
  "·  Main menu"               5               -
)

# The shell's pid is wrench's, which it execs; the status is written once
# wrench has ended.
q() { printf '%q' "$1"; }
run="echo \$\$ >$(q "$pid") && exec env -u LINES -u COLUMNS LC_ALL=C"
run+=" $(q "$wrench") $(q "$shop") --today 01/05/2027 --printer $(q "$printer")"
command="sh -c $(q "$run"); echo \$? >$(q "$status")"
tm start-server \; set -g default-terminal "$terminal_type" \; set -g escape-time 10 \
  \; set -g status off \; set -g remain-on-exit on \; set -g default-shell /bin/sh

# First the company details set for good with "wrench company": the name
# typed over (typing replaces) and F10; the day's start-up form shows it.
company_status=$work/company-status
company_run="exec env -u LINES -u COLUMNS LC_ALL=C $(q "$wrench") company $(q "$shop")"
tm new-session -d -x 80 -y 25 -s company "sh -c $(q "$company_run"); echo \$? >$(q "$company_status")"
company_shown() { tm capture-pane -p -t company | grep -qF "Riverside Appliance"; }
wait_for company_shown || { fail "wrench company never showed the company on file"; exit 1; }
tm send-keys -t company "Marsh Street Repair" F10
wait_for file_exists "$company_status" || { fail "wrench company did not end"; exit 1; }
[ "$(cat "$company_status")" = 0 ] || fail "wrench company ended with $(cat "$company_status")"
[ "$(head -c 40 "$shop/co_info.dat")" = "$(printf '%-40s' 'Marsh Street Repair')" ] ||
  fail "co_info.dat does not start with the name typed: $(head -c 40 "$shop/co_info.dat")"
[ "$(stat -c %s "$shop/co_info.dat")" = 132 ] || fail "co_info.dat is not 132 bytes"

tm new-session -d -x 80 -y 25 -s test "$command"
wait_for file_exists "$pid" || { fail "wrench did not start"; exit 1; }

for ((i = 0; i < ${#steps[@]}; i += 3)); do
  text=${steps[i]} keys=${steps[i + 1]} checks=${steps[i + 2]}
  if ! wait_for ready "$text"; then
    fail "the screen never showed \"$text\" with wrench waiting for a key; it shows:"
    cat "$work/pane" >&2
    exit 1
  fi
  [ "$checks" = - ] || eval "$checks"
  eval "keys=($keys)"
  tm send-keys -t test "${keys[@]}"
done

wait_for file_exists "$status" || { fail "wrench did not end"; exit 1; }
[ "$(cat "$status")" = 0 ] || fail "exit status should be 0 but is $(cat "$status")"
# The records as the tools read them: found by the name in any case.
"$wrench" find "$shop" mARSH >"$work/found" || fail "wrench find failed"
grep -Eq '^work order +10005 +01/06/27 +C +Quentin Marsh *$' "$work/found" ||
  fail "wrench find did not list work order 10005 completed: $(cat "$work/found")"
grep -Eq '^service invoice +60003 +01/05/27 +P +Quentin Marsh +0\.00$' "$work/found" ||
  fail "wrench find did not list invoice 60003 paid: $(cat "$work/found")"
"$wrench" check "$shop" >/dev/null || fail "wrench check found something in the records"

[ "$failures" = 0 ] || exit 1
echo "the clerk's day passed under $terminal_type"
