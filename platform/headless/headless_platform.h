// SPDX-License-Identifier: Apache-2.0
// The in-memory back end as one set of services, owned together: what a
// test, a benchmark or a fuzz target hands to a runtime.
#pragma once

#include "platform/files.h"
#include "platform/headless/headless_console.h"
#include "platform/headless/recording_sound.h"
#include "platform/headless/scripted_keyboard.h"
#include "platform/interrupts.h"
#include "platform/platform.h"

namespace wrench::platform {

template <typename KeyboardType = ScriptedKeyboard>
struct BasicHeadlessPlatform {
    HeadlessConsole console;
    KeyboardType keyboard;
    RecordingSound sound;
    Interrupts interrupts;
    Files files{interrupts};

    // The services stay with this object; it must outlive whatever uses them.
    Platform platform() { return {console, keyboard, sound, files, interrupts}; }
};

using HeadlessPlatform = BasicHeadlessPlatform<>;

}  // namespace wrench::platform
