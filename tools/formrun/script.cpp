// SPDX-License-Identifier: Apache-2.0
#include "tools/formrun/script.h"

#include "runtime/client/send_command.h"

namespace wrench::formrun {

namespace {

// Turns the script text into commands in one pass: ParseScript cuts lines, sorts out comments and
// the '!' mark, and has Unescape decode the rest. HexDigit's -1 for a character that is no hex
// digit is what lets Unescape leave a malformed escape as typed.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            // Tested first, so \\x41 gives the four characters \x41 and not an A.
            if (text[i + 1] == '\\') {
                out.push_back('\\');
                ++i;
                continue;
            }
            if (text[i + 1] == 'x' && i + 3 < text.size() + 0 && HexDigit(text[i + 2]) >= 0 &&
                HexDigit(text[i + 3]) >= 0) {
                // \x41 gives 4 * 16 + 1 = 65, an A. The 3 skipped here and the loop's own step
                // pass all four characters. \x4 at the end of the text, or \r, stays as typed.
                out.push_back(
                    static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3])));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<ScriptLine> ParseScript(std::string_view text) {
    std::vector<ScriptLine> lines;
    std::size_t start = 0;
    for (int number = 1; start <= text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Looked at before unescaping, so a command can begin with # when written \x23, and with !
        // when written \x21. Skipped lines still count in number.
        if (!line.empty() && line.front() != '#') {
            ScriptLine parsed;
            parsed.number = number;
            if (line.front() == '!') {
                parsed.direct = true;
                line.remove_prefix(1);
            }
            parsed.bytes = Unescape(line);
            lines.push_back(std::move(parsed));
        }
        start = end + 1;
    }
    return lines;
}

const ScriptLine* FirstOverlongLine(const std::vector<ScriptLine>& lines) {
    for (const ScriptLine& line : lines) {
        // Counts bytes after unescaping, so \x41 is one. The result points into lines and is valid
        // only as long as that vector is unchanged.
        if (!line.direct && line.bytes.size() > static_cast<std::size_t>(runtime::kLongestCommand))
            return &line;
    }
    return nullptr;
}

}  // namespace wrench::formrun
