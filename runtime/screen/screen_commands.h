// SPDX-License-Identifier: Apache-2.0
// Commands that work on the screen itself: scrolling an area, the display
// mode, and clearing menu markers.
#pragma once

#include "runtime/command/command_state.h"
#include "runtime/screen/device.h"

namespace wrench::runtime {

void CommandScrollUp(CommandState& state, Device& device, int position);      // "SUP"
void CommandScrollDown(CommandState& state, Device& device, int position);    // "SDOW"
void CommandMode(CommandState& state, Device& device, int position);          // "MODE"
void CommandBlankMarkers(CommandState& state, Device& device, int position);  // "RAZM"

}  // namespace wrench::runtime
