// SPDX-License-Identifier: Apache-2.0
/* The start-up the program's is measured against: a minimal program on the
   wide form library that takes a terminal, posts one form of one field,
   shows it and ends. The terminal is xterm-256color over /dev/null, as the
   program's headless start-up draws on no terminal either. */
#include <locale.h>
#include <stdio.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <form.h>

int main(void) {
    setlocale(LC_ALL, "");
    FILE* out = fopen("/dev/null", "w");
    FILE* in = fopen("/dev/null", "r");
    if (out == NULL || in == NULL) return 1;
    SCREEN* screen = newterm("xterm-256color", out, in);
    if (screen == NULL) return 1;
    FIELD* fields[2] = {new_field(1, 30, 4, 9, 0, 0), NULL};
    FORM* form = new_form(fields);
    if (form == NULL || post_form(form) != E_OK) return 1;
    wrefresh(stdscr);
    unpost_form(form);
    free_form(form);
    free_field(fields[0]);
    endwin();
    delscreen(screen);
    return 0;
}
