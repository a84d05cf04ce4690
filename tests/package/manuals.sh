#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# manuals.sh MAN-DIR SOURCE-DIR WRENCH FORMC FORMRUN: the manual pages keep up
# with the programs. Each page has an entry for every command and option its
# program's --help names (and, for wrench, every tool's --help), every exit
# status a --help names besides 0 and 2 (which every program has), and every
# environment variable the code behind the program reads.
set -u
man=$1 source=$2 wrench=$3 formc=$4 formrun=$5
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# section PAGE TITLE: the lines of one "# TITLE" section of a page's source.
section() {
  awk -v title="# $2" '/^# / { inside = ($0 == title); next } inside' "$man/$1.scd"
}

# entries PAGE TITLE WORD...: each WORD has an entry ("*WORD*" opening a line)
# in that section of the page.
entries() {
  local page=$1 title=$2 word
  shift 2
  local text
  text=$(section "$page" "$title")
  for word in "$@"; do
    grep -qF -- "*$word*" <<<"$(grep -E '^\*' <<<"$text")" ||
      fail "$page: $title has no entry for $word"
  done
}

# The options of a --help: those of its usage lines and of its option list;
# listed: those its option list explains, one a line.
options() {
  grep -E '^(usage:|  +(-|\[|wrench|formc|formrun))' | grep -oE '(^|[[ ])--?[a-z][a-z-]*' |
    sed 's/^[[ ]//' | sort -u
}
listed() { sed -nE 's/^  +(--?[a-z][a-z-]*).*/\1/p' | sort -u; }
commands() { sed -nE "s/^(usage:)? +$1 ([a-z]+).*/\\2/p" | sort -u; }
statuses() {
  sed -n '/^Exit status:/,/^$/p' | grep -oE '\b[0-9]\b' | sort -u
}

# wrench's options, its tools, and the tools' options and statuses.
wrench_help=$("$wrench" --help)
# The headless options show in the usage line alone.
entries wrench.1 OPTIONS $(listed <<<"$wrench_help") --keys --cells-out --screen-out
for option in $(options <<<"$wrench_help"); do
  grep -qF -- "*$option*" "$man/wrench.1.scd" || fail "wrench.1 never names $option"
done
mapfile -t tools < <(commands wrench <<<"$wrench_help")
[ ${#tools[@]} -ge 8 ] || fail "wrench --help names only ${tools[*]}"
entries wrench.1 COMMANDS "${tools[@]}"
help_texts=$wrench_help
for tool in "${tools[@]}"; do
  text=$("$wrench" "$tool" --help) || fail "wrench $tool --help failed"
  [ "$text" = "$wrench_help" ] && continue  # init is no tool: its help is wrench's
  help_texts+=$'\n\n'$text
  for option in $(options <<<"$text"); do
    [ "$option" = --help ] && continue
    grep -qF -- "*$option*" <<<"$(section wrench.1 COMMANDS)" ||
      fail "wrench.1: COMMANDS never names $option of wrench $tool"
  done
done

# formc's commands and options, formrun's options.
formc_help=$("$formc" --help)
mapfile -t formc_commands < <(commands formc <<<"$formc_help")
entries formc.1 COMMANDS "${formc_commands[@]}"
mapfile -t formc_options < <(options <<<"$formc_help")
entries formc.1 OPTIONS "${formc_options[@]}"
mapfile -t formrun_options < <(options <<<"$("$formrun" --help)")
entries formrun.1 OPTIONS "${formrun_options[@]}"

# Exit statuses: 0 and 2 always, and any other a --help names.
for page in wrench formc formrun; do
  case $page in
    wrench) texts=$help_texts ;;
    formc) texts=$formc_help ;;
    formrun) texts=$("$formrun" --help) ;;
  esac
  mapfile -t named < <({ echo 0; echo 2; statuses <<<"$texts"; } | sort -u)
  entries "$page.1" "EXIT STATUS" "${named[@]}"
done

# The environment variables the code reads, by page: the terminal's are read
# by wrench and formrun alike.
variables() { grep -rhoE 'getenv\("[A-Za-z_0-9]+"\)' "$@" | sed -E 's/getenv\("(.*)"\)/\1/' | sort -u; }
mapfile -t all < <(variables "$source/app" "$source/platform" "$source/runtime" "$source/tools")
mapfile -t terminal < <(variables "$source/platform" "$source/runtime")
[ ${#all[@]} -gt 0 ] || fail "no getenv found under $source"
entries wrench.1 ENVIRONMENT "${all[@]}"
entries formrun.1 ENVIRONMENT "${terminal[@]}"
exit $failed
