#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# One wrench per installation: the first runs on a real terminal under tmux;
# a second, headless, on the same installation is refused with exit 2 and
# says the installation is in use. After the first is killed with SIGKILL
# the lock is gone with it (its file stays) and the next start runs. While it
# runs, check works and backup and restore are refused.
# usage: lock.sh WRENCH
set -euo pipefail

terminal_type=tmux-256color
wrench=$1
check=lock
source "$(dirname "$0")/../terminal/tmux_common.sh"

screen_has() { tm capture-pane -p -t test | grep -qF -- "$1"; }

"$wrench" init "$work/shop" --demo >/dev/null
"$wrench" backup "$work/shop" --to "$work/saved" >/dev/null
printf 'xx{FK0}5' >"$work/quit.keys"
tm start-server \; set -g default-terminal "$terminal_type" \; set -g status off \
  \; new-session -d -x 80 -y 25 -s test "exec $(printf '%q' "$wrench") $(printf '%q' "$work/shop")"
wait_for screen_has "Press any key to continue" || { fail "the first wrench never started"; exit 1; }
first=$(tm display-message -p -t test '#{pane_pid}')

status=0
"$wrench" "$work/shop" --headless --keys "$work/quit.keys" 2>"$work/stderr" || status=$?
[ "$status" = 2 ] || fail "the second wrench exited $status, not 2"
grep -qF "is in use by another wrench" "$work/stderr" || fail "no in-use message: $(cat "$work/stderr")"
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "the message is not one line"

# The tools that only read work while it runs; backup, which could copy a
# save half made, and restore refuse.
"$wrench" check "$work/shop" >/dev/null || fail "check did not work while wrench ran"
status=0
"$wrench" backup "$work/shop" --to "$work/copy" 2>"$work/stderr" || status=$?
[ "$status" = 2 ] || fail "backup exited $status while wrench ran, not 2"
grep -qF "in use" "$work/stderr" || fail "backup did not say the installation is in use: $(cat "$work/stderr")"
[ ! -e "$work/copy" ] || fail "a refused backup left $work/copy"
status=0
"$wrench" restore "$work/shop" "$work/saved" 2>"$work/stderr" || status=$?
[ "$status" = 2 ] || fail "restore exited $status while wrench ran, not 2"
grep -qF "in use" "$work/stderr" || fail "restore did not say the installation is in use: $(cat "$work/stderr")"

kill -KILL "$first"
wait_for eval '! kill -0 '"$first"' 2>/dev/null' || fail "the first wrench did not die"
[ -e "$work/shop/.wrench-lock" ] || fail "the lock file went away"
status=0
"$wrench" "$work/shop" --headless --keys "$work/quit.keys" 2>"$work/stderr" || status=$?
[ "$status" = 0 ] || fail "after the kill wrench exited $status: $(cat "$work/stderr")"
[ "$failures" = 0 ] || exit 1
echo "the installation lock passed"
