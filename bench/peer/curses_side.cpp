// SPDX-License-Identifier: Apache-2.0
// The peer's side of the side-by-side benchmark: the same operations done
// with the curses form and menu libraries the way their manual pages show a
// new user, on newterm over /dev/null, or over a pseudo terminal (drained by
// a thread) for the terminal figures. Built twice: against the narrow
// libraries, and with PEER_WIDE against the wide ones.
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "peer_measure.h"
#include "tests/terminal/pseudo_terminal.h"

#ifdef PEER_WIDE
#define NCURSES_WIDECHAR 1
#endif
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <form.h>
#include <menu.h>

namespace {

using namespace wrench;

void Fail(const char* what) {
    std::fprintf(stderr, "peer: %s\n", what);
    std::exit(1);
}

// A terminal of its own for each measurement, white on blue like the
// program's forms.
class Terminal {
  public:
    Terminal(std::FILE* output, std::FILE* input) {
        screen_ = newterm(peer::kTerminalType, output, input);
        if (screen_ == nullptr) Fail("newterm failed");
        raw();
        noecho();
        nonl();
        start_color();
        init_pair(1, COLOR_WHITE, COLOR_BLUE);
        wbkgdset(stdscr, COLOR_PAIR(1));
        werase(stdscr);
    }
    ~Terminal() {
        endwin();
        delscreen(screen_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

  private:
    SCREEN* screen_;
};

class NullTerminal {
  public:
    NullTerminal()
        : output_(std::fopen("/dev/null", "w")),
          input_(std::fopen("/dev/null", "r")),
          terminal_(output_, input_) {}
    ~NullTerminal() {
        std::fclose(output_);
        std::fclose(input_);
    }
    NullTerminal(const NullTerminal&) = delete;
    NullTerminal& operator=(const NullTerminal&) = delete;

  private:
    std::FILE* output_;
    std::FILE* input_;
    Terminal terminal_;
};

// A posted form of the given fields, freed with it.
class Form {
  public:
    explicit Form(std::initializer_list<FIELD*> fields) : fields_(fields) {
        fields_.push_back(nullptr);
        for (FIELD* field : fields) {
            set_field_back(field, COLOR_PAIR(1) | A_BOLD);
            field_opts_off(field, O_AUTOSKIP);
        }
        form_ = new_form(fields_.data());
        if (form_ == nullptr || post_form(form_) != E_OK) Fail("the form did not post");
    }
    ~Form() {
        unpost_form(form_);
        free_form(form_);
        for (FIELD* field : fields_) {
            if (field != nullptr) free_field(field);
        }
    }
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    FORM* get() const { return form_; }

  private:
    std::vector<FIELD*> fields_;
    FORM* form_ = nullptr;
};

template <typename Body>
double Timed(long n, Body body) {
    const double start = peer::Now();
    for (long i = 0; i < n; ++i) body(i);
    return peer::Now() - start;
}

void SetAndReadAlpha(double seconds) {
    NullTerminal terminal;
    FIELD* alpha = new_field(1, 30, 4, 9, 0, 0);
    Form form({alpha});
    const char* value = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    set_field_buffer(alpha, 0, value);
    if (std::strncmp(field_buffer(alpha, 0), value, 30) != 0)
        Fail("the alpha field lost its value");
    peer::Measure(peer::kSetAlpha, seconds, [&](long n) {
        return Timed(n, [&](long) {
            set_field_buffer(alpha, 0, value);
            const char* back = field_buffer(alpha, 0);
            asm volatile("" : : "r"(back) : "memory");
        });
    });
}

// A numeric field of two decimals between -500 and 9999999.99, validated by
// the form (which rounds its text to the two decimals).
void SetValidateAndReadReal(double seconds) {
    NullTerminal terminal;
    FIELD* alpha = new_field(1, 30, 4, 9, 0, 0);
    FIELD* price = new_field(1, 13, 6, 9, 0, 0);
    set_field_type(price, TYPE_NUMERIC, 2, -500.0, 9999999.99);
    set_field_just(price, JUSTIFY_RIGHT);
    // Without this the form checks only what was typed, never a value set.
    field_opts_off(price, O_PASSOK);
    Form form({alpha, price});
    set_current_field(form.get(), price);
    set_field_buffer(price, 0, "1234567.891");
    if (form_driver(form.get(), REQ_VALIDATION) != E_OK) Fail("the real field did not validate");
    if (std::strncmp(field_buffer(price, 0), "1234567.89 ", 11) != 0)
        Fail("the real field did not round its value");
    peer::Measure(peer::kSetReal, seconds, [&](long n) {
        return Timed(n, [&](long) {
            set_field_buffer(price, 0, "1234567.891");
            form_driver(form.get(), REQ_VALIDATION);
            const char* back = field_buffer(price, 0);
            asm volatile("" : : "r"(back) : "memory");
        });
    });
}

// n characters in runs of at most kRun from the first cell of an 80-cell
// field in overlay mode (the program's overwriting); each run starts from
// the first cell outside the time. With refresh, each character is shown
// as a program's next read of a key would show it.
class Typist {
  public:
    Typist() : field_(new_field(1, 80, 4, 0, 0, 0)), form_({field_}) {
        form_driver(form_.get(), REQ_OVL_MODE);
    }

    double type(long n, bool refresh, testing::PseudoTerminal* counting = nullptr) {
        double elapsed = 0;
        for (long done = 0; done < n; done += peer::kRun) {
            const int length = static_cast<int>(std::min<long>(peer::kRun, n - done));
            form_driver(form_.get(), REQ_BEG_FIELD);
            if (refresh) wrefresh(stdscr);
            if (counting != nullptr) counting->takeOutput();
            const double start = peer::Now();
            for (int i = 0; i < length; ++i) {
                form_driver(form_.get(), peer::Letter(run_, i));
                if (refresh) wrefresh(stdscr);
                if (counting != nullptr)
                    bytes_ += static_cast<double>(counting->takeOutput().size());
            }
            elapsed += peer::Now() - start;
            ++run_;
        }
        return elapsed;
    }

    FIELD* field() const { return field_; }
    FORM* form() const { return form_.get(); }
    double bytes() const { return bytes_; }

  private:
    FIELD* field_;
    Form form_;
    long run_ = 0;
    double bytes_ = 0;
};

void TypedCharacters(double seconds) {
    NullTerminal terminal;
    Typist typist;
    typist.type(peer::kRun, false);
    form_driver(typist.form(), REQ_VALIDATION);
    if (field_buffer(typist.field(), 0)[0] != 'a') Fail("the field did not take the characters");
    peer::Measure(peer::kTyped, seconds, [&](long n) { return typist.type(n, false); });
}

void TypedCharactersOnATerminal(double seconds) {
    testing::PseudoTerminal pty;
    Terminal terminal(pty.output(), pty.input());
    {
        Typist typist;
        wrefresh(stdscr);
        peer::Measure(peer::kTypedTerminal, seconds, [&](long n) { return typist.type(n, true); });
    }
    Typist typist;
    wrefresh(stdscr);
    constexpr int kRuns = 8;
    typist.type(peer::kRun, true, &pty);
    const double before = typist.bytes();
    typist.type(kRuns * peer::kRun, true, &pty);
    peer::Report(peer::kTypedBytes, (typist.bytes() - before) / (kRuns * peer::kRun));
}

// Two columns of 20 items; each operation moves the highlight one row, down
// and up by turns.
void MenuMove(double seconds) {
    NullTerminal terminal;
    std::vector<std::string> names;
    for (int k = 1; k <= 40; ++k) names.push_back("Menu choice " + std::to_string(k));
    std::vector<ITEM*> items;
    for (const std::string& name : names) items.push_back(new_item(name.c_str(), ""));
    items.push_back(nullptr);
    MENU* menu = new_menu(items.data());
    set_menu_format(menu, 20, 2);
    if (post_menu(menu) != E_OK) Fail("the menu did not post");
    peer::Measure(peer::kMenuMove, seconds, [&](long n) {
        return Timed(
            n, [&](long i) { menu_driver(menu, (i & 1) == 0 ? REQ_DOWN_ITEM : REQ_UP_ITEM); });
    });
    unpost_menu(menu);
    free_menu(menu);
    for (ITEM* item : items) {
        if (item != nullptr) free_item(item);
    }
}

int Run(int argc, char** argv) {
    peer::CheckTheCounter();
    std::setlocale(LC_ALL, "");
    if (std::strcmp(std::setlocale(LC_CTYPE, nullptr), "C") == 0) std::setlocale(LC_ALL, "C.UTF-8");
    const double seconds = peer::SecondsFrom(argc, argv);
    peer::g_only = peer::OnlyFrom(argc, argv);
    if (peer::Wanted(peer::kSetAlpha)) SetAndReadAlpha(seconds);
    if (peer::Wanted(peer::kSetReal)) SetValidateAndReadReal(seconds);
    if (peer::Wanted(peer::kTyped)) TypedCharacters(seconds);
    if (peer::Wanted(peer::kTypedTerminal) || peer::Wanted(peer::kTypedBytes))
        TypedCharactersOnATerminal(seconds);
    if (peer::Wanted(peer::kMenuMove)) MenuMove(seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
