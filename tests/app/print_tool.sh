#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# print_tool.sh WRENCH OUT-DIR: "wrench print" end to end. A saved stream
# becomes a PDF beside it or where -o says, the same bytes from run to run;
# --help exits 0; every usage error and every file it cannot read or write
# ends with status 2, one line on standard error, and no PDF.
set -u
wrench=$1 out=$2
rm -rf "$out" && mkdir -p "$out/folder" && cd "$out" || exit 1
failed=0
fail() { echo "FAILED: $*"; failed=1; }

printf 'JOB SHEET\r\n\tWork order 7\r\nTotal\r_____\f2nd page\r\n' > job.prn
echo 'not a folder' > file

# expect STATUS TEXT ARGS...: "wrench print ARGS" ends with STATUS, and TEXT
# is standard error's one line ("": standard error stays empty).
expect() {
  local status=$1 text=$2
  shift 2
  "$wrench" print "$@" > stdout 2> stderr
  local got=$?
  if [ "$got" != "$status" ]; then
    fail "wrench print $* ended with $got, not $status"
  elif [ -z "$text" ] && [ -s stderr ]; then
    fail "wrench print $* said: $(cat stderr)"
  elif [ -n "$text" ] && [ "$(cat stderr)" != "wrench print: $text" ]; then
    fail "wrench print $* said '$(cat stderr)', not 'wrench print: $text'"
  fi
}

expect 0 "" job.prn
[ -f job.pdf ] || fail "no job.pdf beside job.prn"
[ "$(pdftotext job.pdf - | head -n 1)" = "JOB SHEET" ] || fail "job.pdf does not begin with JOB SHEET"
[ "$(pdftoppm -r 4 job.pdf page && ls page-* | wc -l)" = 2 ] || fail "job.pdf has not two pages"
expect 0 "" -o folder/again.pdf "$out/job.prn"
cmp -s job.pdf folder/again.pdf || fail "two runs made different PDFs"
[ -z "$(find . -name '.*.tmp')" ] || fail "a temporary file was left behind"

expect 0 "" --help
grep -q '^usage: wrench print FILE.prn \[-o FILE.pdf\]$' stdout || fail "--help shows no usage line"
"$wrench" --help | grep -q 'wrench print FILE.prn' || fail "wrench --help does not name wrench print"

help="(see wrench print --help)"
expect 2 "no stream file given $help"
expect 2 "unknown option --out $help" job.prn --out x.pdf
expect 2 "-o needs a file $help" job.prn -o
expect 2 "more than one stream file given $help" job.prn other.prn
expect 2 "job.prn is the stream itself; name another with -o $help" job.prn -o job.prn
expect 2 "none.prn: No such file or directory" none.prn
expect 2 "folder: Is a directory" folder -o folder.pdf
expect 2 "missing/x.pdf: No such file or directory" job.prn -o missing/x.pdf
expect 2 "file/x.pdf: Not a directory" job.prn -o file/x.pdf
expect 2 "folder: Is a directory" job.prn -o folder
for pdf in none.pdf folder.pdf missing file/x.pdf; do
  [ -e "$pdf" ] && fail "$pdf was written"
done
[ "$(cat file)" = 'not a folder' ] || fail "file was changed"

[ $failed = 0 ] && echo "wrench print: every case passed"
exit $failed
