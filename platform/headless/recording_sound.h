// SPDX-License-Identifier: Apache-2.0
// Sounds that are only counted, for headless runs and tests.
#pragma once

#include "platform/sound.h"

namespace wrench::platform {

class RecordingSound final : public Sound {
  public:
    void play(Tone tone) override { ++counts_[static_cast<int>(tone)]; }
    int count(Tone tone) const { return counts_[static_cast<int>(tone)]; }
    void reset() { counts_[0] = counts_[1] = counts_[2] = 0; }

  private:
    int counts_[3] = {0, 0, 0};
};

}  // namespace wrench::platform
