// SPDX-License-Identifier: Apache-2.0
// The terminal back end: the screen, the keys and the bell of the terminal
// the program runs at.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal_options.h"

namespace wrench::platform {

class TerminalBackend final : public Backend {
  public:
    // nullptr with the error when the terminal cannot be used.
    static std::unique_ptr<TerminalBackend> Make(const TerminalOptions& options,
                                                 std::string& error);

    Console& console() override { return *screen_; }
    Keyboard& keyboard() override { return *screen_; }
    Sound& sound() override { return *screen_; }

    // Only Make makes one: the key is Make's own.
    class Key {
        Key() = default;
        friend class TerminalBackend;
    };
    TerminalBackend(Key, std::unique_ptr<TerminalScreen> screen) : screen_(std::move(screen)) {}

  private:
    std::unique_ptr<TerminalScreen> screen_;
};

}  // namespace wrench::platform
