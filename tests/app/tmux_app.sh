#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The application on a real terminal: wrench runs on a demo installation in
# a detached tmux session on a private server; tmux types as a person would,
# each key waiting for the screen to show the step before: the read-me, the
# banner, the company form, every menu and its way back, and the main menu's
# "end". Then the exit status must be 0 and the terminal cooked again.
# usage: tmux_app.sh TERMINAL-TYPE WRENCH
set -euo pipefail

terminal_type=$1
wrench=$2
check=tour
source "$(dirname "$0")/../terminal/tmux_common.sh"

pane() { tm display-message -p -t test "$1"; }
screen_has() { tm capture-pane -p -t test | grep -qF -- "$1"; }

"$wrench" init "$work/shop" --demo >/dev/null
command="env -u LINES -u COLUMNS LC_ALL=C $(printf '%q' "$wrench") $(printf '%q' "$work/shop")"
command+="; echo \$? >$(printf '%q' "$work/status"); stty -a >$(printf '%q' "$work/stty"); sleep 60"
tm start-server \; set -g default-terminal "$terminal_type" \; set -g escape-time 10 \
  \; set -g status off \; set -g remain-on-exit on \
  \; new-session -d -x 80 -y 25 -s test "$command"

# Each step: the text to wait for, then the key that answers it.
steps=(
  "Press any key to continue" x
  "Press any key to begin" x
  "·  Company information" F10
  "·  Main menu" 1   "·  New record" 4
  "·  Main menu" 2   "·  View and print" 4
  "·  Main menu" 3   "·  Edit a record" 4
  "·  Main menu" 4   "·  Reports" 3
  "·  Main menu" 5
)
for ((i = 0; i < ${#steps[@]}; i += 2)); do
  text=${steps[i]} key=${steps[i + 1]}
  if ! wait_for screen_has "$text"; then
    fail "the screen never showed \"$text\"; it shows:"
    tm capture-pane -p -t test >&2
    exit 1
  fi
  tm send-keys -t test "$key"
done

wait_for file_exists "$work/status" || { fail "wrench did not end"; exit 1; }
[ "$(cat "$work/status")" = 0 ] || fail "exit status should be 0 but is $(cat "$work/status")"
wait_for file_exists "$work/stty" || fail "no terminal modes recorded"
for mode in icanon echo icrnl isig opost; do
  grep -Eq "(^| )$mode( |$)" "$work/stty" || fail "terminal mode $mode is not back on"
done
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
[ "$(pane '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
[ "$failures" = 0 ] || exit 1
echo "the application's tour passed under $terminal_type"
