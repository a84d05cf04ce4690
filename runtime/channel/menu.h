// SPDX-License-Identifier: Apache-2.0
// Menus: items are the texts between two character-0 markers on a row of the
// screen. The commands find them, highlight one, move between them by the
// cursor keys or a hot character, and answer the chosen item's number.
#pragma once

#include <cstdint>

#include "runtime/command/command_state.h"
#include "runtime/command/end_keys.h"
#include "runtime/screen/device.h"

namespace wrench::runtime {

inline constexpr int kMenuItemCapacity = 40;

struct MenuItem {
    std::uint8_t hot = 0;     // first digit or capital of the text; blank if none
    std::uint8_t row = 0;     // screen row from 1
    std::uint8_t column = 0;  // first text cell, from 0
    std::uint8_t width = 0;   // text cells between the markers (1 when adjacent)
};

// Kept between commands: a menu that timed out is resumed where it stood.
struct MenuState {
    // items[0] is the all-zero entry before the first; items[count + 1] the end.
    MenuItem items[kMenuItemCapacity + 2] = {};
    int count = 0;
    int current = 1;
    std::uint8_t highlightAttribute = 0x70;
    std::uint8_t leftArrow = 0x10;
    std::uint8_t rightArrow = 0x11;
    ScreenCell saved[platform::kMaxColumns + 2] = {};
    int savedFirst = 0;
    int savedCount = 0;
    bool stepMode = false;
    bool endMode = false;
    bool markChoice = true;
    bool resumePending = false;
    // The screen as the item table was last built from, kept here so that a
    // build does not first fill a copy of its own on the stack.
    ScreenCell screen[platform::kMaxCells];
};

// What the menu commands work with besides the menu itself.
struct MenuContext {
    CommandState& state;
    Device& device;
    const EndKeyTable& endKeys;  // the table in force
    bool verticalNavigation;
    std::uint8_t& timedKeyQuota;
};

enum class MenuCommand { Menu, StepBuilding, StepKeeping };  // "MENU", "XMEN", "ZMEN"

void BuildMenuTable(MenuState& menu, const Device& device, bool verticalNavigation);

// "MENU", "XMEN", "ZMEN". Returns true when the menu ended by a time-out.
bool RunMenu(MenuState& menu, MenuContext& context, MenuCommand command, int position);
void CommandMenuSetUp(MenuState& menu, MenuContext& context);               // "IMEN"
void CommandMenuCount(MenuState& menu, MenuContext& context);               // "YMEN"
void CommandMenuMark(MenuState& menu, MenuContext& context, int position);  // "OMEN"

}  // namespace wrench::runtime
