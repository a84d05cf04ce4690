#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# backup_tool.sh WRENCH OUT-DIR: "wrench backup" and "wrench restore" end to
# end. A backup holds the four data files and a SHA256SUMS that sha256sum
# itself verifies (files of every length around the hash's block edges); a
# restore puts them back and keeps the replaced ones in a backup of their
# own; a backup that does not verify, or lists anything else, changes
# nothing; usage errors end with status 2 and one line on standard error.
set -u
wrench=$1 out=$2
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
failed=0
fail() { echo "FAILED: $*"; failed=1; }

"$wrench" init shop --demo > /dev/null || exit 1
state() { (cd shop && sha256sum wo.dat inv.dat 40000.dat co_info.dat && ls -R backups 2>/dev/null); }

# expect STATUS TEXT TOOL ARGS...: TEXT is standard error's one line ("": empty).
expect() {
  local status=$1 text=$2 tool=$3
  shift 3
  "$wrench" "$tool" "$@" > stdout 2> stderr
  local got=$?
  if [ "$got" != "$status" ]; then
    fail "wrench $tool $* ended with $got, not $status: $(cat stderr)"
  elif [ -z "$text" ] && [ -s stderr ]; then
    fail "wrench $tool $* said: $(cat stderr)"
  elif [ -n "$text" ] && [ "$(cat stderr)" != "wrench $tool: $text" ]; then
    fail "wrench $tool $* said '$(cat stderr)', not 'wrench $tool: $text'"
  fi
}

# The sums agree with sha256sum for lengths around the 55/56/64-byte edges,
# and around the 256 KiB pieces a copy goes in.
for size in 0 1 55 56 63 64 65 119 120 128 262143 262144 262145 300000; do
  head -c $size /dev/urandom > shop/co_info.dat
  expect 0 "" backup shop --to "size-$size"
  (cd "size-$size" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum rejects the sums for $size bytes"
  [ "$(wc -l < size-$size/SHA256SUMS)" = 4 ] || fail "SHA256SUMS of $size does not list four files"
done
cp size-64/co_info.dat shop/co_info.dat

# The default folder is DIR/backups/YYYYMMDD-HHMMSS; a second one in the same second gets -2.
expect 0 "" backup shop
first=$(sed -n 's/.* to \(.*\)$/\1/p' stdout)
[[ "$first" =~ ^shop/backups/[0-9]{8}-[0-9]{6}(-[0-9]+)?$ ]] || fail "backup went to '$first'"
grep -q '^wrench backup: copied wo.dat, inv.dat, 40000.dat, co_info.dat (' stdout || fail "backup did not say what it copied: $(cat stdout)"
for f in wo.dat inv.dat 40000.dat co_info.dat; do cmp -s "shop/$f" "$first/$f" || fail "$f was not copied"; done
(cd "$first" && sha256sum --quiet -c SHA256SUMS) || fail "the default backup does not verify"
expect 0 "" backup shop
second=$(sed -n 's/.* to \(.*\)$/\1/p' stdout)
[ "$second" != "$first" ] && [ -f "$second/SHA256SUMS" ] || fail "a second backup did not get a folder of its own"

# A restore puts the backup back and keeps what it replaced.
printf 'changed' >> shop/inv.dat
printf 'changed' >> shop/wo.dat
cp shop/inv.dat changed-inv.dat
expect 0 "" restore shop "$first"
for f in wo.dat inv.dat 40000.dat co_info.dat; do cmp -s "shop/$f" "$first/$f" || fail "$f was not restored"; done
aside=$(sed -n 's/.*the files replaced are in \(.*\)$/\1/p' stdout)
[ -n "$aside" ] && cmp -s "$aside/inv.dat" changed-inv.dat || fail "the replaced inv.dat was not kept aside ($(cat stdout))"
(cd "$aside" && sha256sum --quiet -c SHA256SUMS) || fail "the backup of the replaced files does not verify"
[ -z "$(find shop -maxdepth 1 -name '.*restoring')" ] || fail "a staged file was left behind"
"$wrench" aging shop --as-of 01/20/2027 > /dev/null || fail "the restored installation does not read"

# A backup on another file system, where the kernel does not copy from file
# to file and read and write do: it verifies, and a restore takes it back.
other=/dev/shm/wrench-backup-test-$$
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d .)" ]; then
  rm -rf "$other"
  expect 0 "" backup shop --to "$other"
  (cd "$other" && sha256sum --quiet -c SHA256SUMS) || fail "a backup on another file system does not verify"
  for f in wo.dat inv.dat 40000.dat co_info.dat; do cmp -s "shop/$f" "$other/$f" || fail "$f was not copied to another file system"; done
  printf 'changed' >> shop/wo.dat
  expect 0 "" restore shop "$other"
  cmp -s shop/wo.dat "$other/wo.dat" || fail "a restore from another file system did not put wo.dat back"
  rm -rf "$other"
fi

# Backups that do not verify or list what they must not: nothing changes.
bad() { rm -rf "$1" && cp -r "$first" "$1"; }
bad flipped && printf 'X' | dd of=flipped/40000.dat bs=1 seek=100 conv=notrunc 2> /dev/null
bad short && truncate -s -1 short/wo.dat
bad gone && rm gone/inv.dat
bad nosums && rm nosums/SHA256SUMS
bad outside && sed -i 's/  co_info.dat$/  ..\/co_info.dat/' outside/SHA256SUMS
bad twice && sed -n 1p twice/SHA256SUMS >> twice/SHA256SUMS
bad missing && sed -i '/40000.dat$/d' missing/SHA256SUMS
bad mangled && sed -i '2s/^./ /' mangled/SHA256SUMS
before=$(state)
nothing="; nothing restored"
expect 2 "flipped/40000.dat does not match its SHA-256 sum$nothing" restore shop flipped
expect 2 "short/wo.dat does not match its SHA-256 sum$nothing" restore shop short
expect 2 "gone/inv.dat: No such file or directory$nothing" restore shop gone
expect 2 "nosums/SHA256SUMS: No such file or directory$nothing" restore shop nosums
expect 2 "outside/SHA256SUMS: line 4 names ../co_info.dat, not a data file$nothing" restore shop outside
expect 2 "twice/SHA256SUMS: line 5 names wo.dat again$nothing" restore shop twice
expect 2 "missing/SHA256SUMS does not list 40000.dat$nothing" restore shop missing
expect 2 "mangled/SHA256SUMS: line 2 is not a SHA-256 sum and a file name$nothing" restore shop mangled
[ "$(state)" = "$before" ] || fail "a refused restore changed the installation or its backups"

# A backup without co_info.dat restores the record files and leaves co_info.dat.
bad nocompany && sed -i '/co_info.dat$/d' nocompany/SHA256SUMS
printf 'mine' > shop/co_info.dat
expect 0 "" restore shop nocompany
[ "$(cat shop/co_info.dat)" = mine ] || fail "a file the backup does not list was replaced"
grep -q '^wrench restore: restored wo.dat, inv.dat, 40000.dat from nocompany into shop;' stdout || fail "restore said: $(cat stdout)"

# Usage and installation errors.
mkdir empty bare notempty && touch notempty/x
expect 0 "" backup --help
grep -q '^usage: wrench backup DIR \[--to FOLDER | --keep N\]$' stdout || fail "backup --help shows no usage line"
expect 0 "" restore --help
grep -q '^usage: wrench restore DIR BACKUP$' stdout || fail "restore --help shows no usage line"
expect 0 "" backup shop --to empty
help="(see wrench backup --help)"
expect 2 "no directory given $help" backup
expect 2 "unknown option --into $help" backup shop --into x
expect 2 "--to needs a folder $help" backup shop --to
expect 2 "more than one directory given $help" backup shop other
expect 2 "notempty: not an empty folder" backup shop --to notempty
expect 2 "bare is not an installation (wo.dat, inv.dat, 40000.dat missing)" backup bare
expect 2 "nowhere is not a directory" backup nowhere
expect 2 "--keep 0 is not a number from 1 up $help" backup shop --keep 0
expect 2 "--keep x is not a number from 1 up $help" backup shop --keep x
expect 2 "--keep is for the backups in DIR/backups, not with --to $help" backup shop --keep 2 --to x

# --keep: after a backup, the oldest automatic ones beyond N go, in the order
# they were made; anything else in backups/ stays.
rm -rf keeping && "$wrench" init keeping --demo >/dev/null
mkdir -p keeping/backups/20260101-000000 keeping/backups/20260101-000000-2 \
  keeping/backups/20260101-000000-10 keeping/backups/20251231-235959 keeping/backups/mine
touch keeping/backups/20250101-000000   # a file, no backup
expect 0 "" backup keeping --keep 3
newest=$(sed -n 's/.* to \(.*\)$/\1/p' stdout)
left=$(cd keeping/backups && ls | tr '\n' ' ')
[ "$left" = "20250101-000000 20260101-000000-10 20260101-000000-2 $(basename "$newest") mine " ] ||
  fail "--keep 3 left: $left"
(cd "$newest" && sha256sum --quiet -c SHA256SUMS) || fail "the backup --keep made does not verify"
expect 2 "give DIR and BACKUP (see wrench restore --help)" restore shop
expect 2 "bare is not an installation (wo.dat, inv.dat, 40000.dat missing)" restore bare "$first"
[ ! -e nowhere ] && [ "$(ls notempty)" = x ] || fail "a refused backup wrote something"

[ $failed = 0 ] && echo "wrench backup and restore: every case passed"
exit $failed
