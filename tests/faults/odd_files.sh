#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Odd things at every name the program and its tools open or write: in turn
# a FIFO, a symbolic link to a file outside the installation (holding the
# same bytes as the file it stands for, when there is one), a character
# device (what /dev/null is; only root makes one, else those rows are left
# out and counted), and, for the outputs a user names, one of the
# installation's record files. A record file, or a file of a backup given to
# restore, may be a link: a shop may keep its data elsewhere, so those are
# read through it. Each row runs one piece of work on a fresh
# demo installation, under a timeout, and must:
#   - end by itself (a timeout is a failure; so is a crash or a sanitizer report),
#   - come out as its row says:
#       refused   the program says why (row 25 or stderr) and a tool exits non-zero
#       stops     the program refuses to start: exit 2, the reason on stderr
#       used      the work is done, with the odd thing left out of it (exit 0)
#       ends      it may be refused or done; only the checks below count
#   - pass the row's checks (";" between them):
#       TEXT        shown on the screen or said on stderr
#       !TEXT       never shown or said
#       =PATH:TEXT  the file PATH (from the row's folder) holds TEXT
#       ~PATH:KIND  PATH is of KIND as find -printf %y says (f, d, l, p, c)
#       @PATH       PATH holds what it held before the work
#       -           nothing more
#   - leave every file outside the installation as it was.
# usage: odd_files.sh WRENCH
set -uo pipefail

wrench=$1
limit=30  # seconds a piece of work may take before it counts as hung

# ---- the table -----------------------------------------------------------------
# name          kind      work     outcome   checks
rows=$(cat <<'TABLE'
readme.txt      fifo      start    refused   File not found - readme.txt
readme.txt      link      start    refused   File not found - readme.txt
readme.txt      device    start    refused   File not found - readme.txt
co_info.dat     fifo      start    refused   co_info.dat: not a regular file
co_info.dat     link      start    refused   co_info.dat: a symbolic link
co_info.dat     device    start    refused   co_info.dat: not a regular file
wo.dat          fifo      order    refused   wo.dat
wo.dat          device    order    refused   wo.dat
wo.dat          fifo      check    refused   wo.dat
wo.dat          link      check    used      -
wo.dat          device    check    refused   wo.dat
inv.dat         fifo      reports  refused   inv.dat
inv.dat         link      reports  used      -
inv.dat         device    reports  refused   inv.dat
inv.dat         fifo      check    refused   inv.dat
inv.dat         link      check    used      -
inv.dat         device    check    refused   inv.dat
40000.dat       fifo      reports  refused   40000.dat
40000.dat       link      reports  used      -
40000.dat       device    reports  refused   40000.dat
40000.dat       fifo      check    refused   40000.dat
40000.dat       link      check    used      -
40000.dat       device    check    refused   40000.dat
open.rep        fifo      reports  refused   open.rep could not be written: not a regular file;~shop/open.rep:p
open.rep        link      reports  used      ~shop/open.rep:f;=shop/open.rep:Report of Open Calls
open.rep        device    reports  refused   open.rep could not be written: not a regular file;~shop/open.rep:c
assigned.rep    fifo      reports  refused   assigned.rep could not be written: not a regular file
assigned.rep    link      reports  used      ~shop/assigned.rep:f;=shop/assigned.rep:Report of Assigned Calls
assigned.rep    device    reports  refused   assigned.rep could not be written: not a regular file
complete.rep    fifo      reports  refused   complete.rep could not be written: not a regular file
complete.rep    link      reports  used      ~shop/complete.rep:f;=shop/complete.rep:Report of Completed Calls
complete.rep    device    reports  refused   complete.rep could not be written: not a regular file
open.inv        fifo      reports  refused   open.inv cannot be written: not a regular file;~shop/open.inv:p
open.inv        link      reports  used      ~shop/open.inv:f;=shop/open.inv:Report of Open Invoices
open.inv        device    reports  refused   open.inv cannot be written: not a regular file
paid.inv        fifo      reports  refused   paid.inv cannot be written: not a regular file
paid.inv        link      reports  used      ~shop/paid.inv:f;=shop/paid.inv:Report of Paid Invoices
paid.inv        device    reports  refused   paid.inv cannot be written: not a regular file
.wrench-lock    fifo      start    stops     .wrench-lock
.wrench-lock    link      start    stops     .wrench-lock
.wrench-lock    device    start    stops     .wrench-lock
wo.dat-journal  fifo      start    refused   wo.dat-journal;@shop/wo.dat
wo.dat-journal  link      start    refused   wo.dat-journal;@shop/wo.dat
wo.dat-journal  device    start    refused   wo.dat-journal;@shop/wo.dat
inv.dat-journal fifo      start    refused   inv.dat-journal;@shop/inv.dat
inv.dat-journal link      start    refused   inv.dat-journal;@shop/inv.dat
inv.dat-journal device    start    refused   inv.dat-journal;@shop/inv.dat
40000.dat-journal fifo    start    refused   40000.dat-journal;@shop/40000.dat
40000.dat-journal link    start    refused   40000.dat-journal;@shop/40000.dat
40000.dat-journal device  start    refused   40000.dat-journal;@shop/40000.dat
print           fifo      order    refused   Not printed: print: Not a directory;~shop/print:p
print           link      order    refused   Not printed: print: a symbolic link
print           device    order    refused   Not printed: print: Not a directory
print/0001.prn  fifo      order    used      !Not printed;=shop/print/0002.prn:Bob;~shop/print/0001.prn:p
print/0001.prn  link      order    used      !Not printed;=shop/print/0002.prn:Bob;~shop/print/0001.prn:l
print/0001.prn  device    order    used      !Not printed;=shop/print/0002.prn:Bob;~shop/print/0001.prn:c
print/0001.pdf  link      order    used      !PDF not made;=shop/print/0002.prn:Bob;~shop/print/0001.pdf:l
--printer       fifo      order    stops     a FIFO cannot be the printer
--printer       link      order    stops     a symbolic link; name the file itself
--printer       device    order    used      !Not printed;~printer.prn:c
--printer       record    order    stops     wo.dat: one of the installation's own files;@shop/wo.dat
--printer       hardlink  order    stops     alias.dat: one of the installation's own files;@shop/wo.dat
export-o        fifo      export   refused   out.csv;~out.csv:p
export-o        link      export   refused   ~out.csv:l
export-o        device    export   refused   ~out.csv:c
export-o        record    export   refused   wo.dat;@shop/wo.dat
print-o         fifo      print    refused   out.pdf;~out.pdf:p
print-o         link      print    refused   ~out.pdf:l
print-o         device    print    refused   ~out.pdf:c
print-o         record    print    refused   wo.dat;@shop/wo.dat
backup/wo.dat   fifo      restore  refused   wo.dat;@shop/wo.dat
backup/wo.dat   link      restore  used      @shop/wo.dat
backup/wo.dat   device    restore  refused   wo.dat;@shop/wo.dat
backup/SHA256SUMS fifo    restore  refused   SHA256SUMS;@shop/wo.dat
backup/SHA256SUMS link    restore  used      @shop/wo.dat
backup/SHA256SUMS device  restore  refused   SHA256SUMS;@shop/wo.dat
TABLE
)

# ---- the pieces of work --------------------------------------------------------
# Keys: past the readme and the banner, the company form taken as it is, then:
declare -A keys=(
  [start]='xx{FK0}5'
  # a new completed work order for Bob saved, no invoice, its job sheet printed
  [order]='xx{FK0}11Bob{BAT}C{FK0}y{RET}n{RET}y{RET}5'
  # each report built, shown on the screen and printed
  [reports]='xx{FK0}411s{RET}x411p{RET}412s{RET}x412p{RET}413s{RET}x413p{RET}421s{RET}x421p{RET}422s{RET}x422p{RET}5'
)

# The program or the tool, with sanitizer reports told apart by their exit.
run() {
  env ASAN_OPTIONS="exitcode=86" UBSAN_OPTIONS="exitcode=86" \
    timeout -k 5 "$limit" "$wrench" "$@"
}

# work CASE ENTRY WORK NAME: the work, its output in CASE/screens, CASE/screen, CASE/stderr.
work() {
  local case=$1 entry=$2 what=$3 name=$4
  local program=(run "$case/shop" --headless --keys "$case/keys" --screens-out "$case/screens"
    --screen-out "$case/screen")
  case $what in
    start | order | reports)
      printf '%s' "${keys[$what]}" >"$case/keys"
      if [ "$name" = --printer ]; then program+=(--printer "$entry"); fi
      "${program[@]}" ;;
    check) run check "$case/shop" ;;
    export) run export "$case/shop" workorders -o "$entry" ;;
    print) run print "$case/job.prn" -o "$entry" ;;
    restore) run restore "$case/shop" "$case/backup" ;;
  esac >"$case/stdout" 2>"$case/stderr" </dev/null
}

# Where a row's odd thing stands.
entry_of() {
  local case=$1 name=$2
  case $name in
    --printer) echo "$case/printer.prn" ;;
    export-o) echo "$case/out.csv" ;;
    print-o) echo "$case/out.pdf" ;;
    backup/*) echo "$case/$name" ;;
    *) echo "$case/shop/$name" ;;
  esac
}

# put KIND ENTRY CASE: makes the odd thing; prints the path the work is to
# be given (the entry, or the record file it names instead); fails when it
# cannot be made here.
put() {
  local kind=$1 entry=$2 case=$3
  case $kind in
    fifo) rm -rf "$entry" && mkfifo "$entry" ;;
    link)
      # The same bytes outside, so that only the link tells them apart.
      local target
      target="$case/outside/$(basename "$entry")"
      if [ -d "$entry" ] || [ "$(basename "$entry")" = print ]; then
        mkdir -p "$target"
      elif [ -f "$entry" ]; then
        cp "$entry" "$target"
      else
        printf 'outside, never to be written\r\n' >"$target"
      fi
      rm -rf "$entry" && ln -s "$target" "$entry" ;;
    device)
      [ "$(id -u)" = 0 ] || return 1
      rm -rf "$entry" && mknod "$entry" c 1 3 ;;
    record) entry="$case/shop/wo.dat" ;;
    hardlink) ln "$case/shop/wo.dat" "$case/alias.dat" && entry="$case/alias.dat" ;;
  esac || return 1
  echo "$entry"
}

# What a folder holds, names, kinds and bytes, to tell it unchanged.
snapshot() {
  (cd "$1" && find . -printf '%p %y %s\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# check CASE TEST: prints what is wrong, if anything.
check() {
  local case=$1 test=$2 path text
  case $test in
    "" | -) ;;
    !*) ! grep -sqF -- "${test#!}" "$case/screens" "$case/screen" "$case/stderr" ||
          echo "says \"${test#!}\"" ;;
    =*) path=${test#=}; text=${path#*:}; path=${path%%:*}
        grep -sqF -- "$text" "$case/$path" || echo "$path lacks \"$text\"" ;;
    ~*) path=${test#\~}; text=${path#*:}; path=${path%%:*}
        [ "$(find "$case/$path" -maxdepth 0 -printf %y 2>/dev/null)" = "$text" ] ||
          echo "$path is not of kind $text" ;;
    @*) path=${test#@}
        cmp -s "$case/$path" "$case/before/$(basename "$path")" || echo "$path changed" ;;
    *) grep -sqF -- "$test" "$case/screens" "$case/screen" "$case/stderr" ||
         echo "nothing says \"$test\"" ;;
  esac
}

# ---- the rows --------------------------------------------------------------------

work_dir=$(mktemp -d /tmp/wrench-odd-files-XXXXXX)
if [ -n "${WRENCH_ODD_KEEP:-}" ]; then echo "rows kept in $work_dir" >&2; else
  trap 'rm -rf "$work_dir"' EXIT; fi
template="$work_dir/template"
"$wrench" init "$template/shop" --demo >/dev/null || { echo "wrench init failed" >&2; exit 1; }
# A readme that names no file, so that only a message can name one.
printf 'The shop.\r\n' >"$template/shop/readme.txt"
printf 'a saved job\r\n\f' >"$template/job.prn"  # for wrench print
mkdir -p "$template/outside" "$template/before"
printf 'outside, never to be written\r\n' >"$template/outside/unrelated.txt"
cp "$template/shop/"*.dat "$template/before/"

failures=0 passed=0 skipped=0 n=0
while read -r name kind what outcome checks; do
  [ -z "$name" ] && continue
  n=$((n + 1))
  case_dir="$work_dir/$n"
  cp -a "$template" "$case_dir"
  entry=$(entry_of "$case_dir" "$name")
  [ "$what" = restore ] && "$wrench" backup "$case_dir/shop" --to "$case_dir/backup" >/dev/null
  [[ "$name" = print/* ]] && mkdir -p "$case_dir/shop/print"
  if ! given=$(put "$kind" "$entry" "$case_dir"); then
    skipped=$((skipped + 1))
    continue
  fi
  outside_before=$(snapshot "$case_dir/outside")
  status=0
  work "$case_dir" "$given" "$what" "$name" || status=$?
  problems=()
  case $status in
    124 | 137) problems+=("hung (killed after $limit s)") ;;
    86) problems+=("a sanitizer report") ;;
  esac
  tool=1
  case $what in start | order | reports) tool=0 ;; esac
  case $outcome in
    refused) [ $tool = 1 ] && [ "$status" = 0 ] && problems+=("exit 0 after a refusal") ;;
    stops) [ "$status" = 2 ] || problems+=("exit $status, not 2") ;;
    used) [ "$status" = 0 ] || problems+=("exit $status, not 0") ;;
    ends) ;;
  esac
  IFS=';' read -r -a tests <<<"$checks"
  for test in "${tests[@]}"; do
    found=$(check "$case_dir" "$test")
    [ -n "$found" ] && problems+=("$found")
  done
  [ "$(snapshot "$case_dir/outside")" = "$outside_before" ] ||
    problems+=("a file outside the installation changed")
  if [ ${#problems[@]} -gt 0 ]; then
    failures=$((failures + 1))
    said=$(IFS=';'; echo "${problems[*]}")
    printf '%-18s %-8s %-8s %-8s: %s\n' "$name" "$kind" "$what" "$outcome" "${said//;/; }" >&2
  else
    passed=$((passed + 1))
    [ -n "${WRENCH_ODD_KEEP:-}" ] || rm -rf "$case_dir"
  fi
done <<<"$rows"

[ "$skipped" = 0 ] || echo "$skipped rows left out: a device node needs root" >&2
if [ "$failures" != 0 ]; then
  echo "$failures of $((failures + passed)) rows went wrong" >&2
  exit 1
fi
echo "$passed rows: each ended by itself, came out as its row says and left the files outside as they were"
