#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The terminal back end under tmux, a real terminal: keyecho runs in a
# detached session on a private server, tmux types into it and shows what
# the pane holds.
#   keys    every key arrives as the KeyEvent a PC keyboard gives
#   render  glyphs, colours, blink and the cursor reach the pane; a window
#           smaller than 80x25 shows the notice, growing back the screen
#   signal  after SIGTERM the exit status is 143 and the terminal is cooked
# usage: tmux_checks.sh keys|render|signal TERMINAL-TYPE KEYECHO
set -euo pipefail

check=$1
terminal_type=$2
keyecho=$3

source "$(dirname "$0")/tmux_common.sh"

log_has_more_than() { [ -f "$work/log" ] && [ "$(wc -l <"$work/log")" -gt "$1" ]; }

# Starts keyecho in the pane under a shell that afterwards records its exit
# status and the terminal modes, then reads one byte typed at the shell's
# terminal (a Ctrl-Enter that comes as Enter tells modifyOtherKeys is off).
# The C locale makes keyecho fall back to C.UTF-8 for its glyphs.
start_keyecho() {
  local command
  command="env -u LINES -u COLUMNS LC_ALL=C $(printf '%q' "$keyecho") $(printf '%q' "$work/log") $*"
  command+="; echo \$? >$(printf '%q' "$work/status")"
  command+="; stty -a >$(printf '%q' "$work/stty")"
  command+="; head -c 1 | od -An -tx1 | tr -d ' ' >$(printf '%q' "$work/after")"
  command+="; sleep 60"
  tm start-server \; set -g default-terminal "$terminal_type" \; set -g escape-time 10 \
    \; set -g extended-keys on \; set -g status off \; set -g remain-on-exit on \
    \; new-session -d -x 80 -y 25 -s test "$command"
  if ! wait_for log_has_more_than 0; then
    echo "keyecho did not start under $terminal_type; the pane shows:" >&2
    tm capture-pane -p -t test >&2 || true
    exit 1
  fi
}

pane() { tm display-message -p -t test "$1"; }

# SGR parameters set on a captured line before the given text.
sgr_before() {
  local line=$1 text=$2 prefix
  prefix=${line%%"$text"*}
  { printf '%s' "$prefix" | grep -o $'\e\\[[0-9;]*m' || true; } | tr -d '\033[m' | tr ';' '\n' | sort -u
}

expect_line_with() {
  local row=$1 text=$2
  shift 2
  local line params wanted
  line=$(tm capture-pane -p -e -t test | sed -n "${row}p")
  if [[ $line != *"$text"* ]]; then
    fail "row $row should show '$text' but shows '$(printf '%s' "$line" | cat -v)'"
    return
  fi
  params=$(sgr_before "$line" "$text")
  for wanted in "$@"; do
    grep -qx -- "$wanted" <<<"$params" ||
      fail "row $row: '$text' should be drawn with SGR $wanted; saw $(printf '%s' "$line" | cat -v)"
  done
}

expect_cooked_terminal() {
  local status=$1
  wait_for file_exists "$work/status" || { fail "keyecho did not end"; return; }
  [ "$(cat "$work/status")" = "$status" ] ||
    fail "exit status should be $status but is $(cat "$work/status")"
  wait_for file_exists "$work/stty" || { fail "no terminal modes recorded"; return; }
  local mode
  for mode in icanon echo icrnl isig opost; do
    grep -Eq "(^| )$mode( |$)" "$work/stty" || fail "terminal mode $mode is not back on"
  done
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
  [ "$(pane '#{keypad_flag}')" = 0 ] || fail "keypad transmit mode is still on"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
  tm send-keys -t test C-Enter
  tm send-keys -t test Enter
  wait_for file_exists "$work/after" || { fail "the shell read nothing after keyecho"; return; }
  [ "$(cat "$work/after")" = 0a ] ||
    fail "Ctrl-Enter still comes as a modified-key sequence (first byte $(cat "$work/after"))"
}

# tmux key (or -l TEXT for literal text) | logged line | what it is
key_table=(
  "Enter|key 0D 1C|RET Enter"
  "Escape|key 1B 01|ESC a lone Esc"
  "F10|key 00 44|FK0 F10"
  "M-F10|key 00 71|AK0 Alt-F10"
  "F1|key 00 3B|FK1 F1"
  "F2|key 00 3C|FK2 F2"
  "F3|key 00 3D|FK3 F3"
  "F4|key 00 3E|FK4 F4"
  "F5|key 00 3F|FK5 F5"
  "F6|key 00 40|FK6 F6"
  "F7|key 00 41|FK7 F7"
  "F8|key 00 42|FK8 F8"
  "F9|key 00 43|FK9 F9"
  "Up|key 00 48|UPA Up arrow"
  "Down|key 00 50|DNA Down arrow"
  "Left|key 00 4B|LEA Left arrow"
  "Right|key 00 4D|RIA Right arrow"
  "Tab|key 09 0F|TAB Tab"
  "BTab|key 00 0F|BAT Shift-Tab"
  "PPage|key 00 49|PGU PgUp"
  "NPage|key 00 51|PGD PgDn"
  "Home|key 00 47|HOM Home"
  "End|key 00 4F|END End"
  "BSpace|key 08 0E|BSP Backspace"
  "-l +|key 2B 0D|+++ the + key"
  "-l -|key 2D 0C|--- the - key"
  "Space|key 20 39|ESP Space bar"
  "IC|key 00 52|INS Ins"
  "DC|key 00 53|DEL Del"
  "C-Right|key 00 74|Ctrl-Right"
  "C-Left|key 00 73|Ctrl-Left"
  "C-Enter|key 0A 1C|Ctrl-Enter"
  "C-End|key 00 75|Ctrl-End"
  "C-j|key 0A 1C|Ctrl-J"
  "C-h|key 08 0E|Ctrl-H"
  "a|key 61 1E|the a key"
  "A|key 41 1E|Shift-A"
  "-l é|key 82 00|a character outside ASCII (code page 437 82h)"
  "S-Enter|key 0D 1C|Shift-Enter (a modified-key report)"
  "C-c|break|Ctrl-C, the break key"
)

send_row_key() {
  local keys=$1
  if [[ $keys == "-l "* ]]; then
    tm send-keys -t test -l -- "${keys#-l }"
  else
    tm send-keys -t test "$keys"
  fi
}

check_keys() {
  start_keyecho
  local row keys expected what before got
  for row in "${key_table[@]}"; do
    IFS='|' read -r keys expected what <<<"$row"
    before=$(log_lines)
    send_row_key "$keys"
    # One key at a time: each is seen before the next is typed.
    if ! wait_for log_has_more_than "$before"; then
      fail "$what (tmux $keys) gave nothing; expected '$expected'"
      continue
    fi
    got=$(tail -n 1 "$work/log")
    [ "$got" = "$expected" ] || fail "$what (tmux $keys) gave '$got'; expected '$expected'"
  done
  expect_cooked_terminal 0
}

check_render() {
  start_keyecho --draw
  wait_for pane_shows "grey" || fail "the drawn cells never reached the pane"
  expect_line_with 1 "╔═╗" 93 44
  expect_line_with 2 "Hi" 97 41
  expect_line_with 3 "♥" 5 91
  expect_line_with 4 "grey"
  [ "$(pane '#{cursor_x},#{cursor_y}')" = 10,5 ] ||
    fail "the cursor should stand at column 10, row 5 but is at $(pane '#{cursor_x},#{cursor_y}')"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor should be shown"

  tm resize-window -t test -x 60 -y 20
  wait_for pane_shows "The screen needs 80 x 25." ||
    fail "a 60x20 window should show the size notice; it shows: $(tm capture-pane -p -t test)"
  local before
  before=$(log_lines)
  tm send-keys -t test x
  # A second small size: once its notice shows, the x has been read while
  # the window was too small, whichever came first.
  tm resize-window -t test -x 70 -y 22
  wait_for pane_shows "This window is 70 x 22." || fail "the notice should follow the window size"
  tm resize-window -t test -x 80 -y 25
  wait_for pane_shows "╔═╗" || fail "growing back to 80x25 should show the screen again"
  expect_line_with 2 "Hi" 97 41
  tm send-keys -t test C-c
  wait_for log_has_more_than "$before" || fail "Ctrl-C gave nothing after the resize"
  [ "$(tail -n 1 "$work/log")" = break ] ||
    fail "a key typed while the notice showed should be dropped; the log ends $(tail -n 1 "$work/log")"
  expect_cooked_terminal 0
}

pane_shows() { tm capture-pane -p -t test | grep -qF -- "$1"; }

check_signal() {
  start_keyecho
  local pid
  pid=$(awk '/^ready/ { print $2 }' "$work/log")
  kill -TERM "$pid"
  expect_cooked_terminal 143
}

case $check in
  keys) check_keys ;;
  render) check_render ;;
  signal) check_signal ;;
  *)
    echo "usage: tmux_checks.sh keys|render|signal TERMINAL-TYPE KEYECHO" >&2
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed under $terminal_type" >&2
  exit 1
fi
echo "terminal $check checks passed under $terminal_type"
