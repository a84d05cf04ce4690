// "wrench check": every record of the three record files measured against
// its layout, read-only.
#pragma once

#include <string>

namespace wrench::app {

// Runs "wrench check" with the arguments after "check"; the exit status (0
// clean, 1 with findings, 2 a usage error or no installation).
int RunCheckTool(int argc, char** argv);

// What the data tools share: moves into directory when it holds wo.dat,
// inv.dat and 40000.dat as regular files; otherwise says why on standard
// error, for tool, and returns false.
bool EnterInstallation(const char* tool, const std::string& directory);

}  // namespace wrench::app
