// What the shop's command-line tools (wrench find, export, aging, check,
// backup, restore) share: each is one entry taking its own arguments, with
// the exit status the programs keep to (0 done, 1 findings where a tool
// has them, 2 a usage or installation error with one line on stderr).
#pragma once

#include <string>

namespace wrench::app {

// A tool's entry: argv[0] is its first argument (after "wrench TOOL").
using ShopTool = int (*)(int argc, char** argv);

// "wrench TOOL: MESSAGE (see wrench TOOL --help)" on stderr; returns 2.
int ToolUsageError(const char* tool, const char* message);
// "wrench TOOL: MESSAGE" on stderr; returns 2.
int ToolFailure(const char* tool, const char* message);

// Whether directory holds wo.dat, inv.dat and 40000.dat: what makes a
// directory an installation, for the program and its tools alike. The text
// says why not: "DIR is not a directory", "DIR is not an installation
// (wo.dat, inv.dat missing)", or, when the system cannot tell, "DIR cannot
// be used: wo.dat: REASON".
struct InstallationCheck {
    enum class Outcome { Installation, NotADirectory, FilesMissing, Unreadable };
    Outcome outcome = Outcome::Installation;
    std::string text;
    bool ok() const { return outcome == Outcome::Installation; }
};
InstallationCheck CheckInstallation(const std::string& directory);

// Whether directory is an installation as the program takes one. When it
// is not, says so as ToolFailure does, naming what is missing.
bool IsToolInstallation(const char* tool, const std::string& directory);
// The same, then moves into directory; false (said on stderr) when it cannot.
bool EnterInstallation(const char* tool, const std::string& directory);

}  // namespace wrench::app
