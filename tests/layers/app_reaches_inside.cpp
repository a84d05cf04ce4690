// SPDX-License-Identifier: Apache-2.0
// The application naming a runtime internal: must not compile.
#include "runtime/command/command_state.h"
