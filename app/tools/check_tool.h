// SPDX-License-Identifier: Apache-2.0
// "wrench check": every record of the three record files measured against
// its layout, read-only.
#pragma once

#include <string>

namespace wrench::app {

// Runs "wrench check" with the arguments after "check"; the exit status (0
// clean, 1 with findings, 2 a usage error or no installation).
int RunCheckTool(int argc, char** argv);

}  // namespace wrench::app
