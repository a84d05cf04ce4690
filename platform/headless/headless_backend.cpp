// SPDX-License-Identifier: Apache-2.0
#include "platform/headless/headless_backend.h"

#include "platform/headless/key_script.h"

namespace wrench::platform {

std::unique_ptr<HeadlessBackend> HeadlessBackend::Make(std::string_view keysText,
                                                       std::string& error) {
    // make_unique needs a public constructor, so the Key argument, which only this class can
    // create, keeps others from calling it.
    auto backend = std::make_unique<HeadlessBackend>(Key{});
    // On failure the half-loaded back end is destroyed here.
    if (!backend->keyboard_.load(keysText, error)) return nullptr;
    return backend;
}

std::string HeadlessBackend::KeysFileNames() {
    // Built from the tables the parser searches, so the two agree.
    return KeyScriptNames();
}

}  // namespace wrench::platform
