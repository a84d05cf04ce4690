#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# tool_errors.sh formrun|formc PROGRAM FORMS-DIR OUT-DIR: runs a table of ways
# to call formrun or formc wrongly, each of which must end with status 2 and
# a message on standard error that names the file and says why, before
# anything is written. FORMS-DIR holds the built sample forms.
set -u
tool=$1 program=$2 forms=$3 out=$4
rm -rf "$out" && mkdir -p "$out/folder" && cd "$out" || exit 1
echo VERS > script.run
: > empty.keys
echo 'not a folder' > file
failed=0

# expect STATUS TEXT ARGS...: the program called with ARGS ends with STATUS
# and TEXT on standard error ("": nothing there).
expect() {
  local status=$1 text=$2
  shift 2
  "$program" "$@" > stdout 2> stderr
  local got=$? said=yes
  if [ -z "$text" ]; then [ -s stderr ] && said=no; else grep -qF -- "$text" stderr || said=no; fi
  if [ "$got" != "$status" ] || [ $said = no ]; then
    echo "FAILED: $tool $*"
    echo "  expected status $status and '$text'; got status $got and:"
    sed 's/^/  /' stderr
    failed=1
  fi
}

# absent FILE...: nothing was written there.
absent() {
  for file in "$@"; do
    [ -e "$file" ] && { echo "FAILED: $file was written"; failed=1; }
  done
  return 0
}

formrun_cases() {
  local run=(--headless --keys empty.keys)
  expect 2 "cannot read script $out/folder: Is a directory" folder "${run[@]}"
  expect 2 "cannot read script $out/none.run: No such file or directory" none.run "${run[@]}"
  expect 2 "cannot read script $out/file/x.run: Not a directory" file/x.run "${run[@]}"
  expect 2 "cannot read keys file $out/folder: Is a directory" script.run --headless --keys folder
  expect 2 "cannot write log $out/folder: Is a directory" script.run "${run[@]}" --log folder
  expect 2 "cannot write cells dump $out/file/cells: Not a directory" script.run "${run[@]}" \
    --cells-out file/cells --log log
  absent log
  expect 2 "cannot write screen dump $out/folder: Is a directory" script.run "${run[@]}" \
    --screen-out folder --cells-out cells
  expect 2 "cannot work in directory file: Not a directory" script.run "${run[@]}" --dir file
  if [ "$(id -u)" != 0 ]; then
    echo VERS > locked.run && chmod 000 locked.run
    expect 2 "cannot read script $out/locked.run: Permission denied" locked.run "${run[@]}"
  fi

  # A line SendCommand could not send whole stops the run before it starts.
  { echo VERS; echo '# a comment'; echo "MESS,$(printf 'x%.0s' {1..100})\\x41\\x42\\x43\\x44\\x45"; } \
    > long.run
  expect 2 "$out/long.run:3: the line has 110 characters; SendCommand sends at most 109" \
    long.run "${run[@]}" --log long.log --screen-out long.screen
  absent long.log long.screen
  expect 0 "" script.run "${run[@]}" --log log --screen-out screen --cells-out cells
}

formc_cases() {
  cp "$forms/DEMOMENU.AID" "$forms/DEMOFORM.AID" .
  mkdir OUT.AID
  printf 'form 1\npicture\nmenu\nend picture\n' > good.form
  printf 'form 3\npicture\nName ____\nend picture\nfield N alpha left 4 at 1,6\n' > drawn.form
  expect 2 "cannot read folder: Is a directory" build folder -o X.AID
  expect 2 "cannot read none.form: No such file or directory" build none.form -o X.AID
  expect 2 "cannot write OUT.AID: Is a directory" build good.form -o OUT.AID
  expect 2 "cannot write file/X.AID: Not a directory" build good.form -o file/X.AID
  expect 2 "LONGNAME1.AID: a form file's name is 8.3" build good.form -o LONGNAME1.AID
  expect 2 "LONGNAME1.AID: a form file's name is 8.3" build longname1.form
  absent LONGNAME1.AID
  expect 2 "DEMOMENU.AID: not a form source" build DEMOMENU.AID -o X.AID
  expect 2 "cannot read folder: Is a directory" lib X.LBR DEMOMENU.AID folder
  expect 2 "cannot write OUT.AID: Is a directory" lib OUT.AID DEMOMENU.AID
  for command in dump decompile show; do
    expect 2 "cannot read folder: Is a directory" $command folder
  done
  absent X.AID X.LBR

  # A field drawn over the picture: a warning, or with --strict an error.
  expect 0 "drawn.form:5:1: warning: field N covers \"____\" of the picture" build drawn.form \
    -o DRAWN.AID
  [ -s DRAWN.AID ] || { echo "FAILED: a warning kept DRAWN.AID from being written"; failed=1; }
  expect 2 "drawn.form:5:1: field N covers \"____\" of the picture" build drawn.form \
    -o STRICT.AID --strict
  absent STRICT.AID
  expect 0 "" build good.form -o GOOD.AID --strict

  # dump shows what a broken file holds, and says whether the runtime takes it.
  head -c 40 DEMOFORM.AID > CUT.AID
  expect 2 "CUT.AID: \"USE\" refuses this form (INCORRECT FILE TYPE)" dump CUT.AID
  grep -q "check: the form is too short" stdout || { echo "FAILED: no dump of CUT.AID"; failed=1; }
  "$program" lib TWO.LBR DEMOMENU.AID DEMOFORM.AID
  head -c $(($(stat -c %s TWO.LBR) - $(stat -c %s DEMOFORM.AID) + 40)) TWO.LBR > CUT.LBR
  expect 2 "CUT.LBR:DEMOFORM.AID: \"USE\" refuses this form" dump CUT.LBR:DEMOFORM.AID
  expect 0 "" dump CUT.LBR:DEMOMENU.AID
  expect 0 "" dump DEMOFORM.AID
  printf 'not a library' > TEXT.LBR
  expect 2 "TEXT.LBR: \"USE\" refuses this form" dump TEXT.LBR
}

"${tool}_cases"
exit $failed
