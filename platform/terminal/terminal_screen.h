// SPDX-License-Identifier: Apache-2.0
// The terminal back end: renders the cell array with code page 437 glyphs
// and PC colours through its one ScreenWriter, decodes the keyboard into
// KeyEvents, turns the sounds into the bell, and restores the terminal on
// every way out. ncursesw sets the terminal up and reads the keys; it never
// draws, so nothing but the writer puts anything on the screen.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/cell_grid.h"
#include "platform/keyboard.h"
#include "platform/sound.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal_options.h"

struct screen;  // curses' SCREEN, kept out of this header with its macros

namespace wrench::platform {

class TerminalScreen : public GridConsole, public Keyboard, public Sound {
    // Only Open can make one.
    struct Passkey {
        explicit Passkey() = default;
    };

  public:
    using Options = TerminalOptions;

    // Takes over the terminal; nullptr with a message when stdin/stdout is
    // not a terminal or it cannot be set up. Only one may exist at a time.
    static std::unique_ptr<TerminalScreen> Open(const Options& options, std::string& error);

    TerminalScreen(Passkey, const Options& options);
    // Puts the terminal back as it was found.
    ~TerminalScreen() override;

    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    void setVideoMode(int mode) override;
    void writeCells(int first, int count, const ScreenCell* cells) override;
    void present() override;

    RawKey readKey() override;
    bool keyAvailable() override;

    void play(Tone tone) override;

    // Gives the terminal back now (endwin); the destructor, the exit hook and
    // the terminate handler end up here. Safe to call more than once.
    void close();

  private:
    // One read from curses: a character, a key code, or nothing in time.
    struct Input {
        enum class Kind : std::uint8_t { None, Character, Code };
        Kind kind = Kind::None;
        int value = 0;
    };

    // Where the writer's bytes go: the terminal, every byte of them. A
    // write that fails is said once on standard error; the writer then
    // sends the whole screen again at the next present.
    class Output final : public terminal::ByteSink {
      public:
        bool write(const char* bytes, std::size_t count) override;
        int fd = -1;

      private:
        bool reported_ = false;
    };

    bool start(const char* type, std::string& error);
    void prepareRestoreSequence();
    void writeSetUp(const char* bytes, std::size_t count);

    void markAllRowsChanged();
    void showSizeNotice();
    void resized();

    Input readInput(int waitMilliseconds);
    std::optional<RawKey> nextKey(int waitMilliseconds);
    std::optional<RawKey> afterEscape();
    std::optional<RawKey> afterUtf8Lead(int lead);
    void checkHangUp();

    Options options_;
    bool silent_ = false;
    // The stop signal's action before start(), put back by close().
    struct sigaction previousStopAction_ {};
    bool stopSignalTaken_ = false;
    ::screen* screen_ = nullptr;
    int outputFd_ = -1;
    int inputFd_ = -1;

    bool keysModified_ = false;  // modifyOtherKeys asked for, to be put back

    terminal::TerminalCapabilities capabilities_;
    terminal::ScreenWriter writer_{capabilities_};
    Output out_;
    // The rows written since the last present.
    bool rowChanged_[kScreenRows] = {};
    bool tooSmall_ = false;
    bool noticeShown_ = false;

    terminal::KeyBinding bindings_[terminal::kMaxRuntimeBindings];
    int bindingCount_ = 0;
    Input held_;  // read past an Esc or a broken character, handed out next
    terminal::Utf8Keys utf8_;
    std::optional<RawKey> pending_;  // seen by keyAvailable, not yet taken
};

}  // namespace wrench::platform
