// SPDX-License-Identifier: Apache-2.0
#include "runtime/client/runtime_session.h"

#include "runtime/channel/form_runtime.h"

namespace wrench::runtime {

RuntimeBinding::RuntimeBinding(FormRuntime& runtime) : previous_(BoundFormRuntime()) {
    BindFormRuntime(&runtime);
}

RuntimeBinding::~RuntimeBinding() {
    BindFormRuntime(previous_);
}

RuntimeSession::RuntimeSession(const platform::Platform& platform)
    : runtime_(std::make_unique<FormRuntime>(platform)),
      binding_(std::make_unique<RuntimeBinding>(*runtime_)) {}

// binding_ is declared last and so destroyed first, while its runtime still exists.
RuntimeSession::~RuntimeSession() = default;

}  // namespace wrench::runtime
