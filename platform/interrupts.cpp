// SPDX-License-Identifier: Apache-2.0
#include "platform/interrupts.h"

#include <csignal>

namespace wrench::platform {

// Without a handler the answer is never Retry, so a caller does not repeat the operation.
CriticalAnswer Interrupts::raiseCriticalError(CriticalErrorClass errorClass) {
    if (critical_ != nullptr) return critical_->onCriticalError(errorClass);
    return CriticalAnswer::GiveUp;
}

void Interrupts::raiseBreak() {
    if (break_ != nullptr) {
        break_->onBreak();
        return;
    }
    // Asked only when no handler is installed; each break goes to one taker.
    if (defaultBreak_ != nullptr) {
        defaultBreak_();
        return;
    }
    std::raise(SIGINT);
}

}  // namespace wrench::platform
