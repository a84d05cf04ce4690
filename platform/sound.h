// SPDX-License-Identifier: Apache-2.0
// The runtime's three sounds.
#pragma once

namespace wrench::platform {

enum class Tone { Chirp, High, Low };

class Sound {
  public:
    virtual ~Sound() = default;
    virtual void play(Tone tone) = 0;
};

}  // namespace wrench::platform
