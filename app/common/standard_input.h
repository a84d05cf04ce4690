// SPDX-License-Identifier: Apache-2.0
// The application's standard input: characters taken from lines that the
// console's line reader delivers, each ending in "\n", as a line-buffered
// terminal gives them.
#pragma once

#include <cstddef>

#include "platform/teletype.h"

namespace wrench::app {

class StandardInput {
  public:
    static constexpr int kEndOfInput = -1;

    // The lifetime of the teletype must exceed that of the input.
    explicit StandardInput(platform::Teletype& teletype) : teletype_(teletype) {}

    // The next character; a new line is read when the last one is used up.
    // kEndOfInput once the user ended the input (Ctrl-D or Ctrl-Z at the
    // start of a line), and for every read after that.
    int get();

  private:
    static constexpr std::size_t kLineCapacity = 128;

    platform::Teletype& teletype_;
    char line_[kLineCapacity + 1] = {};
    std::size_t length_ = 0;
    std::size_t next_ = 0;
    bool ended_ = false;
};

}  // namespace wrench::app
