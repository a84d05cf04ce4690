// The one place a program chooses its back end: the terminal, or the
// in-memory one driven by a keys file. Files and interrupts are the system's
// either way.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/headless/headless_console.h"
#include "platform/headless/recording_sound.h"
#include "platform/headless/scripted_keyboard.h"
#include "platform/platform.h"
#include "platform/terminal/terminal_screen.h"

namespace wrench::platform {

class Backend {
  public:
    // Keys come from keysText (keys-file syntax); false with the error.
    static std::unique_ptr<Backend> Headless(std::string_view keysText, std::string& error);
    static std::unique_ptr<Backend> Terminal(const TerminalScreen::Options& options,
                                             std::string& error);

    Platform platform() { return {*console_, *keyboard_, *sound_, files_, interrupts_}; }
    Console& console() { return *console_; }
    Keyboard& keyboard() { return *keyboard_; }
    Interrupts& interrupts() { return interrupts_; }
    Files& files() { return files_; }
    // Only headless: the keyboard, to say what ends a run when keys run out.
    ScriptedKeyboard* scriptedKeyboard() { return scripted_.get(); }

  private:
    Backend() = default;

    Interrupts interrupts_;
    Files files_{interrupts_};
    std::unique_ptr<HeadlessConsole> headlessConsole_;
    std::unique_ptr<ScriptedKeyboard> scripted_;
    std::unique_ptr<RecordingSound> recordingSound_;
    std::unique_ptr<TerminalScreen> terminal_;
    Console* console_ = nullptr;
    Keyboard* keyboard_ = nullptr;
    Sound* sound_ = nullptr;
};

}  // namespace wrench::platform
