// The one place a program chooses its back end: the terminal, or the
// in-memory one driven by a keys file. Files and interrupts are the system's
// either way.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/terminal_options.h"

namespace wrench::platform {

class HeadlessConsole;
class RecordingSound;
class ScriptedKeyboard;
class TerminalScreen;

class Backend {
  public:
    // Keys come from keysText (keys-file syntax); false with the error.
    static std::unique_ptr<Backend> Headless(std::string_view keysText, std::string& error);
    static std::unique_ptr<Backend> Terminal(const TerminalOptions& options, std::string& error);
    // The names a keys file may put in braces, separated by blanks, for help
    // texts.
    static std::string KeysFileNames();

    Platform platform() { return {*console_, *keyboard_, *sound_, files_, interrupts_}; }
    Console& console() { return *console_; }
    Keyboard& keyboard() { return *keyboard_; }
    Interrupts& interrupts() { return interrupts_; }
    Files& files() { return files_; }
    // Only headless: called when a key read finds the keys used up; it is
    // expected not to return (the run ends there).
    void onKeysUsedUp(void (*action)(void* context), void* context);
    // Only headless: called at every blocking key read, before the key.
    void onKeyRead(void (*action)(void* context), void* context);

    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Only Backend's factories can make one.
    class Passkey {
        Passkey() = default;
        friend class Backend;
    };
    explicit Backend(Passkey);

  private:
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
