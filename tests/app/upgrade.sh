#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# upgrade.sh WRENCH FORMC FORMS-DIR OUT-DIR: an installation whose form
# library an older build made (the program's forms without the search
# window) is told at the start to upgrade; "wrench upgrade" puts the
# program's library in place, keeps the old one as GRAPHICS.LBR.N, and the
# program's new screens are drawn from it. A shop's own library is refused
# without --force, and a missing one stops the program with the same advice.
set -u
wrench=$1 formc=$2 forms=$3 out=$4
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
failed=0
fail() { echo "FAILED: $*"; failed=1; }

"$wrench" init shop --demo >/dev/null || exit 1
cp shop/GRAPHICS.LBR current.lbr
members=()
for form in "$forms"/*.AID; do
  case $(basename "$form") in DEMO* | SEARCH.AID) ;; *) members+=("$form") ;; esac
done
"$formc" lib older.lbr "${members[@]}" >/dev/null || exit 1
"$formc" lib foreign.lbr "$forms"/DEMO*.AID >/dev/null || exit 1
: >none.keys
printf '%s' 'xx{FK0}31{FK2}' >search.keys

# upgrade ARGS...: its status, what it said on each stream in stdout, stderr.
upgrade() { "$wrench" upgrade "$@" >stdout 2>stderr; }

# An older library: said at the start; upgraded, the old one kept.
cp older.lbr shop/GRAPHICS.LBR
"$wrench" shop --headless --keys none.keys --screen-out screen 2>/dev/null
[ $? = 3 ] || fail "a run on the older library did not wait at its first key"
grep -qF "The forms of this installation are older than the program's: run wrench upgrade" screen ||
  fail "the start did not say the forms are older: $(tail -n 1 screen)"
upgrade shop || fail "upgrade of the older library failed: $(cat stderr)"
grep -qF "the old ones are shop/GRAPHICS.LBR.1" stdout || fail "upgrade said: $(cat stdout)"
cmp -s shop/GRAPHICS.LBR current.lbr || fail "the library put in place is not the program's"
cmp -s shop/GRAPHICS.LBR.1 older.lbr || fail "the old library was not kept whole"
[ -e shop/GRAPHICS.LBR.new ] && fail "the file the library was written in was left"
"$wrench" shop --headless --keys search.keys --screen-out screen 2>/dev/null
grep -qF "Search the work orders" screen || fail "the new library's search window is not drawn"
upgrade shop || fail "upgrade of the program's own library failed"
grep -qF "is this program's already" stdout || fail "a second upgrade said: $(cat stdout)"

# A shop's own library: refused and left as it is, unless --force.
cp foreign.lbr shop/GRAPHICS.LBR
upgrade shop
[ $? = 2 ] || fail "a shop's own library was not refused"
grep -qF "holds a shop's own forms, not the program's; give --force" stderr ||
  fail "the refusal said: $(cat stderr)"
cmp -s shop/GRAPHICS.LBR foreign.lbr || fail "a refused upgrade changed the library"
[ -e shop/GRAPHICS.LBR.2 ] && fail "a refused upgrade kept a copy"
upgrade shop --force || fail "upgrade --force failed: $(cat stderr)"
cmp -s shop/GRAPHICS.LBR current.lbr && cmp -s shop/GRAPHICS.LBR.2 foreign.lbr ||
  fail "upgrade --force did not put the program's library in place and keep the shop's"

# No library: the program stops with the advice; upgrade puts one there.
rm shop/GRAPHICS.LBR
"$wrench" shop --headless --keys none.keys 2>stderr
[ $? = 2 ] || fail "a run without GRAPHICS.LBR did not end with status 2"
grep -qF "shop has no GRAPHICS.LBR, the program's forms; put them there with: wrench upgrade shop" \
  stderr || fail "a run without GRAPHICS.LBR said: $(cat stderr)"
upgrade shop || fail "upgrade into an installation without a library failed"
cmp -s shop/GRAPHICS.LBR current.lbr || fail "upgrade did not put the library there"

upgrade --bogus
[ $? = 2 ] && grep -qF "unknown option --bogus (see wrench upgrade --help)" stderr ||
  fail "upgrade --bogus said: $(cat stderr)"
exit $failed
