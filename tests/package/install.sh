#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# install.sh CMAKE BUILD-DIR LIST VERSION OUT-DIR: "cmake --install" of the
# build into a scratch prefix puts exactly the files of LIST there, the
# programs executable, each manual page a gzipped page of its own name and
# section naming VERSION, and the changelog's latest entry VERSION.
set -u
cmake=$1 build=$2 list=$3 version=$4 out=$5
prefix=$out/prefix
rm -rf "$out" && mkdir -p "$out" || exit 1
failed=0
fail() { echo "FAILED: $*"; failed=1; }

"$cmake" --install "$build" --prefix "$prefix" > "$out/install.log" 2>&1 ||
  { cat "$out/install.log"; exit 1; }

grep -v '^#' "$list" > "$out/expected"
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) > "$out/installed"
if ! diff -u "$out/expected" "$out/installed" > "$out/difference"; then
  fail "the install differs from $list (- missing, + not in the list):"
  tail -n +3 "$out/difference"
fi

for program in "$prefix"/bin/*; do
  [ -x "$program" ] || fail "$program is not executable"
done
for page in "$prefix"/share/man/man*/*.gz; do
  file=$(basename "$page" .gz)
  name=${file%.*} section=${file##*.}
  gzip -dc "$page" | grep -q "^\.TH \"$name\" \"$section\" \".*\" \"wrench $version\"" ||
    fail "$page is not the page $name($section) of wrench $version"
done
latest=$(gzip -dc "$prefix/share/doc/wrench/changelog.gz" | head -n 1)
case $latest in
  "wrench ($version) "*) ;;
  *) fail "the changelog's latest entry is '$latest', not one for $version" ;;
esac
exit $failed
