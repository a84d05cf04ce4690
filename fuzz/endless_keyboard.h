// SPDX-License-Identifier: Apache-2.0
// A keyboard whose keys never run out, for fuzz targets: every error display
// is acknowledged by the next key, every EscEvery-th key is Esc (so a
// drive-not-ready prompt gives up now and then), and, when EnterEvery is not
// 0, every EnterEvery-th key is Enter, which ends a menu or a field input
// that no other key would end.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace wrench::fuzzing {

template <unsigned EscEvery, unsigned EnterEvery = 0>
class EndlessKeyboard final : public platform::Keyboard {
  public:
    platform::RawKey readKey() override {
        ++reads_;
        if (EnterEvery != 0 && reads_ % EnterEvery == 0)
            return {platform::RawKey::Kind::Key, {0x0D, 0x1C}};
        return {platform::RawKey::Kind::Key,
                {(reads_ % EscEvery == 0) ? std::uint8_t{0x1B} : std::uint8_t{'x'}, 0x2D}};
    }
    bool keyAvailable() override { return false; }

  private:
    unsigned reads_ = 0;
};

}  // namespace wrench::fuzzing
