/*
 * Builds a back end by giving it ownership of its devices and aiming the console, keyboard and
 * sound pointers, which the accessors dereference unchecked, at them. A factory that fails returns
 * null, so no caller gets a back end with those pointers unset.
 */
#include "platform/backend.h"

#include "platform/headless/headless_console.h"
#include "platform/headless/recording_sound.h"
#include "platform/headless/scripted_keyboard.h"
#include "platform/terminal/terminal_screen.h"

namespace wrench::platform {

std::unique_ptr<Backend> Backend::Headless(std::string_view keysText, std::string& error) {
    auto backend = std::make_unique<Backend>(Passkey{});
    backend->scripted_ = std::make_unique<ScriptedKeyboard>();
    if (!backend->scripted_->load(keysText, error)) return nullptr;
    backend->headlessConsole_ = std::make_unique<HeadlessConsole>();
    backend->recordingSound_ = std::make_unique<RecordingSound>();
    backend->console_ = backend->headlessConsole_.get();
    backend->keyboard_ = backend->scripted_.get();
    backend->sound_ = backend->recordingSound_.get();
    return backend;
}

std::unique_ptr<Backend> Backend::Terminal(const TerminalOptions& options, std::string& error) {
    auto backend = std::make_unique<Backend>(Passkey{});
    backend->terminal_ = TerminalScreen::Open(options, error);
    if (backend->terminal_ == nullptr) return nullptr;
    // One TerminalScreen serves as all three devices, so terminal_ alone owns what these pointers
    // share.
    backend->console_ = backend->terminal_.get();
    backend->keyboard_ = backend->terminal_.get();
    backend->sound_ = backend->terminal_.get();
    return backend;
}

std::string Backend::KeysFileNames() {
    return KeyScriptNames();
}

Backend::Backend(Passkey) {}
// Defined here because destroying the unique_ptr members needs complete device types, which the
// header only declares.
Backend::~Backend() = default;

// With a terminal, scripted_ is null and the action is dropped without notice.
void Backend::onKeysUsedUp(void (*action)(void* context), void* context) {
    if (scripted_ != nullptr) scripted_->onExhausted(action, context);
}

void Backend::onKeyRead(void (*action)(void* context), void* context) {
    if (scripted_ != nullptr) scripted_->onRead(action, context);
}

}  // namespace wrench::platform
