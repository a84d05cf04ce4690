// SPDX-License-Identifier: Apache-2.0
// How a program asks for the terminal back end, without seeing it.
#pragma once

#include <cstdio>

namespace wrench::platform {

struct TerminalOptions {
    bool silent = false;  // no bell for the runtime's sounds
    // The terminal to take over: standard input and output when null. A
    // tool that renders into a pseudo-terminal passes its own.
    std::FILE* input = nullptr;
    std::FILE* output = nullptr;
    // The terminal type: $TERM when null.
    const char* terminalType = nullptr;
};

}  // namespace wrench::platform
