// SPDX-License-Identifier: Apache-2.0
// The one way this back end includes curses: wide characters on, and none of
// the function-like macros (clear(), erase(), move(), ...) that would rewrite
// member calls of the same name. term.h stays out: its capability macros
// (columns, lines, ...) would rewrite names too; curses.h declares tigetstr.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#ifndef NCURSES_NOMACROS
#define NCURSES_NOMACROS 1
#endif

#include <curses.h>
