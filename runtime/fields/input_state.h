// Field and input state shared by the commands: what survives from one
// command to the next of the form input and the field line editor.
#pragma once

#include <cstdint>

namespace wrench::runtime {

struct InputState {
    // CurrentFieldPosition: the variable entry where form input stands
    // (0 when none has been chosen).
    std::uint16_t currentFieldPosition = 0;
    // SuspendedEdit: one slot, filled by an interrupted edit.
    bool suspendedEditFilled = false;
    // TimedKeyQuota: how many waiting keys the timed wait still lets through
    // (0 counts as 256).
    std::uint8_t timedKeyQuota = 0;
    // The last form input or menu ended by the timed wait ("NUL").
    bool lastInputTimedOut = false;
};

}  // namespace wrench::runtime
