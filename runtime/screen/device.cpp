// SPDX-License-Identifier: Apache-2.0
#include "runtime/screen/device.h"

#include <algorithm>
#include <iterator>

#include "platform/key_names.h"

namespace wrench::runtime {

namespace {

// The cells above the message line of an 80-column screen.
constexpr int kBlankZeroCellLimit = kMessageRow * platform::kMaxColumns;
// A text of 79 characters still fits an 80-column row from column 1 on, with column 0 left blank.
constexpr int kComposedLimit = 79;

}  // namespace

Device::Device(const platform::Platform& platform, CommandState& state)
    : platform_(platform), state_(state) {
    // restoreMessageLine writes this area without checking that a message was shown, so it must
    // hold defined cells from the start.
    std::fill(std::begin(messageSave_), std::end(messageSave_), ScreenCell{});
}

void Device::detectScreen() {
    // restoreCursor makes the same test, so with the geometry kept the cursor is neither saved
    // here nor put back there.
    if (keepGeometry_) return;
    const int mode = platform_.console.videoMode();
    monochrome_ = mode == platform::kModeMonochrome;
    columns_ = platform::ColumnsOfMode(mode);
    // Snow is avoided in 80-column colour text unless mode 2 was asked for.
    snowAvoidance_ = !monochrome_ && columns_ == platform::kMaxColumns && modeNumber_ != 2;
    savedCursor_ = platform_.console.cursorPosition();
    savedShape_ = platform_.console.cursorShape();
}

void Device::restoreCursor() {
    if (keepGeometry_) return;
    platform_.console.setCursorShape(savedShape_);
    platform_.console.setCursorPosition(savedCursor_);
}

void Device::readCells(int first, int count, ScreenCell* out) const {
    platform_.console.readCells(first, count, out);
}

void Device::writeCells(int first, int count, const ScreenCell* cells) {
    platform_.console.writeCells(first, count, cells);
}

// The caller's buffer must hold a full screen at the current width; kMaxCells is enough for
// blankZeroCells.
void Device::copyScreenOut(ScreenCell* out) const {
    readCells(0, columns_ * platform::kScreenRows, out);
}

void Device::copyScreenIn(const ScreenCell* cells) {
    writeCells(0, columns_ * platform::kScreenRows, cells);
}

void Device::blankZeroCells() {
    ScreenCell cells[platform::kMaxCells];
    copyScreenOut(cells);
    // The limit counts cells, not rows, so a narrower screen stops the scan at its own size and no
    // unread cell of the buffer is touched.
    const int limit = std::min(kBlankZeroCellLimit, columns_ * platform::kScreenRows);
    bool changed = false;
    for (int i = 0; i < limit; ++i) {
        if (cells[i].character == 0) {
            cells[i].character = ' ';
            changed = true;
        }
    }
    // The screen is written back only when a cell was replaced.
    if (changed) copyScreenIn(cells);
}

namespace {

// Row 25 blanked in the attribute with the text centred on it; characters
// beyond the last column are not shown.
void ComposeCentredRow(ScreenCell* row, int columns, std::string_view text,
                       std::uint8_t attribute) {
    for (int c = 0; c < columns; ++c) row[c] = {' ', attribute};
    const int length = static_cast<int>(text.size());
    // Column 0 stays blank. With 80 columns and 10 characters the start is 1 + (79 - 10) / 2 = 35;
    // a text longer than 79 starts at column 1 and loses its end.
    const int start = length <= columns - 1 ? 1 + (columns - 1 - length) / 2 : 1;
    for (int i = 0; i < length && start + i < columns; ++i)
        row[start + i].character = static_cast<std::uint8_t>(text[i]);
}

}  // namespace

void Device::showMessage(std::string_view text) {
    const int first = kMessageRow * columns_;
    // The row must be saved before it is overwritten. There is one save area, so
    // restoreMessageLine brings back what stood here at the latest call.
    readCells(first, columns_, messageSave_);
    ScreenCell row[platform::kMaxColumns];
    ComposeCentredRow(row, columns_, text, kErrorAttribute);
    writeCells(first, columns_, row);
    messageUp_ = true;
}

void Device::restoreMessageLine() {
    writeCells(kMessageRow * columns_, columns_, messageSave_);
    messageUp_ = false;
}

// Unlike showMessage, this saves nothing and leaves messageUp_ alone, so the next key does not by
// itself take the text down.
void Device::showHelpText(std::string_view text) {
    ScreenCell row[platform::kMaxColumns];
    ComposeCentredRow(row, columns_, text, settings_.messageAttribute);
    writeCells(kMessageRow * columns_, columns_, row);
}

KeyEvent Device::showComposedError(std::string_view message, bool chirp, bool flush) {
    if (chirp) soundChirp();
    // Flushing comes before the message is shown, so that a key typed earlier does not answer it
    // unseen.
    if (flush) flushKeyboard();
    char composed[kComposedLimit];
    int length = 0;
    auto add = [&](std::string_view part) {
        for (char c : part) {
            if (length < kComposedLimit) composed[length++] = c;
        }
    };
    // The message goes in first, so when the parts exceed the limit it is the end of the command
    // line that is dropped.
    add(message);
    add(" \xCD\x10");
    add(state_.lineFrom(0));
    add("\x11\xCD");
    showMessage({composed, static_cast<std::size_t>(length)});
    KeyEvent key = readKey();
    restoreMessageLine();
    return key;
}

KeyEvent Device::ShowError(std::string_view message) {
    return showComposedError(message, true, true);
}

KeyEvent Device::ShowErrorNoChirp(std::string_view message) {
    return showComposedError(message, false, true);
}

// Without the flush, typed-ahead keys and the pending reply survive, and a key already waiting
// answers the line at once.
KeyEvent Device::ShowTraceLine(std::string_view message) {
    return showComposedError(message, false, false);
}

KeyEvent Device::readKey() {
    for (;;) {
        // Presenting inside the loop also brings up anything drawn while a break was handled,
        // before the next blocking read.
        platform_.console.present();
        platform::RawKey raw = platform_.keyboard.readKey();
        if (raw.kind == platform::RawKey::Kind::Break) {
            // Checked by the system (it ends the program) or taken over by the
            // runtime's handler, which discards it.
            platform_.interrupts.raiseBreak();
            continue;
        }
        KeyEvent key = raw.event;
        // Read through the system, a character key carries no scan code.
        if (settings_.systemBreakChecking && key.character != 0) key.scan = 0;
        return key;
    }
}

bool Device::keyAvailable() {
    return platform_.keyboard.keyAvailable();
}

KeyEvent Device::readKeyClearingMessage() {
    KeyEvent key = readKey();
    if (messageUp_) restoreMessageLine();
    return key;
}

// An untimed read blocks until there is a key; only a timed one can come back empty.
std::optional<KeyEvent> Device::readInputKey(bool timed, std::uint8_t& quota) {
    if (!timed) return readKeyClearingMessage();
    return timedWait(quota);
}

std::optional<KeyEvent> Device::timedWait(std::uint8_t& quota) {
    for (int poll = 0; poll < kTimedWaitPolls; ++poll) {
        if (!keyAvailable()) continue;
        // Only polls that find a key use up the quota. Starting from 3, two calls return keys (3
        // to 2, 2 to 1); the third reaches 0, leaves its key unread and returns nothing.
        if (--quota == 0) break;  // the key stays for the next input
        return readKeyClearingMessage();
    }
    // A wait ended by the quota still has its key waiting, so it is not reported as expired.
    if (!keyAvailable()) platform_.keyboard.waitExpired();
    quota = kQuotaAfterWait;
    return std::nullopt;
}

// The stored reply goes as well as the typed keys. The keys are read with readKey, so a message on
// the screen stays up.
void Device::flushKeyboard() {
    state_.reply.clear();
    while (keyAvailable()) readKey();
}

void Device::setShape(std::uint8_t first, std::uint8_t last) {
    platform_.console.setCursorShape({first, last});
}

void Device::setCursorNormal() {
    monochrome_ ? setShape(11, 13) : setShape(6, 7);
}
void Device::setCursorBlock() {
    monochrome_ ? setShape(0, 13) : setShape(0, 7);
}
void Device::setCursorHidden() {
    setShape(0x20, 0x20);
}

void Device::setCursorPosition(int row, int column) {
    platform_.console.setCursorPosition({row, column});
}

void Device::installCommandHandlers() {
    platform_.interrupts.setCriticalErrorHandler(this);
    // With system break checking on, no handler is registered and a break is left to the system.
    if (!settings_.systemBreakChecking) platform_.interrupts.setBreakHandler(this);
}

void Device::removeCommandHandlers() {
    platform_.interrupts.setCriticalErrorHandler(nullptr);
    platform_.interrupts.setBreakHandler(nullptr);
}

platform::CriticalAnswer Device::onCriticalError(platform::CriticalErrorClass errorClass) {
    // Keys typed before the error must not count as the answer to the prompt below.
    flushKeyboard();
    soundChirp();
    if (errorClass == platform::CriticalErrorClass::DriveNotReady) {
        showMessage(MessageText(Message::VerifyDiskAndDrive));
        KeyEvent key = readKey();
        restoreMessageLine();
        // Any key but Escape retries and leaves the status digit as it was; Escape sets it to 4
        // and gives up.
        if (platform::MakeKeyCode(key) != platform::key_code::kEscape)
            return platform::CriticalAnswer::Retry;
        state_.statusDigit = '4';
        return platform::CriticalAnswer::GiveUp;
    }
    state_.statusDigit = '3';
    // This message is not waited on here: it stays up until readKeyClearingMessage takes the next
    // key and restores the row. With the returnCode flag set, the status digit alone reports the
    // error.
    if (!state_.flags.returnCode) showMessage(MessageText(Message::UnrecoverableDiskRead));
    return platform::CriticalAnswer::GiveUp;
}

}  // namespace wrench::runtime
