// SPDX-License-Identifier: Apache-2.0
// The named keys a fuzz target presses, by index: every key of the keys-file
// syntax but the two that are plain characters ("+++" and "---"), whose
// events a typed "+" and "-" give as well.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "platform/headless/scripted_keyboard.h"
#include "platform/keyboard.h"

namespace wrench::fuzzing {

inline constexpr const char* kNamedKeys[] = {
    "RET", "ESC", "FK0", "TAB", "BAT", "UPA", "DNA", "LEA", "RIA", "HOM", "END",
    "BSP", "INS", "DEL", "CRI", "CLE", "CEN", "CRE", "PGU", "PGD", "FK1", "FK2",
    "FK3", "FK4", "FK5", "FK6", "FK7", "FK8", "FK9", "AK0", "ESP",
};
inline constexpr int kNamedKeyCount = static_cast<int>(std::size(kNamedKeys));

// The events of the named keys, looked up once through the keys-file table.
class NamedKeyEvents {
  public:
    NamedKeyEvents() {
        for (int i = 0; i < kNamedKeyCount; ++i) {
            if (!platform::NamedKeyEvent(kNamedKeys[i], events_[i])) std::abort();
        }
    }
    platform::KeyEvent operator[](int index) const { return events_[index]; }

  private:
    platform::KeyEvent events_[kNamedKeyCount];
};

}  // namespace wrench::fuzzing
