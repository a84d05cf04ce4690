// SPDX-License-Identifier: Apache-2.0
// Field and input state shared by the commands: what survives from one
// command to the next of the field values, the form input and the field line
// editor.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "runtime/fields/numeric.h"

namespace wrench::runtime {

// An edit interrupted by an "I" end key or the timed wait, resumed by the
// next input into the same field.
struct SuspendedEdit {
    int entry = -1;
    std::uint16_t index = 0;
    int cursor = 1;  // position in the field, from 1
    bool insertMode = false;
    bool replacePending = false;  // nothing typed or edited yet ("KEYB,REPLACE")
    platform::CursorPosition screenCursor;
    char edit[kFieldBufferSize] = {};
    char undo[kFieldBufferSize] = {};
    std::uint8_t attribute = 0;
};

struct InputState {
    // CurrentFieldPosition: the screen offset (2 x cell index) of the field
    // where the next "screen" starts; 0 means none.
    std::uint16_t currentFieldPosition = 0;
    // SuspendedEdit: one slot, filled by an interrupted edit.
    bool suspendedEditFilled = false;
    SuspendedEdit suspendedEdit;
    // TimedKeyQuota: how many waiting keys the timed wait still lets through
    // (0 counts as 256).
    std::uint8_t timedKeyQuota = 0;
    // The last form input or menu ended by the timed wait ("NUL").
    bool lastInputTimedOut = false;
    // CommandValueFlag: "display", "recover" and "COOR" work on a field (on),
    // or form input does (off). Kept between commands.
    bool commandValueFlag = false;
    // FormInputFlag: "screen" is running; cleared at the start of every command.
    bool formInputFlag = false;
    // Where the last form input stood, for "CURR".
    int currentFieldEntry = -1;
    std::uint16_t currentFieldIndex = 0;
};

}  // namespace wrench::runtime
