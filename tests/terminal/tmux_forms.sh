#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Form input and menus under tmux, a real terminal: formrun runs a script in
# a detached session on a private server, tmux types into it as a person
# would, each key waiting for the screen to show the step before, and the
# log formrun writes tells what the runtime answered.
#   form  a form is filled in by typing, arrows, Home, End, Ins, Del,
#         Backspace, Tab, Shift-Tab and F10; "recover" answers what was typed
#   menu  arrows, Space, End, a hot key, Esc and Enter choose the expected items
#   demo  the runtime's tour (demo/demo.run) runs from its menu to its last key
#   grown a program started in a window smaller than 80x25 that then grows
#         leaves none of its screen behind on the shell's screen
# usage: tmux_forms.sh form|menu|grown TERMINAL-TYPE FORMRUN FIXTURE-FORMS-DIR
#        tmux_forms.sh demo TERMINAL-TYPE FORMRUN BUILT-FORMS-DIR DEMO-SCRIPT
set -euo pipefail

check=$1
terminal_type=$2
formrun=$3
forms=$4
demo_script=${5:-}

source "$(dirname "$0")/tmux_common.sh"

log_has() { [ "$(log_lines)" -ge "$1" ]; }
cursor() { tm display-message -p -t test '#{cursor_x},#{cursor_y}'; }
pane_row() { tm capture-pane -p -t test | sed -n "$1p"; }
pane_shows() { tm capture-pane -p -t test | grep -qF -- "$1"; }

# Runs formrun on a script, working in the folder dir/ of the work folder,
# under a shell that records its exit status afterwards, in a window of
# the given size (80x25 unless told). The C locale makes it fall back to
# C.UTF-8 for its glyphs. The shell writes a line before and after it.
start_formrun() {
  local script=$1 columns=${2:-80} rows=${3:-25} command
  command="echo before formrun; env -u LINES -u COLUMNS LC_ALL=C $(printf '%q' "$formrun")"
  command+=" $(printf '%q' "$script") --dir $(printf '%q' "$work/dir") --log $(printf '%q' "$work/log")"
  command+="; echo \$? >$(printf '%q' "$work/status"); echo after formrun; sleep 60"
  tm start-server \; set -g default-terminal "$terminal_type" \; set -g escape-time 10 \
    \; set -g extended-keys on \; set -g status off \; set -g remain-on-exit on \
    \; new-session -d -x "$columns" -y "$rows" -s test "$command"
}

# Keys of a step, separated by blanks: tmux key names, or =TEXT for text
# typed as it stands.
send_keys() {
  local key
  for key in $1; do
    if [[ $key == =* ]]; then
      tm send-keys -t test -l -- "${key#=}"
    else
      tm send-keys -t test "$key"
    fi
  done
}

# The state a step waits for: the cursor at X,Y (from 0) and screen row R
# (from 1) holding a text; an empty part is not looked at.
state_is() {
  local at=$1 row=$2 text=$3
  if [ -n "$at" ] && [ "$(cursor)" != "$at" ]; then return 1; fi
  if [ -n "$row" ] && [[ $(pane_row "$row") != *"$text"* ]]; then return 1; fi
  return 0
}

# Runs a table of steps "keys|cursor|row|text|what"; a step whose state
# never shows stops the table, as every later step would stand elsewhere.
run_steps() {
  local step keys at row text what
  for step in "$@"; do
    IFS='|' read -r keys at row text what <<<"$step"
    send_keys "$keys"
    if ! wait_for state_is "$at" "$row" "$text"; then
      fail "$what: expected the cursor at '$at' and row $row showing '$text';" \
        "the cursor is at $(cursor) and the screen shows:"$'\n'"$(tm capture-pane -p -t test)"
      return 1
    fi
  done
}

# After the last line of its script formrun waits for one key, then ends.
expect_clean_end() {
  tm send-keys -t test "$1"
  wait_for file_exists "$work/status" || { fail "formrun did not end after its last key"; return; }
  [ "$(cat "$work/status")" = 0 ] || fail "formrun ended with status $(cat "$work/status")"
}

# The decoded replies of the log from line FIRST on, each compared whole.
expect_replies() {
  local line=$1 expected got
  shift
  for expected in "$@"; do
    got=$(sed -n "${line}p" "$work/log" | cut -f 2)
    [ "$got" = "$expected" ] || fail "log line $line should answer '$expected' but answers '$got'"
    line=$((line + 1))
  done
}

reply() {
  printf 'int=%s real=%s text="%s" menu=%s field="" index=0 endkey="%s" status=0' "$@"
}
empty_reply=$(reply 0 0 "" 0 "")

# The application's sequence on the form of forms/entry.form: NAME (5,16),
# CITY (5,48), QTY (7,16), PRICE (7,48), NOTE (9,16). Up and Down go by
# the geometry. Cursor columns and rows count from 0.
form_steps=(
  "|15,4|5|Name|input starts in NAME"
  "=Ada Space =Lovlace|26,4|5|Ada Lovlace|text typed into NAME"
  "Left Left Left Left|22,4|||Left moves back within the field"
  "IC =e|23,4|5|Ada Lovelace|after Ins a character is inserted"
  "Home|15,4|||Home goes to the first position"
  "End|27,4|||End rests behind the text"
  "Tab|47,4|||Tab goes to CITY"
  "=lomdon|53,4|5|LOMDON|letters typed into CITY become capitals"
  "Left Left Left Left DC|49,4|5|City  LODON|Del closes the gap and the cursor stays"
  "IC =n|50,4|5|LONDON|Ins then n mends the word"
  "Down|47,6|||Down goes to PRICE, below CITY"
  "=12,5|51,6|7|12.5|a comma types the decimal point"
  "BTab|15,6|7|12.50|Shift-Tab goes back to QTY, and PRICE shows its value"
  "=7 Left|15,6|7|Qty  7|Left moves back to the first position of QTY"
  "Left|47,4|7|Qty      7|Left on the first position leaves for CITY, and QTY shows its value"
  "Right|48,4|||Right moves within CITY"
  "Down Down|15,8|||Down twice goes to PRICE, then NOTE"
  "End|23,8|||End rests behind the text that display gave NOTE"
  "Space =oj BSpace =k|26,8|9|old note ok|Backspace rubs out the character before the cursor"
)

check_form() {
  mkdir -p "$work/dir"
  cp "$forms/ENTRY.AID" "$work/dir/"
  cat >"$work/script" <<'EOF'
USE,ENTRY.AID
first,NAME
display,NOTE,=old note
EXIT,FK0=V,ESC=A,UPA=U,DNA=D,TAB=N,BAT=P,RET=N
screen
recover,NAME
recover,CITY
recover,QTY
recover,PRICE
recover,NOTE
EOF
  start_formrun "$work/script"
  run_steps "${form_steps[@]}" || return 0
  tm send-keys -t test F10
  wait_for log_has 10 || { fail "F10 did not end the form input; the log holds $(log_lines) lines"; return; }
  expect_clean_end Enter
  expect_replies 5 \
    "$(reply 0 0 "" 0 FK0)" \
    "$(reply 0 0 "Ada Lovelace  " 0 "")" \
    "$(reply 0 0 "LONDON    " 0 "")" \
    "$(reply 7 7 7 0 "")" \
    "$(reply 12 12.5 12.50 0 "")" \
    "$(reply 0 0 "old note ok         " 0 "")"
}

# forms/choices.form in row order: 1 Open calls, 2 Invoices, 3 Assigned
# calls, 4 Payments, 5 Completed calls, 6 Quit. The highlight draws the
# arrow ► in front of the item; a menu that ends leaves the chosen item
# marked without arrows, so the next menu's ►Open calls tells it began.
# Moving the highlight leaves the cursor where the console has it.
menu_steps=(
  "|0,0|5|►Open calls|the first menu highlights Open calls"
  "Down|0,0|6|►Assigned calls|Down goes to the item below"
  "Right||6|►Payments|Right goes to the next item"
  "Enter||5|►Open calls|Enter chooses Payments and the second menu begins"
  "Space||5|►Invoices|Space goes to the next item"
  "Space Space||6|►Payments|Space twice more goes on in row order"
  "Up||5|►Invoices|Up goes to the item above"
  "Enter||5|►Open calls|Enter chooses Invoices and the third menu begins"
  "c||5|►Open calls|the hot key c chooses Completed calls and the fourth menu begins"
  "End||7|►Quit|End goes to the last item"
  "Up||6|►Payments|Up from the last item goes above it"
  "Left||6|►Assigned calls|Left goes to the item before"
  "Escape||6|►Assigned calls|Esc does nothing in a plain menu"
)

check_menu() {
  mkdir -p "$work/dir"
  cp "$forms/CHOICES.AID" "$work/dir/"
  cat >"$work/script" <<'EOF'
USE,CHOICES.AID
YMEN
MENU,1
MENU,1
MENU,1
MENU,1
EOF
  start_formrun "$work/script"
  # The fourth menu is the one whose choice comes last: wait for the third
  # answer before the keys that need it.
  run_steps "${menu_steps[@]:0:9}" || return 0
  wait_for log_has 5 || { fail "the hot key did not end the third menu"; return; }
  run_steps "${menu_steps[@]:9}" || return 0
  tm send-keys -t test Enter
  wait_for log_has 6 || { fail "Enter did not end the fourth menu; the log holds $(log_lines) lines"; return; }
  expect_clean_end q
  expect_replies 1 "$empty_reply" \
    "$(reply 0 0 06 6 "")" \
    "$(reply 0 0 04 4 "")" \
    "$(reply 0 0 02 2 "")" \
    "$(reply 0 0 05 5 "")" \
    "$(reply 0 0 03 3 "")"
}

# The tour as a person follows it, each step waiting for the message that
# tells what to press.
demo_steps=(
  "|||Enter or a digit chooses|the tour begins with a menu"
  "Down Enter|||F10 saves|the second item leads on to the customer form"
  "=ada Tab|||Letters, digits and -|Tab goes on to the code and shows its help"
  "=a-1 F10|||F10 or Esc ends|F10 saves the form and the parts list follows"
  "=oil|||One part per line|the parts list takes what is typed and shows its help"
  "Down =spark Space =plugs F10|||Press any key to leave|F10 ends the parts list and the tour"
)

demo_on_message_row() { [[ $(pane_row 25) == *"$1"* ]]; }

check_demo() {
  mkdir -p "$work/dir"
  # The tour's folder: the built form library.
  cp "$forms/GRAPHICS.LBR" "$work/dir/"
  start_formrun "$demo_script"
  local step keys text what
  for step in "${demo_steps[@]}"; do
    IFS='|' read -r keys _ _ text what <<<"$step"
    send_keys "$keys"
    wait_for demo_on_message_row "$text" ||
      { fail "$what: the message row should show '$text'; the screen shows:"$'\n'"$(tm capture-pane -p -t test)"; return; }
  done
  expect_clean_end Enter
  grep -q 'text="02" menu=2' "$work/log" || fail "the menu should answer the second item"
  [ "$(grep -c 'endkey="FK0"' "$work/log")" = 2 ] || fail "both forms should end with F10"
  # Every message fits on the message row.
  local message
  while IFS= read -r message; do
    [ "${#message}" -le 80 ] || fail "the message '$message' does not fit on one row"
  done < <(sed -n 's/^\(ERRO\|MESS\),//p' "$demo_script")
}

# The shell's screen once formrun has ended: the shell's two lines and
# nothing of the program's screen, though the window grew meanwhile. The
# menu's rows reach past column 60, where the small window ended.
check_grown() {
  mkdir -p "$work/dir"
  cp "$forms/CHOICES.AID" "$work/dir/"
  printf 'USE,CHOICES.AID\n' >"$work/script"
  start_formrun "$work/script" 60 20
  wait_for pane_shows "This window is 60 x 20." ||
    { fail "a 60x20 window should show the size notice; it shows:"$'\n'"$(tm capture-pane -p -t test)"; return; }
  tm resize-window -t test -x 80 -y 25
  wait_for state_is "" 5 "Open calls" ||
    { fail "growing to 80x25 should show the menu; it shows:"$'\n'"$(tm capture-pane -p -t test)"; return; }
  expect_clean_end Enter
  wait_for pane_shows "after formrun" || { fail "the shell wrote nothing after formrun"; return; }
  local shown
  shown=$(tm capture-pane -p -t test | grep -v '^ *$' || true)
  [ "$shown" = $'before formrun\nafter formrun' ] ||
    fail "the shell's screen should hold only its own two lines; it holds:"$'\n'"$shown"
}

case $check in
  form) check_form ;;
  menu) check_menu ;;
  demo) check_demo ;;
  grown) check_grown ;;
  *)
    echo "usage: tmux_forms.sh form|menu|grown|demo TERMINAL-TYPE FORMRUN FORMS-DIR [DEMO-SCRIPT]" >&2
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed under $terminal_type" >&2
  exit 1
fi
echo "terminal $check checks passed under $terminal_type"
