// SPDX-License-Identifier: Apache-2.0
// formrun's script lines: one command a line, with \xHH and \\ escapes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wrench::formrun {

struct ScriptLine {
    std::string bytes;    // unescaped, without a leading '!'
    bool direct = false;  // '!': passed to ExecuteCommand in a 512-byte buffer
    int number = 0;       // its line in the script, from 1
};

// Splits at LF, drops a trailing CR, skips empty lines and '#' comments.
std::vector<ScriptLine> ParseScript(std::string_view text);
std::string Unescape(std::string_view text);

// The first line that SendCommand could not send whole (longer than 109
// characters once unescaped), or nullptr; '!' lines are not bound by it.
const ScriptLine* FirstOverlongLine(const std::vector<ScriptLine>& lines);

}  // namespace wrench::formrun
