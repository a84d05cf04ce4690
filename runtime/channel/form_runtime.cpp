// SPDX-License-Identifier: Apache-2.0
#include "runtime/channel/form_runtime.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/channel/keyword_table.h"
#include "runtime/command/arguments.h"
#include "runtime/command/end_keys.h"

namespace wrench::runtime {

namespace {

FormRuntime* g_boundRuntime = nullptr;

}  // namespace

FormRuntime::FormRuntime(const platform::Platform& platform)
    : platform_(platform), device_(platform_, state_) {
    std::fill(std::begin(snapshot_), std::end(snapshot_), platform::ScreenCell{0, 0});
}

void FormRuntime::firstCallSetUp() {
    // Marked first, so that the set-up runs exactly once.
    setUpDone_ = true;
    // Assigned in place, so device_ goes on working with the state_ object it was constructed
    // with.
    state_ = CommandState{};
    device_.settings() = DeviceSettings{};
    exitKeys_.clear();
}

bool FormRuntime::receive(const std::uint8_t* buffer, std::size_t size) {
    const std::size_t limit = std::min<std::size_t>(size, kCommandLineSize);
    // The search stops at the smaller of the buffer and the line, so neither is overrun. A mark at
    // index 5 gives a length of 6, since the mark is copied too.
    const void* mark = std::memchr(buffer, kEndMark, limit);
    // Without a mark the line takes what fits, as the request stands.
    const std::size_t length =
        mark != nullptr
            ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - buffer) + 1
            : limit;
    std::memcpy(state_.line, buffer, length);
    return mark != nullptr;
}

void FormRuntime::execute(std::uint8_t* buffer, std::size_t size) {
    if (!setUpDone_) firstCallSetUp();
    if (!receive(buffer, size)) {
        // Shown with whatever of the request was received; nothing runs and
        // no reply is written, so the buffer still holds the request.
        device_.detectScreen();
        device_.ShowError(MessageText(Message::TooLong));
        device_.restoreCursor();
        return;
    }
    runInFrame();
    writeReply(buffer, size);
}

void FormRuntime::runInFrame() {
    device_.detectScreen();
    device_.installCommandHandlers();
    state_.resetForCommand();
    // Set again for every command, so a table chosen by an earlier one does not carry over.
    endKeysInForce_ = &exitKeys_;
    input_.formInputFlag = false;

    // Must come before dispatch, because the keywords are stored in capitals.
    FoldToUpper(state_, 0);
    dispatch();

    // The mode is read again here: Escape at the command display, or the command itself, may have
    // changed it.
    if (device_.settings().traceMode && !state_.reply.empty()) {
        // The reply is shown in the line's place, behind the trace label.
        std::string_view reply = state_.reply.view();
        // Overwriting the line is harmless by now: the handler has finished with it and writeReply
        // reads state_.reply.
        std::copy(reply.begin(), reply.end(), state_.line);
        state_.line[reply.size()] = kEndMark;
        if (MakeKeyCode(device_.ShowTraceLine(MessageText(Message::ToRead))) == key_code::kEscape)
            device_.settings().traceMode = false;
    }

    device_.removeCommandHandlers();
    device_.restoreCursor();
}

void FormRuntime::dispatch() {
    const KeywordRow* row = FindKeyword(state_.line);
    if (row == nullptr) {
        device_.showError(Message::UndefinedFunction);
        return;
    }
    // The arguments start behind the first comma, or at the end mark.
    const int arguments = [&] {
        // "USE,A" gives 4, the place of the A; "BEEP" followed by the mark also gives 4, the mark
        // itself.
        int p = 0;
        while (p < kCommandLineSize - 1 && state_.line[p] != kEndMark) {
            if (state_.line[p++] == ',') return p;
        }
        return p;
    }();
    // Escape here ends tracing, but the command still runs.
    if (device_.settings().traceMode &&
        MakeKeyCode(device_.ShowErrorNoChirp(MessageText(Message::Command))) == key_code::kEscape)
        device_.settings().traceMode = false;
    row->handler(*this, arguments);
}

std::uint8_t FormRuntime::statusCharacter() const {
    if (!state_.flags.returnCode) return '0';
    return state_.flags.fileCommand ? '2' : '1';
}

// The order of the tests decides: a current field wins even with no typed value, while a menu
// reply without one gives '0'.
std::uint8_t FormRuntime::typeLetter() const {
    const CommandFlags& flags = state_.flags;
    if (flags.currentField) return 'C';
    if (!flags.typedValue) return '0';
    if (flags.menuReply) return 'M';
    if (flags.fieldTypeLetter == 'I') return 'E';
    if (flags.fieldTypeLetter == 'R') return 'R';
    return 'A';
}

void FormRuntime::writeReply(std::uint8_t* buffer, std::size_t size) const {
    // Straight into the buffer, as much of it as fits.
    std::size_t at = 0;
    const auto put = [&](const void* bytes, std::size_t count) {
        // at never exceeds size, so the subtraction cannot wrap. In a full buffer the text is cut
        // and the end mark is left out.
        count = std::min(count, size - at);
        if (count == 0) return;
        std::memcpy(buffer + at, bytes, count);
        at += count;
    };
    const std::uint8_t head[2] = {statusCharacter(), typeLetter()};
    put(head, sizeof head);
    const std::string_view text = state_.reply.view();
    put(text.data(), text.size());
    put(&kEndMark, 1);
}

void BindFormRuntime(FormRuntime* runtime) {
    g_boundRuntime = runtime;
}

FormRuntime* BoundFormRuntime() {
    return g_boundRuntime;
}

void ExecuteCommand(std::uint8_t* buffer, std::size_t size) {
    // With no runtime bound the buffer stays unchanged.
    if (g_boundRuntime != nullptr) g_boundRuntime->execute(buffer, size);
}

}  // namespace wrench::runtime
