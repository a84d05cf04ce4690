#!/usr/bin/env bash
# Builds the Debian package of wrench from a Release build (the presets
# "package": build/package/wrench_VERSION_amd64.deb) and checks it: its name
# and version are the project's, its control fields are all there with the
# ncursesw and libharu libraries among its dependencies, it holds exactly the
# files of package/installed-files.txt under /usr, lintian finds no error
# and no warning, and, unpacked into a scratch root, its programs run on the
# system's libraries alone (--help, --version, a new installation started
# headless and ended from its menu, formc reading that installation's form
# library, formrun showing a form from it, wrench print making a PDF with the
# libharu it loads). WRENCH_JOBS caps the build's
# parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "package: $*" >&2; exit 1; }

build=build/package
cmake --preset package >/dev/null
cmake --build --preset package -j "${WRENCH_JOBS:-$(nproc 2>/dev/null || echo 2)}"
rm -f "$build"/wrench_*.deb
cpack --preset package >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log" >&2; fail "cpack failed"; }
debs=("$build"/wrench_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${debs[*]}"
deb=${debs[0]}
out=$build/check
rm -rf "$out" && mkdir -p "$out"
field() { dpkg-deb --field "$deb" "$1"; }

# The name and the version, from the one place the build takes it.
project=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version=$(field Version)
[ "$version" = "$project" ] || fail "the package is version $version, the project $project"
[ "$(basename "$deb")" = "wrench_${version}_amd64.deb" ] ||
  fail "$(basename "$deb") is not named wrench_${version}_amd64.deb"

# The control fields.
[ "$(field Package)" = wrench ] || fail "Package is $(field Package)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
for name in Maintainer Section Priority Depends Description; do
  [ -n "$(field "$name")" ] || fail "the package has no $name"
done
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is not NAME <ADDRESS>"
[ "$(field Description | wc -l)" -gt 2 ] || fail "the Description has no long part"
for library in libncursesw6 libtinfo6 libhpdf-2.3.0 libc6 libstdc++6; do
  field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qxF "$library" ||
    fail "Depends does not name $library: $(field Depends)"
done

# Exactly the listed files.
grep -v '^#' package/installed-files.txt | sed 's|^|usr/|' > "$out/expected"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort \
  > "$out/contents"
diff -u "$out/expected" "$out/contents" > "$out/difference" ||
  { tail -n +3 "$out/difference" >&2; fail "the package holds other files than the list (- missing, + not listed)"; }
dpkg-deb --contents "$deb" | awk '$2 != "root/root"' | grep . &&
  fail "files above are not owned by root"

# lintian, errors and warnings; its notes are shown.
status=0
lintian --fail-on error,warning --display-info "$deb" \
  > "$out/lintian.log" 2>&1 || status=$?
grep -v '^running with root' "$out/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings (exit $status)"

# Unpacked, with the system's libraries only.
root=$out/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin
unset LD_LIBRARY_PATH
if ldd "$bin"/* | grep 'not found'; then fail "a library above is missing"; fi
for program in wrench formc formrun; do
  "$bin/$program" --help > "$out/$program.help" || fail "$program --help failed"
  [ "$("$bin/$program" --version)" = "$program $version" ] || fail "$program --version is wrong"
done
"$bin/wrench" init "$out/shop" > /dev/null
printf 'xx{FK0}5' > "$out/start.keys"
"$bin/wrench" "$out/shop" --headless --keys "$out/start.keys" --screen-out "$out/start.screen" ||
  fail "wrench did not start and end from its main menu"
# libharu is loaded only when a PDF is made: one is made here.
printf 'a printout\r\n\f' > "$out/job.prn"
"$bin/wrench" print "$out/job.prn" && [ "$(head -c 5 "$out/job.pdf")" = "%PDF-" ] ||
  fail "wrench print made no PDF"
"$bin/formc" dump "$out/shop/GRAPHICS.LBR" | grep -q 'a form library' ||
  fail "formc cannot read the installation's form library"
printf 'LIBRARY,GRAPHICS.LBR\nUSE,VELMAINW.AID\n' > "$out/show.run"
: > "$out/none.keys"
"$bin/formrun" "$out/show.run" --dir "$out/shop" --headless --keys "$out/none.keys" \
  --log "$out/show.log" || fail "formrun cannot show a form of the installation"
echo "package: $deb: version $version, $(wc -l < "$out/contents") files as listed, lintian clean, the unpacked programs run"
