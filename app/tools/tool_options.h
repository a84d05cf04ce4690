// SPDX-License-Identifier: Apache-2.0
// One reading of the command line for every tool and for the program: a
// table of the options a command takes, and the same rules and the same
// wording for all of them.
//   --name VALUE and --name=VALUE; -x VALUE for a short name; "--" ends the
//   options, so that an operand may begin with "-" after it; --help and -h
//   ask for the help text; a lone "-" is an operand.
// The problems, each in one wording: "unknown option X", "X needs VALUE"
// (VALUE as its row names it: "a date MM/DD/YYYY"), "X takes no value",
// "X given twice".
#pragma once

#include <span>
#include <string>
#include <vector>

namespace wrench::app {

struct OptionRow {
    const char* name;       // "--as-of"
    const char* shortName;  // "-o", or nullptr
    const char* value;      // what its value is, for messages ("a folder"); nullptr: a switch
};

struct ToolArguments {
    static constexpr int kMostOptions = 16;

    bool help = false;
    bool given[kMostOptions] = {};
    std::string values[kMostOptions];
    std::vector<std::string> operands;
};

// Reads argv by rows (at most kMostOptions); "" when it could be read, else
// the problem, for ToolUsageError. A help request stops the reading.
std::string ParseToolArguments(std::span<const OptionRow> rows, int argc, char** argv,
                               ToolArguments& out);

// The start of every tool: reads argv by rows; says a problem as
// ToolUsageError does (status 2) and prints usage for --help (status 0).
// The status the tool ends with then, or kGoOn when it is to run.
inline constexpr int kGoOn = -1;
int ReadToolArguments(const char* tool, std::span<const OptionRow> rows, const char* usage,
                      int argc, char** argv, ToolArguments& out);

// For commands that take one directory and nothing else: "" with it in
// directory, or the problem ("no directory given", "more than one
// directory given", "an empty directory name").
std::string TheOneDirectory(const ToolArguments& arguments, std::string& directory);

}  // namespace wrench::app
