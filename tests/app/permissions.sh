#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# permissions.sh WRENCH: a user who may not write one of the
# installation's record files, its company file or its folder is refused at
# the start with that file named, before anything is read or locked; once
# every one of them may be written, the same user runs the program. As root
# the runs are made as the unprivileged user nobody (root writes anything),
# in a folder under /tmp with a copy of the program, which nobody can reach
# wherever the build lies.
set -u
wrench=$1
out=$(mktemp -d /tmp/wrench-permissions-XXXXXX) || exit 1
trap 'rm -rf "$out"' EXIT
chmod 0755 "$out"
cp "$wrench" "$out/wrench" && chmod 0755 "$out/wrench"
wrench=$out/wrench
failed=0
fail() { echo "FAILED: $*"; failed=1; }

as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
shop=$out/shop
"$wrench" init "$shop" --demo >/dev/null || { echo "wrench init failed"; exit 1; }
printf '%s' 'xx{FK0}5' >"$out/keys"
chmod 0644 "$out/keys"
if [ ${#as_user[@]} -gt 0 ]; then chown -R 65534:65534 "$shop"; fi

# run: the program's exit status, its standard error in $out/stderr.
run() {
  "${as_user[@]}" "$wrench" "$shop" --headless --keys "$out/keys" >/dev/null 2>"$out/stderr"
}

for name in wo.dat inv.dat 40000.dat co_info.dat .; do
  chmod a-w "$shop/$name"
  cp -a "$shop" "$out/before"
  run
  status=$?
  [ "$status" = 2 ] || fail "with $name not writable, exit $status, not 2"
  path=$shop/$name
  [ "$name" = . ] && path=$shop
  grep -qF "$path cannot be written by this user (Permission denied)" "$out/stderr" ||
    fail "with $name not writable it said: $(cat "$out/stderr")"
  [ -e "$shop/.wrench-lock" ] && [ ! -e "$out/before/.wrench-lock" ] && fail "the lock was made"
  diff -r "$out/before" "$shop" >/dev/null || fail "with $name not writable, a file changed"
  rm -rf "$out/before"
  chmod u+w "$shop/$name"
done

run || fail "with every file writable, exit $?: $(cat "$out/stderr")"
exit $failed
