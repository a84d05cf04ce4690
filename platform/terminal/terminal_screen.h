// The terminal back end on ncursesw: renders the cell array with code page
// 437 glyphs and PC colours, decodes the keyboard into KeyEvents, turns the
// sounds into the bell, and restores the terminal on every way out.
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

    bool start(std::string& error);
    void prepareRestoreSequence();
    void setUpColours();

    void drawRow(int row);
    void drawCell(int row, int column, ScreenCell cell);
    void placeCursor(bool& changed);
    bool presentDirectly();
    void writeCellDirectly(int row, int column, ScreenCell cell);
    void moveCursorDirectly(CursorPosition to);
    void putCursorWhereCursesHasIt();
    void redrawEverything();
    void showSizeNotice();
    void resized();

    Input readInput(int waitMilliseconds);
    std::optional<RawKey> nextKey(int waitMilliseconds);
    std::optional<RawKey> afterEscape();
    void checkHangUp();

    Options options_;
    bool silent_ = false;
    // The stop signal's action before start(), put back by close().
    struct sigaction previousStopAction_ {};
    bool stopSignalTaken_ = false;
    ::screen* screen_ = nullptr;
    int outputFd_ = -1;
    int inputFd_ = -1;

    // What was last handed to curses, so present() draws changed cells only.
    CellGrid shown_;
    bool rowDirty_[kScreenRows] = {};
    bool rowKnown_[kScreenRows] = {};
    int shownVisibility_ = -1;
    CursorPosition shownCursor_{-1, -1};
    bool tooSmall_ = false;
    bool noticeShown_ = false;

    // Small changes are written straight to the terminal (presentDirectly),
    // curses told of them as it needs to be: the cells go into its window and
    // its copy of the screen to come, the colours are changed through it. It
    // is not told where the cursor went, so before curses writes again the
    // cursor goes back where curses left it.
    bool canWriteDirectly_ = false;
    const char* cursorAddress_ = nullptr;    // the terminal's cup; null: none
    CursorPosition cursesCursor_{-1, -1};    // where curses' last refresh left it
    CursorPosition terminalCursor_{-1, -1};  // where it is now; -1: not known
    std::uint32_t terminalAttributes_ = 0;   // the attributes and pair in force
    int terminalPair_ = -1;                  // -1: not known

    terminal::Palette palette_ = terminal::Palette::None;
    int pairs_ = 0;
    bool canBlink_ = false;

    terminal::KeyBinding bindings_[terminal::kMaxRuntimeBindings];
    int bindingCount_ = 0;
    Input held_;                     // read past an Esc, handed out next
    std::optional<RawKey> pending_;  // seen by keyAvailable, not yet taken
};

}  // namespace wrench::platform
