// SPDX-License-Identifier: Apache-2.0
// Opens the terminal back end and writes every key it reads to a log, one
// line each ("key CC SS" in hex, or "break"), until the break key. With
// --draw it first puts a few cells on the screen for the rendering checks.
// Its first line is "ready PID", written once the screen is shown.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal/terminal_screen.h"

namespace {

using wrench::platform::CursorShape;
using wrench::platform::RawKey;
using wrench::platform::ScreenCell;
using wrench::platform::TerminalScreen;

struct DrawnRun {
    int row;
    int column;
    const char* characters;  // code page 437
    std::uint8_t attribute;
};

// A box corner run in yellow on blue, bright white on red, a blinking heart
// in bright red, and plain light grey on black.
constexpr DrawnRun kDrawnRuns[] = {
    {0, 0, "\xC9\xCD\xBB", 0x1E},
    {1, 0, "Hi", 0x4F},
    {2, 0, "\x03", 0x8C},
    {3, 0, "grey", 0x07},
};

void Draw(TerminalScreen& screen) {
    for (const DrawnRun& run : kDrawnRuns) {
        ScreenCell cells[8];
        const int count = static_cast<int>(std::strlen(run.characters));
        for (int i = 0; i < count; ++i)
            cells[i] = {static_cast<std::uint8_t>(run.characters[i]), run.attribute};
        screen.writeCells(run.row * screen.columns() + run.column, count, cells);
    }
    screen.setCursorPosition({5, 10});
    screen.setCursorShape(CursorShape{6, 7});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: keyecho LOG [--draw]\n");
        return 2;
    }
    const bool draw = argc > 2 && std::strcmp(argv[2], "--draw") == 0;
    std::FILE* log = std::fopen(argv[1], "w");
    if (log == nullptr) {
        std::fprintf(stderr, "keyecho: cannot write %s\n", argv[1]);
        return 2;
    }
    std::string error;
    auto screen = TerminalScreen::Open({}, error);
    if (screen == nullptr) {
        std::fprintf(stderr, "keyecho: %s\n", error.c_str());
        return 2;
    }
    if (draw) Draw(*screen);
    screen->present();
    std::fprintf(log, "ready %d\n", static_cast<int>(::getpid()));
    std::fflush(log);
    for (;;) {
        const RawKey key = screen->readKey();
        if (key.kind == RawKey::Kind::Break) {
            std::fprintf(log, "break\n");
            break;
        }
        std::fprintf(log, "key %02X %02X\n", key.event.character, key.event.scan);
        std::fflush(log);
    }
    std::fclose(log);
    return 0;
}
