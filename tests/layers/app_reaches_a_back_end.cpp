// SPDX-License-Identifier: Apache-2.0
// The application naming a back end: must not compile; only the programs
// link them.
#include "platform/terminal/terminal_backend.h"
