// formrun's script lines: one command a line, with \xHH and \\ escapes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wrench::formrun {

struct ScriptLine {
    std::string bytes;    // unescaped, without a leading '!'
    bool direct = false;  // '!': passed to ExecuteCommand in a 512-byte buffer
};

// Splits at LF, drops a trailing CR, skips empty lines and '#' comments.
std::vector<ScriptLine> ParseScript(std::string_view text);
std::string Unescape(std::string_view text);

}  // namespace wrench::formrun
