# SPDX-License-Identifier: Apache-2.0
# What the tmux tests share; sourced after they have set $check and
# $terminal_type. A private tmux server whose socket lives in the test's own
# work folder (removed on exit), and the polling helpers.

if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is missing: the terminal tests need it (scripts/ensure-packages.sh installs it)" >&2
  exit 1
fi

# A private server, whatever session this runs in.
unset TMUX TMUX_PANE
work=$(mktemp -d)
failures=0

tm() { tmux -u -S "$work/tmux" -f /dev/null "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($terminal_type, $check): $*" >&2
  failures=$((failures + 1))
}

# Polls for a condition (a command) for up to ten seconds.
wait_for() {
  local i
  for ((i = 0; i < 500; i++)); do
    if "$@"; then return 0; fi
    sleep 0.02
  done
  return 1
}

log_lines() { if [ -f "$work/log" ]; then wc -l <"$work/log"; else echo 0; fi; }
file_exists() { [ -s "$1" ]; }
