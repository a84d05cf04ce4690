// SPDX-License-Identifier: Apache-2.0
#include "app/common/standard_input.h"

namespace wrench::app {

int StandardInput::get() {
    if (ended_) return kEndOfInput;
    if (next_ >= length_) {
        std::size_t length = 0;
        if (!teletype_.readLineOrEnd(line_, kLineCapacity, length)) {
            ended_ = true;
            return kEndOfInput;
        }
        line_[length++] = '\n';
        length_ = length;
        next_ = 0;
    }
    return static_cast<unsigned char>(line_[next_++]);
}

}  // namespace wrench::app
