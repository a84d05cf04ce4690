#include "platform/backend.h"

namespace wrench::platform {

std::unique_ptr<Backend> Backend::Headless(std::string_view keysText, std::string& error) {
    std::unique_ptr<Backend> backend(new Backend());
    backend->scripted_ = std::make_unique<ScriptedKeyboard>();
    if (!backend->scripted_->load(keysText, error)) return nullptr;
    backend->headlessConsole_ = std::make_unique<HeadlessConsole>();
    backend->recordingSound_ = std::make_unique<RecordingSound>();
    backend->console_ = backend->headlessConsole_.get();
    backend->keyboard_ = backend->scripted_.get();
    backend->sound_ = backend->recordingSound_.get();
    return backend;
}

std::unique_ptr<Backend> Backend::Terminal(const TerminalScreen::Options& options,
                                           std::string& error) {
    std::unique_ptr<Backend> backend(new Backend());
    backend->terminal_ = TerminalScreen::Open(options, error);
    if (backend->terminal_ == nullptr) return nullptr;
    backend->console_ = backend->terminal_.get();
    backend->keyboard_ = backend->terminal_.get();
    backend->sound_ = backend->terminal_.get();
    return backend;
}

}  // namespace wrench::platform
