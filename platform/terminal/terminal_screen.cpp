#include "platform/terminal/terminal_screen.h"

namespace wrench::platform {

std::unique_ptr<TerminalScreen> TerminalScreen::Open(const Options&, std::string& error) {
    error = "the terminal back end is not available in this build";
    return nullptr;
}

}  // namespace wrench::platform
