#!/usr/bin/env bash
# A whole scripted run of wrench (a new completed work order, the service
# invoice made from it and printed, both report builds shown), once per file
# call it makes in its installation, with that call failing: once with
# ENOSPC and once with EIO for every N. Each run must end by itself (no
# crash, no sanitizer report, no hang), must say what failed (the system's
# reason on the screen or on standard error), and must leave data files that
# "wrench check" finds clean.
# usage: io_faults.sh WRENCH FAULT_LIBRARY [JOBS]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
keys='xx{FK0}11Bob{BAT}C{FK0}y{RET}y{RET}{PGD}2{TAB}{TAB}{TAB}12{TAB}50{FK0}y{RET}y{RET}'
keys+='413s{RET}x421s{RET}x5'

# One run with the Nth call failing: prints nothing when all is well, else
# one line saying what went wrong.
run_one() {
  local code=$1 n=$2 work=$3
  local case_dir="$work/$code-$n" shop="$work/$code-$n/shop"
  mkdir -p "$case_dir"
  cp -a "$work/pristine" "$shop"
  local status=0
  env LD_PRELOAD="$library" ASAN_OPTIONS="verify_asan_link_order=0:exitcode=86" \
    UBSAN_OPTIONS="exitcode=86" WRENCH_FAULT_DIR="$shop" WRENCH_FAULT_AT="$n" \
    WRENCH_FAULT_ERRNO="$code" WRENCH_FAULT_TRACE="$case_dir/trace" \
    timeout -k 5 120 "$wrench" "$shop" --headless --keys "$work/keys" \
    --screens-out "$case_dir/screens" >"$case_dir/stdout" 2>"$case_dir/stderr" </dev/null ||
    status=$?
  local call reason
  call=$(sed -n "s/^$n \(.*\) FAILED\$/\1/p" "$case_dir/trace" 2>/dev/null)
  # The start of the reason: a message may be cut at the end of row 25.
  case $code in ENOSPC) reason="No space left" ;; *) reason="Input/output" ;; esac
  local problem=""
  case $status in
    0 | 2 | 3) ;;
    124 | 137) problem="hung (killed after 120 s)" ;;
    *) problem="exit $status: $(grep -m 1 -e 'ERROR' -e 'runtime error' "$case_dir/stderr" || true)" ;;
  esac
  if [ -z "$problem" ] && [ -z "$call" ]; then
    problem="the run never reached call $n"
  fi
  if [ -z "$problem" ] && ! grep -qF "$reason" "$case_dir/screens" "$case_dir/stderr" 2>/dev/null; then
    problem="no message saying \"$reason\""
  fi
  if [ -z "$problem" ]; then
    local check_status=0
    "$wrench" check "$shop" >"$case_dir/check" 2>&1 || check_status=$?
    [ "$check_status" = 0 ] || problem="wrench check exit $check_status: $(head -n 3 "$case_dir/check" | tr '\n' ' ')"
  fi
  if [ -n "$problem" ]; then
    echo "$code $n ($call): $problem"
  else
    rm -rf "$case_dir"
  fi
}

# io_faults.sh --one WRENCH LIBRARY WORK CODE N: one run, for xargs.
if [ "$1" = --one ]; then
  wrench=$2 library=$3
  run_one "$5" "$6" "$4"
  exit 0
fi

wrench=$1 library=$2 jobs=${3:-$(nproc)}
work=$(mktemp -d /tmp/wrench-io-faults-XXXXXX)
[ -n "${WRENCH_FAULT_KEEP:-}" ] && echo "runs kept in $work" >&2 || trap 'rm -rf "$work"' EXIT
printf '%s' "$keys" >"$work/keys"
"$wrench" init "$work/pristine" >/dev/null

# The run without a fault: how many calls there are, and that it ends well.
mkdir -p "$work/count"
cp -a "$work/pristine" "$work/count/shop"
env LD_PRELOAD="$library" ASAN_OPTIONS=verify_asan_link_order=0 \
  WRENCH_FAULT_DIR="$work/count/shop" WRENCH_FAULT_TRACE="$work/count/trace" \
  "$wrench" "$work/count/shop" --headless --keys "$work/keys" </dev/null >/dev/null
calls=$(wc -l <"$work/count/trace")
[ "$calls" -gt 0 ] || { echo "the fault plan counted no file call" >&2; exit 1; }
[ -s "$work/count/shop/print/0001.prn" ] || { echo "the run printed nothing" >&2; exit 1; }

for code in ENOSPC EIO; do
  seq 1 "$calls" | sed "s/^/$code /"
done | xargs -P "$jobs" -n 2 bash "$here/io_faults.sh" --one "$wrench" "$library" "$work" \
  >"$work/problems"

if [ -s "$work/problems" ]; then
  sort -k1,1 -k2,2n "$work/problems" >&2
  echo "$(wc -l <"$work/problems") of $((2 * calls)) runs went wrong (the call failed in brackets)" >&2
  exit 1
fi
echo "$((2 * calls)) runs ($calls file calls, each failed once with ENOSPC and once with EIO): all ended, said why and left clean files"
