#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package of wrench from its source package (debian/) with
# dpkg-buildpackage, twice, from copies of the work tree in two folders of
# build/package, and checks it:
#   - the two builds are the same bytes (the date is the changelog's, through
#     SOURCE_DATE_EPOCH, and no build folder shows in the programs);
#   - its name and version are the project's, its control fields are all
#     there with the ncursesw and libharu libraries among its dependencies;
#   - it holds exactly the files of package/installed-files.txt (under /usr,
#     the systemd units under /lib), owned by root and dated from the
#     changelog, the manual pages dated so too;
#   - lintian --pedantic on the source and the binary package finds nothing
#     but the notes package/lintian-notes.txt lists and justifies;
#   - every program is hardened (PIE, RELRO with BIND_NOW, stack canaries,
#     the _chk functions of _FORTIFY_SOURCE) and carries no .comment, and so
#     are those of a plain Release build without Debian's flags (the preset
#     "package", build/package/bin), which hold CMakeLists.txt to it;
#   - systemd-analyze verify finds nothing to say of the backup units;
#   - unpacked into a scratch folder, its programs run on the system's
#     libraries alone (--help, --version, a new installation started headless
#     and ended from its menu, formc reading that installation's form
#     library, formrun showing a form from it, wrench print making a PDF with
#     the libharu it loads);
#   - "apt-get install ./wrench_*.deb" into a fresh root of the system's own
#     Debian packages (mmdebstrap, from the machine's own apt sources) pulls
#     in what it needs; there wrench --version, init --demo, a headless run
#     to the main menu and out, wrench check and the backup unit's own
#     command work; and a purge (with the dependencies it pulled in) leaves
#     no file and no package behind.
# The fresh root's tarball is kept in build/package/cache for a re-run on the
# same day. WRENCH_JOBS caps the build's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "package: $*" >&2; exit 1; }

jobs=${WRENCH_JOBS:-$(nproc 2>/dev/null || echo 2)}
work=build/package
out=$work/check
cache=$work/cache
list=package/installed-files.txt
notes=package/lintian-notes.txt

# Each step's time, printed at the end.
timings=()
step_name='' step_start=$SECONDS
step() {
  [ -z "$step_name" ] || timings+=("$(printf '%5ds  %s' $((SECONDS - step_start)) "$step_name")")
  step_name=$1 step_start=$SECONDS
  [ -z "$1" ] || echo "package: $1"
}

# The date is the changelog's: dpkg-buildpackage sets SOURCE_DATE_EPOCH
# from it when the caller has not.
unset SOURCE_DATE_EPOCH
rm -rf "$work/one" "$work/two" "$work/snapshot" "$out"
mkdir -p "$out" "$cache"

# copy_tree DIR: the work tree as the other legs build it (tracked files and
# new ones git does not ignore), dated now as a fresh clone is.
copy_tree() {
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do if [ -e "$file" ]; then printf '%s\0' "$file"; fi; done |
    tar --null -T - -cf - | tar -m -C "$1" -xf -
}

# build_package DIR UMASK TZ ARGUMENT...: dpkg-buildpackage in DIR with that
# umask and time zone, its log beside it.
build_package() {
  local dir=$1 mask=$2 zone=$3
  shift 3
  (cd "$dir" && umask "$mask" && TZ=$zone dpkg-buildpackage -us -uc -j"$jobs" "$@") >"$dir.log" 2>&1 ||
    { tail -n 60 "$dir.log" >&2; fail "dpkg-buildpackage failed in $dir (all of it in $dir.log)"; }
}

step "build the binary package (dpkg-buildpackage -b) in $work/one"
# One snapshot of the work tree, which others may be editing, for both builds.
snapshot=$work/snapshot
rm -rf "$snapshot"
copy_tree "$snapshot"
one=$work/one/wrench
mkdir -p "$work/one"
cp -a "$snapshot" "$one"
epoch=$(dpkg-parsechangelog -l "$one/debian/changelog" -STimestamp)
build_package "$one" 022 UTC0 -b
debs=("$work"/one/wrench_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "dpkg-buildpackage made ${debs[*]}"
deb=${debs[0]}

step "build the source and binary packages again, elsewhere, in $work/two"
# Another folder, another umask and another time zone (5:45 ahead, as a POSIX
# rule, so that it needs no time zone data), which must change nothing.
two=$work/two/another/place/wrench
mkdir -p "$(dirname "$two")"
cp -a "$snapshot" "$two"
rm -rf "$snapshot"
build_package "$two" 002 XYZ-5:45

step "the two builds are the same bytes"
for built in "$work"/one/*.deb; do
  cmp "$built" "$work/two/another/place/$(basename "$built")" ||
    fail "$(basename "$built") differs between two builds of the same source"
done

step "name, version and control fields"
field() { dpkg-deb --field "$deb" "$1"; }
project=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$one/build/deb/CMakeCache.txt")
version=$(field Version)
[ -n "$project" ] && [ "$version" = "$project" ] ||
  fail "the package is version $version, the project ${project:-unknown}"
[ "$(basename "$deb")" = "wrench_${version}_amd64.deb" ] ||
  fail "$(basename "$deb") is not named wrench_${version}_amd64.deb"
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

step "exactly the listed files, owned by root, dated from the changelog"
# The list is relative to the prefix, /usr, but for the units, which debhelper
# puts in /lib/systemd/system; Debian gzips the docs in share/doc.
grep -v '^#' "$list" | sed 's|^lib/systemd/|lib/systemd/|; t; s|^|usr/|' | LC_ALL=C sort > "$out/expected"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' |
  awk 'NR == FNR { listed[$0] = 1; next }
       /^usr\/share\/doc\/.*\.gz$/ && (substr($0, 1, length($0) - 3) in listed) { $0 = substr($0, 1, length($0) - 3) }
       { print }' "$out/expected" - | LC_ALL=C sort > "$out/contents"
diff -u "$out/expected" "$out/contents" > "$out/difference" ||
  { tail -n +3 "$out/difference" >&2; fail "the package holds other files than the list (- missing, + not listed)"; }
dpkg-deb --contents "$deb" | awk '$2 != "root/root"' | grep . &&
  fail "files above are not owned by root"
stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
TZ=UTC dpkg-deb --contents "$deb" | awk -v stamp="$stamp" '$4 " " $5 != stamp' | grep . &&
  fail "files above are not dated $stamp UTC, the changelog's date"
root=$out/root
dpkg -x "$deb" "$root"
day=$(date -u -d "@$epoch" +%Y-%m-%d)
for page in "$root"/usr/share/man/man*/*.gz; do
  gzip -dc "$page" | grep -q "^\.TH \"[^\"]*\" \"[0-9]\" \"$day\" " ||
    fail "$(basename "$page") is not dated $day, the changelog's day: $(gzip -dc "$page" | grep '^\.TH')"
done

step "lintian --pedantic on the source and the binary package"
# Every note must be one the list justifies, and every note listed must
# still be made, so that the list says what lintian says.
status=0
lintian --pedantic --display-info --fail-on error,warning \
  "$work"/two/another/place/wrench_"$version"_amd64.changes > "$out/lintian.log" 2>&1 || status=$?
grep -v '^running with root' "$out/lintian.log" | LC_ALL=C sort -u > "$out/lintian.notes" || true
cat "$out/lintian.notes"
[ "$status" -eq 0 ] || fail "lintian found errors or warnings (exit $status)"
grep -v -e '^#' -e '^$' "$notes" | LC_ALL=C sort -u > "$out/lintian.justified"
diff -u "$out/lintian.justified" "$out/lintian.notes" > "$out/lintian.difference" ||
  { tail -n +3 "$out/lintian.difference" >&2
    fail "lintian's notes are not those $notes justifies (+ a new note, - one no longer made)"; }

step "hardening of the package's programs and of the project's own Release build"
# hardening BIN PACKAGED: a checksec-style line for each program in BIN; a
# lost flag fails. The package's programs (PACKAGED yes) are stripped of their
# .comment too and never name the folder they were built in.
hardening() {
  local program name header segments dynamic symbols sections pie relro canary comment fortified
  printf '  %-8s %-4s %-8s %-7s %-9s %s\n' program PIE RELRO canary .comment fortified
  for program in "$1"/*; do
    name=$(basename "$program")
    header=$(readelf -h -W "$program") segments=$(readelf -l -W "$program")
    dynamic=$(readelf -d -W "$program") symbols=$(readelf --dyn-syms -W "$program")
    sections=$(readelf -S -W "$program")
    pie=no relro=no canary=no comment=no
    if grep -q 'Type: *DYN' <<<"$header" && grep -q 'Flags:.* PIE' <<<"$dynamic"; then pie=yes; fi
    if grep -q GNU_RELRO <<<"$segments"; then
      relro=partial
      if grep -qE 'BIND_NOW|Flags:.* NOW' <<<"$dynamic"; then relro=full; fi
    fi
    if grep -qw '__stack_chk_fail' <<<"$symbols"; then canary=yes; fi
    if grep -qF ' .comment ' <<<"$sections"; then comment=yes; fi
    fortified=$(grep -oE '__[a-z0-9_]+_chk\b' <<<"$symbols" | grep -vx '__stack_chk_fail' |
      sort -u | tr '\n' ' ' || true)
    printf '  %-8s %-4s %-8s %-7s %-9s %s\n' "$name" "$pie" "$relro" "$canary" "$comment" \
      "${fortified:-none}"
    [ "$pie" = yes ] || fail "$program is no position-independent executable"
    [ "$relro" = full ] || fail "$program has no full RELRO (GNU_RELRO with BIND_NOW)"
    [ "$canary" = yes ] || fail "$program has no stack canaries (__stack_chk_fail)"
    [ -n "$fortified" ] || fail "$program calls no _chk function: _FORTIFY_SOURCE is lost"
    [ "$2" = yes ] || continue
    [ "$comment" = no ] || fail "$program carries a .comment section"
    ! grep -qaF "$PWD" "$program" || fail "$program holds the name of the build's folder, $PWD"
  done
}
bin=$root/usr/bin
echo "package: the package's programs:"
hardening "$bin" yes
# Debian's build flags harden the package by themselves; the project's
# Release build, without them, shows that CMakeLists.txt does too.
env -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS cmake --preset package > "$out/preset.log" 2>&1 &&
  cmake --build --preset package -j "$jobs" >> "$out/preset.log" 2>&1 ||
  { tail -n 60 "$out/preset.log" >&2; fail "the Release build of preset package failed"; }
echo "package: the Release build of preset package (build/package/bin), without Debian's flags:"
hardening "$work/bin" no

step "systemd-analyze verify on the backup units"
# The units are checked in a root of the package's files and the system's
# own units (without them verify finds no sysinit.target); the manual page
# their Documentation= names is the package's.
units=$out/units-root
cp -a "$root" "$units"
mkdir -p "$units/usr/lib/systemd"
cp -a /usr/lib/systemd/system "$units/usr/lib/systemd/"
instance=wrench-backup@$(systemd-escape --path /srv/shop)
MANPATH=$PWD/$root/usr/share/man systemd-analyze verify --root="$PWD/$units" \
  "$instance.service" "$instance.timer" > "$out/verify.log" 2>&1 ||
  { cat "$out/verify.log" >&2; fail "systemd-analyze verify failed"; }
[ ! -s "$out/verify.log" ] || { cat "$out/verify.log" >&2; fail "systemd-analyze verify has findings"; }
grep -qx "ExecStart=/usr/bin/wrench backup %f --keep 30" \
  "$root/lib/systemd/system/wrench-backup@.service" || fail "the service does not run wrench backup %f --keep 30"

step "the programs run unpacked, on the system's libraries"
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

step "a fresh root of the system's own packages (mmdebstrap)"
[ "$(id -u)" -eq 0 ] || fail "the install is tried in a chroot, which takes root: run this as root"
# The suite and the apt sources are this machine's own; the tarball is made
# again each day, and whenever the sources change.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || fail "/etc/os-release names no VERSION_CODENAME"
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  if [ -f "$file" ] && grep -qv -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$file"; then
    sources+=("$file")
  fi
done
[ ${#sources[@]} -gt 0 ] || fail "this machine has no apt sources"
key=$( { echo "$suite $(date -u +%Y%m%d)"; cat "${sources[@]}"; } | sha256sum | cut -c1-16)
tarball=$cache/$suite-$key.tar
if [ ! -f "$tarball" ]; then
  rm -rf "$cache"/*.tar "$cache"/*.part
  # The package lists are kept, so that apt in the root can resolve the
  # package's dependencies without keys of its own for the sources.
  mmdebstrap --variant=apt --format=tar --skip=cleanup/apt/lists "$suite" "$tarball.part" "${sources[@]}" \
    > "$out/mmdebstrap.log" 2>&1 || { tail -n 30 "$out/mmdebstrap.log" >&2; fail "mmdebstrap failed"; }
  mv "$tarball.part" "$tarball"
fi

step "install, run, remove and purge in the fresh root"
system=$out/system
mkdir -p "$system"
tar -C "$system" -xf "$tarball"
cp -L /etc/resolv.conf "$system/etc/resolv.conf"
mkdir -p "$system/tmp/package"
cp "$deb" "$system/tmp/package/"
cat > "$system/tmp/package/try.sh" <<'EOF'
#!/bin/sh
# In the fresh root: what is there before, the install, the programs, the
# purge, and what is left.
set -eu
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
cd /tmp/package
# Every path but the ones that change by themselves (logs, caches, apt's and
# dpkg's own records, this folder).
paths() {
  find / -xdev \( -path /proc -o -path /tmp -o -path /var/log -o -path /var/cache \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /srv/shop \) -prune -o -print |
    LC_ALL=C sort
}
paths > before.paths
dpkg-query -W -f '${Package} ${Version}\n' | LC_ALL=C sort > before.packages
apt-get install -y -q ./wrench_*.deb > install.log 2>&1 || { cat install.log; exit 1; }
echo "apt-get install ./wrench_*.deb installed:" \
  "$(dpkg-query -W -f '${Package} ${Version}\n' | LC_ALL=C sort | LC_ALL=C comm -13 before.packages - |
    cut -d' ' -f1 | tr '\n' ' ')"
[ "$(wrench --version)" = "wrench $1" ] || { echo "wrench --version: $(wrench --version)"; exit 1; }
wrench init /srv/shop --demo
printf 'xx{FK0}5' > start.keys
wrench /srv/shop --headless --keys start.keys || { echo "wrench did not start and end from its main menu"; exit 1; }
wrench check /srv/shop || { echo "wrench check found faults in a new installation"; exit 1; }
# The nightly backup's own command, as its unit gives it, for /srv/shop: two
# runs with --keep 1 leave one backup, which verifies.
command=$(sed -n 's/^ExecStart=//p' /lib/systemd/system/wrench-backup@.service |
  sed 's|%f|/srv/shop|g; s|--keep [0-9]*|--keep 1|')
$command > backup.log && $command >> backup.log || { cat backup.log; exit 1; }
set -- "$1" /srv/shop/backups/*
[ $# -eq 2 ] && (cd "$2" && sha256sum --quiet -c SHA256SUMS) ||
  { echo "the unit's backup left $(($# - 1)) backups, not one that verifies"; exit 1; }
echo "the backup unit's command ($command) made $2"
dpkg -L wrench | LC_ALL=C sort > listed
apt-get purge -y -q wrench > purge.log 2>&1 || { cat purge.log; exit 1; }
apt-get autoremove --purge -y -q >> purge.log 2>&1 || { cat purge.log; exit 1; }
rm -rf /srv/shop
dpkg-query -W -f '${Package} ${Version}\n' | LC_ALL=C sort > after.packages
paths > after.paths
status=0
# Of what the package listed, only what was there before it may be there now.
left=$(while read -r path; do
  if [ "$path" != /. ] && [ -e "$path" ]; then realpath "$path"; fi
done < listed | LC_ALL=C sort -u | LC_ALL=C comm -23 - before.paths)
[ -z "$left" ] || { echo "left behind of the package:"; echo "$left"; status=1; }
diff -u before.paths after.paths || { echo "the install and purge changed the files above"; status=1; }
diff -u before.packages after.packages || { echo "the purge left the packages above"; status=1; }
exit $status
EOF
chmod +x "$system/tmp/package/try.sh"
# /proc is mounted in a mount namespace of its own, so nothing outlives the run.
unshare --mount --propagation private sh -c \
  'mount -t proc proc "$1/proc" && exec chroot "$1" /tmp/package/try.sh "$2"' sh "$system" "$version" \
  > "$out/system.log" 2>&1 || { cat "$out/system.log" >&2; fail "the install in a fresh root failed"; }
cat "$out/system.log"
rm -rf "$system"
step ""

echo "package: times:"
printf '  %s\n' "${timings[@]}"
echo "package: $deb: version $version, built twice the same, $(wc -l < "$out/contents") files as listed," \
  "lintian clean but for the justified notes, hardened, units verified, the programs run unpacked" \
  "and installed into a fresh root, the purge leaves nothing [${SECONDS}s]"
