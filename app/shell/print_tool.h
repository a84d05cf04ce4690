// SPDX-License-Identifier: Apache-2.0
// "wrench print": a saved printer stream rendered as a PDF.
#pragma once

namespace wrench::app {

// Runs "wrench print" with the arguments after "print"; the exit status
// (0 done, 2 a usage error or a file it cannot read or write, with one line
// on standard error).
int RunPrintTool(int argc, char** argv);

}  // namespace wrench::app
