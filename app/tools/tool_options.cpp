// SPDX-License-Identifier: Apache-2.0
#include "app/tools/tool_options.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/tools/shop_tool.h"

namespace wrench::app {

namespace {

// The row an option word names (its name before any "="), or -1.
int RowOf(std::span<const OptionRow> rows, std::string_view word) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (word == rows[i].name) return static_cast<int>(i);
        if (rows[i].shortName != nullptr && word == rows[i].shortName) return static_cast<int>(i);
    }
    return -1;
}

// The size test leaves a lone "-" as an operand; "--" does pass as an option word, and
// ParseToolArguments picks it out before looking in the table.
bool IsOptionWord(std::string_view word) {
    return word.size() > 1 && word[0] == '-';
}

}  // namespace

std::string ParseToolArguments(std::span<const OptionRow> rows, int argc, char** argv,
                               ToolArguments& out) {
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!options || !IsOptionWord(word)) {
            out.operands.emplace_back(word);
            continue;
        }
        if (word == "--") {
            options = false;
            continue;
        }
        // Tested before the table, so no row can take these names over. Words are read in order:
        // an unknown option before --help is still reported, one after it is never reached.
        if (word == "--help" || word == "-h") {
            out.help = true;
            return "";
        }
        // Only long names are split at "=". "--as-of=X" is looked up as "--as-of", but "-o=X" is
        // looked up whole and so matches no row named "-o".
        const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string_view::npos;
        const std::string_view name = word.substr(0, equals);
        const int row = RowOf(rows, name);
        if (row < 0 || row >= ToolArguments::kMostOptions)
            return "unknown option " + std::string(name);
        const OptionRow& option = rows[static_cast<std::size_t>(row)];
        // given is kept by row, so the short and the long name of one option together count as
        // twice.
        if (out.given[row]) return std::string(name) + " given twice";
        out.given[row] = true;
        if (option.value == nullptr) {
            if (equals != std::string_view::npos) return std::string(name) + " takes no value";
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos)
            value = word.substr(equals + 1);
        else if (i + 1 < argc)
            value = argv[++i];
        // Catches both an option at the end of the line and an empty value, as in "--as-of=".
        if (value.empty()) return std::string(name) + " needs " + option.value;
        out.values[row] = value;
    }
    return "";
}

int ReadToolArguments(const char* tool, std::span<const OptionRow> rows, const char* usage,
                      int argc, char** argv, ToolArguments& out) {
    const std::string wrong = ParseToolArguments(rows, argc, argv, out);
    if (!wrong.empty()) return ToolUsageError(tool, wrong.c_str());
    // kGoOn is negative and so differs from the exit statuses 0 and 2 returned here.
    if (!out.help) return kGoOn;
    std::fputs(usage, stdout);
    return 0;
}

std::string TheOneDirectory(const ToolArguments& arguments, std::string& directory) {
    if (arguments.operands.empty()) return "no directory given";
    if (arguments.operands.size() > 1) return "more than one directory given";
    if (arguments.operands[0].empty()) return "an empty directory name";
    // directory is set only on success; after a problem it keeps what it held.
    directory = arguments.operands[0];
    return "";
}

}  // namespace wrench::app
