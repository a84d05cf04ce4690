// The terminal back end on ncursesw: renders the cell array with code page
// 437 glyphs and PC colours, decodes the keyboard into KeyEvents, turns the
// sounds into the bell, and restores the terminal on every way out.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/sound.h"

namespace wrench::platform {

class TerminalScreen : public Console, public Keyboard, public Sound {
public:
    struct Options {
        bool silent = false;  // no bell for the runtime's sounds
    };

    // Takes over the terminal; nullptr with a message when stdin/stdout is
    // not a terminal or it cannot be set up. Only one may exist at a time.
    static std::unique_ptr<TerminalScreen> Open(const Options& options, std::string& error);

    // Puts the terminal back as it was found.
    ~TerminalScreen() override = default;
};

}  // namespace wrench::platform
