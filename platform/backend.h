// SPDX-License-Identifier: Apache-2.0
// What a program runs on: a console, a keyboard and a sound, with the files
// and interrupts of the system. The application and the runtime see only
// this interface; a program picks one of the two back ends behind it, the
// terminal (platform/terminal/terminal_backend.h) or the in-memory one a
// keys file drives (platform/headless/headless_backend.h), and only the
// programs link them.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/sound.h"

namespace wrench::platform {

class Backend {
  public:
    virtual ~Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    virtual Console& console() = 0;
    virtual Keyboard& keyboard() = 0;
    virtual Sound& sound() = 0;
    Interrupts& interrupts() { return interrupts_; }
    Files& files() { return files_; }
    Platform platform() { return {console(), keyboard(), sound(), files_, interrupts_}; }

  protected:
    Backend() = default;

  private:
    Interrupts interrupts_;
    Files files_{interrupts_};
};

// What a command that shows a form of its own is handed by the program that
// links the back ends: with keysText, the in-memory back end typing those
// keys, which calls keysUsedUp (with context) when they run out and expects
// it not to return; without, the terminal. nullptr with the error.
using BackendMaker = std::unique_ptr<Backend> (*)(const char* keysText,
                                                  void (*keysUsedUp)(void* context), void* context,
                                                  std::string& error);

}  // namespace wrench::platform
