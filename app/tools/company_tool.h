// SPDX-License-Identifier: Apache-2.0
// "wrench company": the company form on the installation's co_info.dat,
// whose values F10 writes back for good.
#pragma once

#include "platform/backend.h"

namespace wrench::app {

// Runs "wrench company" with the arguments after "company", on a back end
// the program makes with make; the exit status (0 written or left as it
// was, 2 a usage or installation error, 3 a headless run that ran out of
// keys).
int RunCompanyTool(int argc, char** argv, platform::BackendMaker make);

}  // namespace wrench::app
