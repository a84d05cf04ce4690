#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# check_form.sh FORMC FORMRUN FORMS-DIR NAME OUT-DIR: checks one built form,
# NAME.AID in FORMS-DIR (beside GRAPHICS.LBR).
set -u
formc=$1 formrun=$2 forms=$3 name=$4 out=$5
rm -rf "$out" && mkdir -p "$out/file" "$out/library"
failed=0
fail() { echo "$name: $*"; failed=1; }

# decompile, then build: the same bytes.
"$formc" decompile "$forms/$name.AID" > "$out/$name.form" || fail "decompile failed"
"$formc" build "$out/$name.form" -o "$out/$name.AID" --strict ||
  fail "the decompiled source does not build"
cmp "$forms/$name.AID" "$out/$name.AID" || fail "decompile and build changed the bytes"

# formc show against the screen after "USE", from the file and from the library.
"$formc" show "$forms/$name.AID" > "$out/show" || fail "show failed"
: > "$out/empty.keys"
cp "$forms/$name.AID" "$out/file/"
printf 'USE,%s,RC\n' "$name.AID" > "$out/file.run"
cp "$forms/GRAPHICS.LBR" "$out/library/"
printf 'LIBRARY,GRAPHICS.LBR,RC\nUSE,%s,RC\n' "$name.AID" > "$out/library.run"
for way in file library; do
  "$formrun" "$out/$way.run" --dir "$out/$way" --log "$out/$way.log" --headless \
    --keys "$out/empty.keys" --screen-out "$out/$way.screen" || fail "formrun ($way) failed"
  grep -q $'status=0\t' "$out/$way.log" || fail "USE ($way) did not answer status 0"
  grep -qv $'status=0\t' "$out/$way.log" && fail "a command ($way) answered another status"
  diff -u "$out/show" "$out/$way.screen" || fail "formc show differs from USE ($way)"
done
exit $failed
