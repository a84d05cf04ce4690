// SPDX-License-Identifier: Apache-2.0
#include "platform/terminal/terminal_backend.h"

#include <utility>

namespace wrench::platform {

// Opens the screen first and builds the back end only around an open one, so console, keyboard and
// sound can dereference it; Open's error reaches the caller.
std::unique_ptr<TerminalBackend> TerminalBackend::Make(const TerminalOptions& options,
                                                       std::string& error) {
    std::unique_ptr<TerminalScreen> screen = TerminalScreen::Open(options, error);
    if (screen == nullptr) return nullptr;
    return std::make_unique<TerminalBackend>(Key{}, std::move(screen));
}

}  // namespace wrench::platform
