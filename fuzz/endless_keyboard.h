// A keyboard whose keys never run out, for fuzz targets: every error display
// is acknowledged by the next key, and every EscEvery-th key is Esc (so a
// drive-not-ready prompt gives up now and then).
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace wrench::fuzzing {

template <unsigned EscEvery>
class EndlessKeyboard final : public platform::Keyboard {
  public:
    platform::RawKey readKey() override {
        ++reads_;
        return {platform::RawKey::Kind::Key,
                {(reads_ % EscEvery == 0) ? std::uint8_t{0x1B} : std::uint8_t{'x'}, 0x2D}};
    }
    bool keyAvailable() override { return false; }

  private:
    unsigned reads_ = 0;
};

}  // namespace wrench::fuzzing
