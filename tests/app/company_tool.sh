#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# "wrench company" end to end, headless: F10 writes exactly the values typed,
# 132 characters, and changes nothing else in the installation; Esc, and a
# run whose keys ran out, leave co_info.dat byte for byte; a co_info.dat
# that is a FIFO, a symbolic link or a folder is refused, one not there yet
# is made by F10 alone; the installation
# in use by another wrench is refused; usage errors end with status 2 and
# one line on standard error. At start-up, a co_info.dat that is not 132
# characters on one line is said on row 25.
# usage: company_tool.sh WRENCH
set -uo pipefail
wrench=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

"$wrench" init shop --demo >/dev/null || { echo "wrench init failed" >&2; exit 1; }
cp shop/co_info.dat demo-co_info.dat

# keys TEXT: a keys file holding TEXT, for the run that follows.
keys() { printf '%s' "$1" >"$work/keys"; }
# company STATUS ARGS...: wrench company shop --headless with the keys above.
company() {
  local status=$1 got=0
  shift
  "$wrench" company shop --headless --keys "$work/keys" "$@" >stdout 2>stderr || got=$?
  [ "$got" = "$status" ] || fail "wrench company ($(cat keys)) ended with $got, not $status: $(cat stderr)"
}
# Everything of the installation but co_info.dat (and the lock file, made at
# the first run), with the folder's listing.
others() { (cd shop && ls -A | grep -v '^\.wrench-lock$' && sha256sum wo.dat inv.dat 40000.dat readme.txt GRAPHICS.LBR); }
pad() { printf "%-$2s" "$1"; }

# F10: the values typed, each padded to its width, and nothing else.
keys ''
company 3
others >before
keys 'Acme Repair{TAB}9 Oak Ave{TAB}Springfield{TAB}il{TAB}62701{TAB}(217) 555-0100{FK0}'
company 0
expected="$(pad 'Acme Repair' 40)$(pad '9 Oak Ave' 40)$(pad Springfield 25)IL62701$(pad '(217) 555-0100' 20)"
[ "$(cat shop/co_info.dat)" = "$expected" ] || fail "F10 wrote '$(cat shop/co_info.dat)'"
[ "$(wc -c <shop/co_info.dat)" = 132 ] || fail "F10 wrote $(wc -c <shop/co_info.dat) characters, not 132"
others >after
cmp -s before after || fail "F10 changed more than co_info.dat: $(diff before after)"
grep -qx 'wrench company: co_info.dat written' stdout || fail "F10 said: $(cat stdout)"

# The values on file are what the form opens with: F10 alone writes them back.
cp demo-co_info.dat shop/co_info.dat
keys '{FK0}'
company 0 --screen-out "$work/screen"
cmp -s shop/co_info.dat demo-co_info.dat || fail "F10 without a change rewrote '$(cat shop/co_info.dat)'"
grep -qF 'Riverside Appliance & TV Repair' screen || fail "the form did not show the values on file"

# Esc, and keys that run out, leave the file byte for byte, whatever its shape.
printf 'Acme\n1 Main\r\nTown\n' >odd-co_info.dat
for file in demo-co_info.dat odd-co_info.dat; do
  for typed in 'Zed{TAB}Elm St{ESC}' 'Zed{TAB}Elm St'; do
    cp "$file" shop/co_info.dat
    keys "$typed"
    case "$typed" in *'{ESC}') company 0 ;; *) company 3 ;; esac
    cmp -s shop/co_info.dat "$file" || fail "'$typed' changed $file into '$(cat shop/co_info.dat)'"
  done
done
# F10 on a file of another shape writes it as the program writes it: a line
# end a value was read with is a blank.
cp odd-co_info.dat shop/co_info.dat
keys '{FK0}'
company 0
[ "$(cat shop/co_info.dat)" = "$(pad Acme 40)$(pad '1 Main' 40)$(pad Town 25)$(pad '' 27)" ] || fail "F10 on a file of another shape wrote '$(cat -A shop/co_info.dat)'"
[ -z "$(ls -A shop | grep -v -e '^\.wrench-lock$' -e '\.dat$' -e '^readme.txt$' -e '^GRAPHICS.LBR$')" ] ||
  fail "a temporary file was left: $(ls -A shop)"

# No regular file at co_info.dat: refused, left as it was, nothing made.
cp demo-co_info.dat target
while IFS='|' read -r kind make said; do
  rm -rf shop/co_info.dat
  eval "$make"
  keys 'Zed{FK0}'
  company 2
  [ "$(cat stderr)" = "wrench company: co_info.dat: $said; nothing changed" ] ||
    fail "a $kind at co_info.dat: said '$(cat stderr)'"
  cmp -s target demo-co_info.dat || fail "a $kind at co_info.dat: its target changed"
  [ ! -e shop/co_info.dat.new ] || fail "a $kind at co_info.dat: a temporary file was left"
done <<'TABLE'
fifo|mkfifo shop/co_info.dat|not a regular file
link|ln -s ../target shop/co_info.dat|a symbolic link
folder|mkdir shop/co_info.dat|Is a directory
TABLE
# No file yet: the form opens blank; Esc makes none, F10 makes it.
rm -rf shop/co_info.dat
keys 'Shop{ESC}'
company 0
[ ! -e shop/co_info.dat ] || fail "Esc made a co_info.dat"
keys 'Shop{FK0}'
company 0
[ "$(cat shop/co_info.dat)" = "$(pad Shop 132)" ] || fail "F10 with no file wrote '$(cat shop/co_info.dat)'"
cp demo-co_info.dat shop/co_info.dat

# Another wrench holds the installation: refused, the file untouched.
keys 'Zed{FK0}'
status=0
flock shop/.wrench-lock "$wrench" company shop --headless --keys "$work/keys" >stdout 2>stderr || status=$?
[ "$status" = 2 ] || fail "with the installation in use, wrench company ended with $status"
grep -qF 'is in use by another wrench' stderr || fail "in use, it said: $(cat stderr)"
[ "$(wc -l <stderr)" = 1 ] || fail "in use, it said more than one line: $(cat stderr)"
cmp -s shop/co_info.dat demo-co_info.dat || fail "a refused run changed co_info.dat"

# Usage errors: status 2, one line naming the mistake.
mkdir -p empty
while IFS='|' read -r arguments said; do
  status=0
  eval "set -- $arguments"
  "$wrench" company "$@" >stdout 2>stderr || status=$?
  [ "$status" = 2 ] || fail "wrench company $arguments ended with $status, not 2"
  [ "$(wc -l <stderr)" = 1 ] && grep -q '^wrench company: ' stderr && grep -qF -- "$said" stderr ||
    fail "wrench company $arguments said '$(cat stderr)', not '$said'"
done <<'TABLE'
|no directory given
shop shop|more than one directory given
shop --frames-out f|unknown option --frames-out
shop --headless|--headless needs --keys FILE
shop --keys keys|--keys goes with --headless
shop --headless --keys|--keys needs a file
shop --headless=yes --keys keys|--headless takes no value
shop --headless --keys=keys --keys keys|--keys given twice
'' |an empty directory name
empty --headless --keys keys|empty is not an installation
shop --headless --keys no-such-keys|no-such-keys: No such file or directory
TABLE
cmp -s shop/co_info.dat demo-co_info.dat || fail "a usage error changed co_info.dat"
"$wrench" company --help | grep -qF 'usage: wrench company DIR' || fail "no usage text for --help"

# At start-up, a file of another shape is read and said on row 25 (the keys
# run out at the message); one as the program writes it is not.
head -c 131 demo-co_info.dat >short-co_info.dat
{ cat demo-co_info.dat && printf '\r\n'; } >line-co_info.dat
{ cat demo-co_info.dat && printf 'x'; } >long-co_info.dat
printf 'xx' >start.keys
while read -r file status said; do
  cp "$file" shop/co_info.dat
  got=0
  "$wrench" shop --headless --keys start.keys --screen-out start-screen >/dev/null 2>&1 || got=$?
  [ "$got" = "$status" ] || fail "the start-up with $file ended with $got, not $status"
  row=$(sed -n 25p start-screen)
  if [ "$said" = yes ]; then
    [[ "$row" == *"co_info.dat is not 132 characters on one line; 'wrench company' rewrites it"* ]] ||
      fail "row 25 at start-up with $file: '$row'"
  elif [[ "$row" == *"is not 132 characters"* ]]; then
    fail "$file, as the program writes it, was said to be wrong"
  fi
done <<'TABLE'
odd-co_info.dat 3 yes
short-co_info.dat 3 yes
line-co_info.dat 3 yes
long-co_info.dat 3 yes
demo-co_info.dat 3 no
TABLE

exit $failed
