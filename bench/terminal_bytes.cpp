// SPDX-License-Identifier: Apache-2.0
// How many bytes the terminal back end writes: a full first frame of a form,
// then one changed cell, one cursor move, or both, per present(). Rendered
// into a pseudo-terminal; the counters are the figures, the times only show
// what a present() costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/limits.h"
#include "platform/terminal/terminal_screen.h"
#include "tests/terminal/pseudo_terminal.h"

namespace {

using wrench::platform::CursorPosition;
using wrench::platform::kMaxCells;
using wrench::platform::ScreenCell;
using wrench::platform::TerminalScreen;
using wrench::testing::PseudoTerminal;

constexpr int kColumns = 80;

void Fill(ScreenCell* screen, int row, int column, int count, std::uint8_t character,
          std::uint8_t attribute) {
    for (int i = 0; i < count; ++i) screen[row * kColumns + column + i] = {character, attribute};
}

void Text(ScreenCell* screen, int row, int column, const char* text, std::uint8_t attribute) {
    for (int i = 0; text[i] != 0; ++i)
        screen[row * kColumns + column + i] = {static_cast<std::uint8_t>(text[i]), attribute};
}

// A form as the program draws one: a double-lined box in white on blue,
// labels, fields in black on light grey, a help text on the message line.
void DrawForm(ScreenCell* screen) {
    Fill(screen, 0, 0, kMaxCells, ' ', 0x1F);
    Fill(screen, 0, 0, 1, 0xC9, 0x1F);
    Fill(screen, 0, 1, 78, 0xCD, 0x1F);
    Fill(screen, 0, 79, 1, 0xBB, 0x1F);
    for (int row = 1; row < 23; ++row) {
        Fill(screen, row, 0, 1, 0xBA, 0x1F);
        Fill(screen, row, 79, 1, 0xBA, 0x1F);
    }
    Fill(screen, 23, 0, 1, 0xC8, 0x1F);
    Fill(screen, 23, 1, 78, 0xCD, 0x1F);
    Fill(screen, 23, 79, 1, 0xBC, 0x1F);
    Text(screen, 1, 30, "WORK ORDER ENTRY", 0x1E);
    const char* labels[] = {"Order number", "Customer", "Address", "City",       "Phone",
                            "Equipment",    "Serial",   "Problem", "Technician", "Status"};
    for (int i = 0; i < 10; ++i) {
        Text(screen, 3 + 2 * i, 4, labels[i], 0x1F);
        Fill(screen, 3 + 2 * i, 20, 30, ' ', 0x70);
    }
    Fill(screen, 24, 0, kColumns, ' ', 0x0E);
    Text(screen, 24, 20, "F10 accepts the form, Esc leaves it", 0x0E);
}

// kTypedCharacter is what the field editor does for one typed character: the
// cell and the cursor one column on, with the cursor hidden while the key is
// handled and shown again before the next key is read. The characters go
// along the 30 cells of one field, the way a word is typed into it; the
// other changes swap between two rows.
enum Change { kCellAndCursor, kCellOnly, kCursorOnly, kTypedCharacter };

constexpr int kFieldRow = 3;
constexpr int kFieldColumn = 20;
constexpr int kFieldLength = 30;

// The typed'th character typed into the first field; after its last cell
// the next one starts over at its first.
void TypeInto(TerminalScreen& screen, long typed) {
    const int at = static_cast<int>(typed % (kFieldLength - 1));
    const ScreenCell letter{static_cast<std::uint8_t>('a' + typed % 26), 0x70};
    screen.setCursorShape({0x20, 0x20});
    screen.writeCells(kFieldRow * kColumns + kFieldColumn + at, 1, &letter);
    screen.setCursorPosition({kFieldRow, kFieldColumn + at + 1});
    screen.setCursorShape({6, 7});
}

void BM_TerminalBytesAfterTheFirstFrame(benchmark::State& state, const char* terminalType) {
    const auto change = static_cast<Change>(state.range(0));
    PseudoTerminal pty;
    TerminalScreen::Options options;
    options.input = pty.input();
    options.output = pty.output();
    options.terminalType = terminalType;
    std::string error;
    std::unique_ptr<TerminalScreen> screen = TerminalScreen::Open(options, error);
    if (screen == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    static ScreenCell form[kMaxCells];
    DrawForm(form);
    screen->copyScreenIn(form);
    screen->setCursorPosition({3, 20});
    screen->present();
    const double firstFrame = static_cast<double>(pty.takeOutput().size());

    const CursorPosition places[2] = {{5, 21}, {7, 20}};
    double bytes = 0;
    long presents = 0;
    for (auto _ : state) {
        const bool odd = (presents & 1) != 0;
        if (change == kTypedCharacter) {
            TypeInto(*screen, presents);
        } else {
            if (change != kCursorOnly) {
                const ScreenCell typed{static_cast<std::uint8_t>(odd ? 'B' : 'A'), 0x70};
                screen->writeCells(5 * kColumns + 20, 1, &typed);
            }
            if (change != kCellOnly) screen->setCursorPosition(places[odd ? 1 : 0]);
        }
        screen->present();
        state.PauseTiming();
        bytes += static_cast<double>(pty.takeOutput().size());
        ++presents;
        state.ResumeTiming();
    }
    state.counters["first_frame_bytes"] = firstFrame;
    state.counters["bytes_per_present"] = presents > 0 ? bytes / static_cast<double>(presents) : 0;
}

void Changes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("change")
        ->Arg(kCellAndCursor)
        ->Arg(kCellOnly)
        ->Arg(kCursorOnly)
        ->Arg(kTypedCharacter);
}

BENCHMARK_CAPTURE(BM_TerminalBytesAfterTheFirstFrame, tmux_256color, "tmux-256color")
    ->Apply(Changes);
BENCHMARK_CAPTURE(BM_TerminalBytesAfterTheFirstFrame, xterm_256color, "xterm-256color")
    ->Apply(Changes);

}  // namespace

int main(int argc, char** argv) {
    return wrench::bench::RunHeldToLimits(argc, argv);
}
