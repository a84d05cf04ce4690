// SPDX-License-Identifier: Apache-2.0
// The lowest layer of the runtime: the text screen and its message line, the
// keyboard in its two reading modes, the cursor and the three sounds, and the
// interrupt handlers a command installs while it runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "runtime/command/arguments.h"
#include "runtime/command/command_state.h"

namespace wrench::runtime {

using platform::KeyEvent;
using platform::ScreenCell;

inline constexpr std::uint8_t kErrorAttribute = 0x70;
inline constexpr std::uint8_t kStartMessageAttribute = 0x0E;
inline constexpr int kMessageRow = platform::kScreenRows - 1;  // the last row, counted from 0

// Settings that the colour, break and trace commands change; they last until
// changed again.
struct DeviceSettings {
    std::uint8_t inputAttribute = 0;    // 0: off (the form's attribute holds)
    std::uint8_t displayAttribute = 0;  // 0: off
    std::uint8_t messageAttribute = kStartMessageAttribute;
    bool systemBreakChecking = true;
    bool traceMode = false;
    // "VERT": menus, fields and arrays in column order.
    bool verticalNavigation = false;
    // "KEYB,REPLACE": the first character typed after a field is entered
    // replaces its value, as users of today's forms expect.
    bool typingReplaces = false;
};

class Device final : public ErrorReporter,
                     public platform::CriticalErrorHandler,
                     public platform::BreakHandler {
  public:
    // The lifetime of platform and state must exceed that of the device.
    Device(const platform::Platform& platform, CommandState& state);

    // Geometry and cursor, read at the start of each command and put back at
    // its end; both are skipped while the last input ended by time-out.
    void detectScreen();
    void restoreCursor();
    void setKeepGeometry(bool keep) { keepGeometry_ = keep; }

    int columns() const { return columns_; }
    bool monochrome() const { return monochrome_; }
    bool snowAvoidance() const { return snowAvoidance_; }
    platform::CursorPosition savedCursor() const { return savedCursor_; }
    int modeNumber() const { return modeNumber_; }
    void setModeNumber(int number) { modeNumber_ = number; }

    // Cell transfers. The platform has no retrace to wait for, so transfers
    // start at once.
    void readCells(int first, int count, ScreenCell* out) const;
    void writeCells(int first, int count, const ScreenCell* cells);
    void copyScreenOut(ScreenCell* out) const;
    void copyScreenIn(const ScreenCell* cells);
    void blankZeroCells();

    // The message line.
    void showMessage(std::string_view text);
    void restoreMessageLine();
    bool messageUp() const { return messageUp_; }
    KeyEvent ShowError(std::string_view message);
    KeyEvent ShowErrorNoChirp(std::string_view message);
    KeyEvent ShowTraceLine(std::string_view message);
    void showHelpText(std::string_view text);
    void showError(Message message) override { ShowError(MessageText(message)); }

    // The keyboard, read the way SystemBreakChecking selects.
    KeyEvent readKey();
    bool keyAvailable();
    KeyEvent readKeyClearingMessage();
    void flushKeyboard();
    // The next key of an input (a field, a menu, an end key): read as it
    // comes, or, when timed, through the timed wait, which polls for a key up
    // to the poll limit and lets through only as many waiting keys as the
    // quota allows (0 counts as 256). Nothing when the wait ran out (the
    // quota is then 10 again).
    std::optional<KeyEvent> readInputKey(bool timed, std::uint8_t& quota);

    void soundChirp() { platform_.sound.play(platform::Tone::Chirp); }
    void soundHighTone() { platform_.sound.play(platform::Tone::High); }
    void soundLowTone() { platform_.sound.play(platform::Tone::Low); }

    void setCursorNormal();
    void setCursorBlock();
    void setCursorHidden();
    void setCursorPosition(int row, int column);

    DeviceSettings& settings() { return settings_; }
    const DeviceSettings& settings() const { return settings_; }

    // The handlers a command installs while it runs: the critical-error one
    // always, the Ctrl-Break one while SystemBreakChecking is off.
    void installCommandHandlers();
    void removeCommandHandlers();

    // A file command marks its recovery point before it touches the disk:
    // every file operation then either succeeds or reports GaveUp, and the
    // command ends where it stands (the status digit tells why).
    void beginFileCommand() { state_.statusDigit = '0'; }
    platform::CriticalAnswer onCriticalError(platform::CriticalErrorClass errorClass) override;
    void onBreak() override {}

    const platform::Platform& platform() const { return platform_; }

  private:
    KeyEvent showComposedError(std::string_view message, bool chirp, bool flush);
    std::optional<KeyEvent> timedWait(std::uint8_t& quota);
    void setShape(std::uint8_t first, std::uint8_t last);

    platform::Platform platform_;
    CommandState& state_;
    DeviceSettings settings_;

    static constexpr int kTimedWaitPolls = 500;
    static constexpr std::uint8_t kQuotaAfterWait = 10;

    int columns_ = platform::kMaxColumns;
    bool monochrome_ = false;
    bool snowAvoidance_ = true;
    int modeNumber_ = 0;
    bool keepGeometry_ = false;
    platform::CursorPosition savedCursor_;
    platform::CursorShape savedShape_;

    ScreenCell messageSave_[platform::kMaxColumns];
    bool messageUp_ = false;
};

}  // namespace wrench::runtime
