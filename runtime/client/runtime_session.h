// SPDX-License-Identifier: Apache-2.0
// Binding a form runtime to the single entry point for a scope. The
// application holds a RuntimeSession for its whole run and never sees the
// runtime's inside; tools and tests that build their own runtime bind it with
// a RuntimeBinding.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace wrench::runtime {

class FormRuntime;

// Binds runtime while it lives and puts back what was bound before. The
// lifetime of the runtime must exceed that of the binding.
class RuntimeBinding {
  public:
    explicit RuntimeBinding(FormRuntime& runtime);
    ~RuntimeBinding();
    RuntimeBinding(const RuntimeBinding&) = delete;
    RuntimeBinding& operator=(const RuntimeBinding&) = delete;

  private:
    FormRuntime* previous_;
};

// A runtime of its own on the given services, bound while the session lives.
// The lifetime of the services must exceed that of the session.
class RuntimeSession {
  public:
    explicit RuntimeSession(const platform::Platform& platform);
    ~RuntimeSession();
    RuntimeSession(const RuntimeSession&) = delete;
    RuntimeSession& operator=(const RuntimeSession&) = delete;

  private:
    std::unique_ptr<FormRuntime> runtime_;  // large: one allocation, at start
    std::unique_ptr<RuntimeBinding> binding_;
};

}  // namespace wrench::runtime
