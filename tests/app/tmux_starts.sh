#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Many starts on a real terminal, each drawn exactly as the headless run
# draws it: wrench starts 50 times, one after the other, on one demo
# installation in a detached tmux session on a private server. Each start
# walks the read-me, the banner and the company form to the main menu, looks
# up work order 10002 for an edit, leaves its form without saving, and ends
# from the main menu. At each point of comparison the pane,
# once settled, must equal the screen dump of a headless run of the same keys
# (trailing blanks aside, which capture-pane drops). A screen that is right
# most of the time but garbled now and then fails here.
# usage: tmux_starts.sh TERMINAL-TYPE WRENCH
set -euo pipefail

terminal_type=$1
wrench=$2
check=starts
source "$(dirname "$0")/../terminal/tmux_common.sh"

starts=50
shop=$work/shop
pane() { tm display-message -p -t test "$1"; }
capture() { tm capture-pane -p -t test | sed 's/ *$//'; }

# The walk, a step at a time: the text that shows the step was reached, the
# tmux key that answers it, the same key in a keys file, and the name of the
# screen compared there ("-" for none).
steps=(
  "Press any key to continue"     x      x       -
  "Press any key to begin"        x      x       -
  "·  Company information"        F10    '{FK0}' -
  "·  Main menu"                  3      3       menu
  "·  Edit a record"              1      1       -
  "·  Find a work order"          10002  10002   lookup
  "·  Find a work order"          F10    '{FK0}' -
  "·  Work order"                 Escape '{ESC}' form
  "Save this record? (Y)es, (N)o" n      n       question
  "Save this record? (Y)es, (N)o" Enter  '{RET}' -
  "·  Main menu"                  5      5       back
)

"$wrench" init "$shop" --demo >/dev/null

# The expected screens: a headless run typing the keys up to each point
# stops there (status 3, its keys run out) and dumps its screen.
keys=
for ((i = 0; i < ${#steps[@]}; i += 4)); do
  name=${steps[i + 3]}
  if [ "$name" != - ]; then
    printf '%s' "$keys" >"$work/$name.keys"
    status=0
    "$wrench" "$shop" --headless --keys "$work/$name.keys" --screen-out "$work/$name.dump" \
      2>"$work/$name.stderr" || status=$?
    if [ "$status" != 3 ]; then
      fail "the headless run to \"$name\" ($keys) ended with status $status, not 3"
      cat "$work/$name.stderr" >&2
      exit 1
    fi
    sed 's/ *$//' "$work/$name.dump" >"$work/$name.expected"
  fi
  keys+=${steps[i + 2]}
done

# Waits until the pane shows TEXT, and with "settle" until it has also stayed
# the same for a moment; the screen is left in $work/pane. The bound (10 s,
# as wait_for's) is only for a screen that never comes: a settled screen is
# there in a fraction of a second.
shows() {
  local text=$1 settle=${2:-} same=0 i
  : >"$work/pane"
  for ((i = 0; i < 500; i++)); do
    capture >"$work/now"
    if grep -qF -- "$text" "$work/now"; then
      [ -n "$settle" ] || { mv "$work/now" "$work/pane"; return 0; }
      if cmp -s "$work/now" "$work/pane"; then
        same=$((same + 1))
        [ $same -lt 5 ] || return 0
      else
        same=0
      fi
    fi
    mv "$work/now" "$work/pane"
    sleep 0.02
  done
  return 1
}

# The first start that went wrong is kept, to be shown at the end.
first_mismatch=
mismatch() {
  local start=$1 name=$2 why=$3
  echo "start $start: $why" >&2
  if [ -z "$first_mismatch" ]; then
    first_mismatch="start $start: $why"
    rm -f "$work/mismatch.expected"
    [ "$name" = - ] || cp "$work/$name.expected" "$work/mismatch.expected"
    cp "$work/pane" "$work/mismatch.pane"
  fi
}

# The shell behind wrench writes its status once wrench has ended: then the
# process is gone and the installation's lock free. tmux's own record of a
# pane's end is no proof of that: it can come late, or not at all. wrench's
# pid is kept, to end a start that lost its way.
status=$work/status pid=$work/pid
q() { printf '%q' "$1"; }
run="echo \$\$ >$(q "$pid"); exec env -u LINES -u COLUMNS LC_ALL=C $(q "$wrench") $(q "$shop")"
command="sh -c $(q "$run"); echo \$? >$(q "$status")"
pane_closed() { [ "$(pane '#{pane_dead}')" = 1 ]; }

matched=0
for ((start = 1; start <= starts; start++)); do
  rm -f "$status" "$pid"
  if [ $start = 1 ]; then
    # The command is sh's whatever the login shell (nologin, or not POSIX).
    tm start-server \; set -g default-terminal "$terminal_type" \; set -g escape-time 10 \
      \; set -g status off \; set -g remain-on-exit on \; set -g default-shell /bin/sh \
      \; new-session -d -x 80 -y 25 -s test "$command"
  else
    tm respawn-pane -t test "$command"
  fi
  good=1 stuck=0
  for ((i = 0; i < ${#steps[@]}; i += 4)); do
    text=${steps[i]} key=${steps[i + 1]} name=${steps[i + 3]}
    settle=
    [ "$name" = - ] || settle=settle
    if ! shows "$text" $settle; then
      mismatch $start "$name" "the screen never showed \"$text\""
      good=0 stuck=1
      break
    fi
    if [ "$name" != - ] && ! cmp -s "$work/pane" "$work/$name.expected"; then
      mismatch $start "$name" "the screen \"$name\" differs from the headless dump"
      good=0
    fi
    tm send-keys -t test "$key"
  done
  # A start that lost its way is ended here; the next waits for that.
  if [ $stuck = 1 ] || ! wait_for file_exists "$status"; then
    [ ! -s "$pid" ] || kill "$(cat "$pid")" 2>/dev/null || true
    wait_for file_exists "$status" || { fail "start $start: wrench would not end"; exit 1; }
    [ $good = 0 ] || { capture >"$work/pane"; mismatch $start - "wrench did not end after the last key"; }
    good=0
  elif [ $good = 1 ] && [ "$(cat "$status")" != 0 ]; then
    mismatch $start - "wrench ended with status $(cat "$status"), not 0"
    good=0
  fi
  wait_for pane_closed || { fail "start $start: the pane stayed open after wrench"; exit 1; }
  matched=$((matched + good))
done

echo "$matched of $starts starts matched the headless dump ($terminal_type)"
if [ $matched != $starts ]; then
  fail "first mismatch: $first_mismatch"
  if [ -f "$work/mismatch.expected" ]; then
    echo "--- the headless dump:" >&2
    cat "$work/mismatch.expected" >&2
  fi
  echo "--- the pane:" >&2
  cat "$work/mismatch.pane" >&2
  if [ -f "$work/mismatch.expected" ]; then
    echo "--- the difference (headless, pane):" >&2
    diff "$work/mismatch.expected" "$work/mismatch.pane" >&2 || true
  fi
  exit 1
fi
