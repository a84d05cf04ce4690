// SPDX-License-Identifier: Apache-2.0
// The commands that set how the device layer and the command cycle behave:
// colours, break handling, trace and the disk flush.
#pragma once

#include "runtime/command/command_state.h"
#include "runtime/screen/device.h"

namespace wrench::runtime {

void CommandColour(CommandState& state, Device& device, int position);    // "COLO"
void CommandBreak(CommandState& state, Device& device, int position);     // "BREA"
void CommandTrace(CommandState& state, Device& device, int position);     // "TEST"
void CommandVertical(CommandState& state, Device& device, int position);  // "VERT"
void CommandFlush(CommandState& state, Device& device, int position);     // "FLUS"

}  // namespace wrench::runtime
