#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every file call of a piece of work failing in turn: the work is run once
# per call it makes on its files, with that call failing, once with ENOSPC
# and once with EIO for every N. The pieces of work:
#   run      the program, scripted: a new completed work order, the service
#            invoice made from it and printed (its PDF too), both report
#            builds shown; each report left must be whole (what a build
#            without faults makes of the same records), none cut
#   edits    the program, scripted, on a demo installation: a work order
#            looked up and its job sheet printed, another edited and saved, a
#            new stand-alone invoice saved and printed
#   printer  the same with --printer FILE: each job appended to one file
#   init     wrench init --demo
#   backup   wrench backup --to a new folder
#   restore  wrench restore from a backup, over changed files
#   export   wrench export -o a file
#   check, find, aging   the tools that only read
# Each run must end by itself (no crash, no sanitizer report, no hang), must
# say what failed (the system's reason on the screen or on standard error),
# must not report a success that did not happen, and must leave the files
# whole: "wrench check" finds the installation clean, and what the work
# writes is there whole or not at all.
# usage: io_faults.sh WRENCH FAULT_LIBRARY [JOBS [WORK...]]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
keys='xx{FK0}11Bob{BAT}C{FK0}y{RET}y{RET}{PGD}2{TAB}{TAB}{TAB}12{TAB}50{FK0}y{RET}y{RET}'
keys+='413s{RET}x421s{RET}x5'
edit_keys='xx{FK0}2110001{FK0}{ESC}y{RET}3110002{FK0}Fred{FK0}y{RET}n{RET}'
edit_keys+='12{PGD}1{TAB}{TAB}{TAB}5{FK0}y{RET}y{RET}5'
# Both report builds, and nothing else: what the reports of some record
# files are.
report_keys='xx{FK0}413s{RET}x421s{RET}x5'
reports=(open.rep assigned.rep complete.rep open.inv paid.inv)
all_work=(run edits printer init backup restore export check find aging)

# ---- the pieces of work ------------------------------------------------------
# prepare_WORK FILES: the files the work starts from, made without faults.
# do_WORK FILES CASE: the work itself, its standard error in CASE/stderr.
# verify_WORK FILES CASE STATUS: prints what is wrong with what it left.

# wrench under the fault plan: the calls on FILES count, the Nth fails.
fault_dir="" fault_at=0 fault_code=EIO fault_trace=/dev/null
faulty() {
  env LD_PRELOAD="$library" ASAN_OPTIONS="verify_asan_link_order=0:exitcode=86" \
    UBSAN_OPTIONS="exitcode=86" WRENCH_FAULT_DIR="$fault_dir" WRENCH_FAULT_AT="$fault_at" \
    WRENCH_FAULT_ERRNO="$fault_code" WRENCH_FAULT_TRACE="$fault_trace" \
    timeout -k 5 120 "$wrench" "$@"
}

record_files=(wo.dat inv.dat 40000.dat)

check_clean() {  # FILES/shop must be a clean installation
  "$wrench" check "$1/shop" >"$2/check" 2>&1 ||
    echo "wrench check exit $?: $(head -n 3 "$2/check" | tr '\n' ' ')"
}

prepare_run() { "$wrench" init "$1/shop" >/dev/null; }
do_run() {
  faulty "$1/shop" --headless --keys "$work/keys" --screens-out "$2/screens" \
    >"$2/stdout" 2>"$2/stderr" </dev/null
}
# Every report there is whole: what a build without faults makes of the
# same record files. No file a report was built in is left beside it.
verify_reports() {
  local shop=$1/shop rebuilt=$2/rebuilt name any=0 stray
  stray=$(ls -A "$shop" | grep -E '^\..*-[0-9]+-[0-9]+\.(rep|inv)$')
  [ -z "$stray" ] || echo "left beside the reports: $stray"
  for name in "${reports[@]}"; do [ -e "$shop/$name" ] && any=1; done
  [ $any = 1 ] || return 0
  mkdir -p "$rebuilt"
  cp "$shop"/{wo.dat,inv.dat,40000.dat,co_info.dat,GRAPHICS.LBR,readme.txt} "$rebuilt"/
  "$wrench" "$rebuilt" --headless --keys "$work/report_keys" >/dev/null 2>&1 </dev/null
  for name in "${reports[@]}"; do
    [ -e "$shop/$name" ] || continue
    cmp -s "$shop/$name" "$rebuilt/$name" || echo "$name is not the whole report of the records"
  done
}

verify_run() {
  case $3 in 0 | 2 | 3) ;; *) echo "exit $3" ;; esac
  check_clean "$1" "$2"
  verify_reports "$1" "$2"
}

prepare_edits() { "$wrench" init "$1/shop" --demo >/dev/null; }
do_edits() {
  faulty "$1/shop" --headless --keys "$work/edit_keys" --screens-out "$2/screens" \
    >"$2/stdout" 2>"$2/stderr" </dev/null
}
verify_edits() { verify_run "$@"; }

# The jobs the edits print, as the spool folder keeps them, to tell a whole
# job in the printer file from part of one.
prepare_printer() {
  prepare_edits "$1"
  cp -a "$1/shop" "$1/spooled"
  "$wrench" "$1/spooled" --headless --keys "$work/edit_keys" >/dev/null </dev/null
  mv "$1/spooled/print" "$1/jobs"
  rm -rf "$1/spooled"
}
do_printer() {
  faulty "$1/shop" --headless --keys "$work/edit_keys" --printer "$1/printed" \
    --screens-out "$2/screens" >"$2/stdout" 2>"$2/stderr" </dev/null
}
verify_printer() {
  # The file holds whole jobs only: both, one of them, or none.
  local printed="" one
  [ -e "$1/printed" ] && printed=$(od -An -c "$1/printed")
  local whole=0
  for one in "" 0001 0002 both; do
    local expected=""
    case $one in
      0001 | 0002) expected=$(od -An -c "$1/jobs/$one.prn") ;;
      both) expected=$(cat "$1/jobs/0001.prn" "$1/jobs/0002.prn" | od -An -c) ;;
    esac
    [ "$printed" = "$expected" ] && whole=1
  done
  [ "$whole" = 1 ] || echo "the printer file holds part of a job"
  verify_run "$@"
}

prepare_init() { :; }
do_init() { faulty init "$1/shop" --demo >/dev/null 2>"$2/stderr"; }
verify_init() {
  # All or nothing: a whole installation, or no folder left behind.
  case $3 in
    0) check_clean "$1" "$2" ;;
    2) [ ! -e "$1/shop" ] || echo "a failed init left $(ls -A "$1/shop" | tr '\n' ' ')" ;;
    *) echo "exit $3" ;;
  esac
}

prepare_backup() { "$wrench" init "$1/shop" --demo >/dev/null; }
do_backup() { faulty backup "$1/shop" --to "$1/saved" >/dev/null 2>"$2/stderr"; }
verify_backup() {
  case $3 in
    0) (cd "$1/saved" && sha256sum --quiet -c SHA256SUMS) >/dev/null 2>&1 ||
         echo "a backup reported written does not verify" ;;
    2) [ ! -e "$1/saved" ] || echo "a failed backup left $1/saved" ;;
    *) echo "exit $3" ;;
  esac
  check_clean "$1" "$2"
}

prepare_restore() {
  "$wrench" init "$1/shop" --demo >/dev/null
  "$wrench" backup "$1/shop" --to "$1/saved" >/dev/null
  # The files to be replaced differ from the backup's.
  "$wrench" init "$1/other" >/dev/null
  for name in "${record_files[@]}"; do cp "$1/other/$name" "$1/shop/$name"; done
  rm -rf "$1/other"
  mkdir -p "$1/before"
  for name in "${record_files[@]}"; do cp "$1/shop/$name" "$1/before/$name"; done
}
do_restore() { faulty restore "$1/shop" "$1/saved" >/dev/null 2>"$2/stderr"; }
verify_restore() {
  # Each record file is wholly the old one or wholly the backup's; after a
  # restore reported done, all of them the backup's.
  local name
  for name in "${record_files[@]}"; do
    if cmp -s "$1/shop/$name" "$1/saved/$name"; then continue; fi
    [ "$3" != 0 ] && cmp -s "$1/shop/$name" "$1/before/$name" && continue
    echo "$name is neither the old file nor the backup's"
  done
  case $3 in 0 | 2) ;; *) echo "exit $3" ;; esac
  check_clean "$1" "$2"
}

prepare_export() {
  "$wrench" init "$1/shop" --demo >/dev/null
  "$wrench" export "$1/shop" workorders -o "$1/expected.csv"
}
do_export() { faulty export "$1/shop" workorders -o "$1/out.csv" 2>"$2/stderr"; }
verify_export() {
  case $3 in
    0) cmp -s "$1/out.csv" "$1/expected.csv" || echo "an export reported written differs" ;;
    2) [ ! -e "$1/out.csv" ] || echo "a failed export left out.csv" ;;
    *) echo "exit $3" ;;
  esac
  local stray
  stray=$(ls -A "$1" | grep -v -x -e shop -e expected.csv -e out.csv)
  [ -z "$stray" ] || echo "left behind: $stray"
  check_clean "$1" "$2"
}

# The tools that only read: a failure ends them with exit 2, or, where they
# can do without the call (the lock they take for a moment), they say so
# and give what they give without a fault.
prepare_check() { "$wrench" init "$1/shop" --demo >/dev/null; }
do_check() { faulty check "$1/shop" >"$2/stdout" 2>"$2/stderr"; }
verify_reader() {
  # The output names the installation: compared with that name taken out.
  local expected same=other
  expected=$(sed "s|$work/$1-count/files|FILES|g" "$work/$1-count/stdout")
  [ "$(sed "s|$2|FILES|g" "$3/stdout")" = "$expected" ] && same=the
  if [ "$4" != 2 ] && ! { [ "$4" = 0 ] && [ $same = the ]; }; then
    echo "exit $4 with $same output"
  fi
  check_clean "$2" "$3"
}
verify_check() { verify_reader check "$@"; }
prepare_find() { prepare_check "$@"; }
do_find() { faulty find "$1/shop" bob >"$2/stdout" 2>"$2/stderr"; }
verify_find() { verify_reader find "$@"; }
prepare_aging() { prepare_check "$@"; }
do_aging() { faulty aging "$1/shop" --as-of 12/31/2026 >"$2/stdout" 2>"$2/stderr"; }
verify_aging() { verify_reader aging "$@"; }

# ---- one run -------------------------------------------------------------------

# The work with its Nth call failing: prints nothing when all is well, else
# one line saying what went wrong.
run_one() {
  local what=$1 code=$2 n=$3
  local case_dir="$work/$what-$code-$n"
  local files="$case_dir/files"
  mkdir -p "$case_dir"
  cp -a "$work/$what-start" "$files"
  local status=0
  fault_dir=$files fault_at=$n fault_code=$code fault_trace="$case_dir/trace"
  do_"$what" "$files" "$case_dir" || status=$?
  local call reason problems=""
  call=$(sed -n "s/^$n \(.*\) FAILED\$/\1/p" "$case_dir/trace" 2>/dev/null)
  # The reason whole: a message cut at the end of row 25 would not show it.
  case $code in ENOSPC) reason="No space left on device" ;; *) reason="Input/output error" ;; esac
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    problems="hung (killed after 120 s)"
  elif [ -z "$call" ]; then
    problems="the work never reached call $n"
  elif ! grep -sqF "$reason" "$case_dir/screens" "$case_dir/stderr"; then
    problems="no message saying \"$reason\" (exit $status)"
  fi
  problems+=$(verify_"$what" "$files" "$case_dir" "$status" | sed 's/^/; /')
  if [ -n "$problems" ]; then
    echo "$what $code $n ($call): ${problems#; }"
  else
    rm -rf "$case_dir"
  fi
}

# io_faults.sh --one WRENCH LIBRARY WORK_DIR WHAT CODE N: one run, for xargs.
if [ "${1:-}" = --one ]; then
  wrench=$2 library=$3 work=$4
  run_one "$5" "$6" "$7"
  exit 0
fi

wrench=$1 library=$2 jobs=${3:-$(nproc)}
shift $(($# < 3 ? $# : 3))
chosen=("$@")
[ ${#chosen[@]} -gt 0 ] || chosen=("${all_work[@]}")
work=$(mktemp -d /tmp/wrench-io-faults-XXXXXX)
if [ -n "${WRENCH_FAULT_KEEP:-}" ]; then
  echo "runs kept in $work" >&2
else
  trap 'rm -rf "$work"' EXIT
fi
printf '%s' "$keys" >"$work/keys"
printf '%s' "$edit_keys" >"$work/edit_keys"
printf '%s' "$report_keys" >"$work/report_keys"

# Each work once without a fault: how many calls it makes, and that it
# succeeds then.
total=0
for what in "${chosen[@]}"; do
  mkdir -p "$work/$what-start" "$work/$what-count"
  prepare_"$what" "$work/$what-start" || { echo "$what: cannot prepare" >&2; exit 1; }
  cp -a "$work/$what-start/." "$work/$what-count/files"
  status=0
  fault_dir="$work/$what-count/files" fault_at=0 fault_trace="$work/$what-count/trace"
  do_"$what" "$work/$what-count/files" "$work/$what-count" || status=$?
  [ "$status" = 0 ] || { echo "$what fails without a fault (exit $status)" >&2; exit 1; }
  calls=$(wc -l <"$work/$what-count/trace")
  [ "${calls:-0}" -gt 0 ] || { echo "$what: the fault plan counted no file call" >&2; exit 1; }
  echo "$what: $calls file calls"
  total=$((total + calls))
  for code in ENOSPC EIO; do seq 1 "$calls" | sed "s/^/$what $code /"; done >>"$work/plan"
done
# The scripted runs must print what they are meant to, else they test less.
for check_print in run:0001 edits:0002; do
  [[ " ${chosen[*]} " == *" ${check_print%:*} "* ]] || continue
  [ -s "$work/${check_print%:*}-count/files/shop/print/${check_print#*:}.pdf" ] ||
    { echo "the scripted ${check_print%:*} printed less than it should" >&2; exit 1; }
done

xargs -P "$jobs" -n 3 bash "$here/io_faults.sh" --one "$wrench" "$library" "$work" \
  <"$work/plan" >"$work/problems"

if [ -s "$work/problems" ]; then
  sort -k1,1 -k2,2 -k3,3n "$work/problems" >&2
  echo "$(wc -l <"$work/problems") of $((2 * total)) runs went wrong (the call failed in brackets)" >&2
  exit 1
fi
echo "$((2 * total)) runs ($total file calls, each failed once with ENOSPC and once with EIO): all ended, said why and left whole files"
