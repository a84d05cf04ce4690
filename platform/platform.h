// SPDX-License-Identifier: Apache-2.0
// The services both halves of the program take from the system, gathered so
// that main can hand one back end's set to the runtime.
#pragma once

#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/sound.h"

namespace wrench::platform {

// The lifetime of every service must exceed that of whatever holds this.
struct Platform {
    Console& console;
    Keyboard& keyboard;
    Sound& sound;
    Files& files;
    Interrupts& interrupts;
};

}  // namespace wrench::platform
