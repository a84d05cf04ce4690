// SPDX-License-Identifier: Apache-2.0
// The in-memory back end: a console of cells, a sound that is written down,
// and a keyboard that types the keys of a keys file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/headless/headless_console.h"
#include "platform/headless/recording_sound.h"
#include "platform/headless/scripted_keyboard.h"

namespace wrench::platform {

class HeadlessBackend final : public Backend {
  public:
    // Keys come from keysText (keys-file syntax); nullptr with the error.
    static std::unique_ptr<HeadlessBackend> Make(std::string_view keysText, std::string& error);
    // The names a keys file may put in braces, separated by blanks, for help
    // texts.
    static std::string KeysFileNames();

    Console& console() override { return console_; }
    Keyboard& keyboard() override { return keyboard_; }
    Sound& sound() override { return sound_; }

    // Called when a key read finds the keys used up; it is expected not to
    // return (the run ends there).
    void onKeysUsedUp(void (*action)(void* context), void* context) {
        keyboard_.onExhausted(action, context);
    }
    // Called at every blocking key read, before the key.
    void onKeyRead(void (*action)(void* context), void* context) {
        keyboard_.onRead(action, context);
    }

    // Only Make makes one: the key is Make's own.
    class Key {
        Key() = default;
        friend class HeadlessBackend;
    };
    explicit HeadlessBackend(Key) {}

  private:
    HeadlessConsole console_;
    ScriptedKeyboard keyboard_;
    RecordingSound sound_;
};

}  // namespace wrench::platform
