// SPDX-License-Identifier: Apache-2.0
#include "runtime/command/arguments.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#include "platform/ascii_case.h"

namespace wrench::runtime {

namespace {

bool IsEnd(std::uint8_t c) {
    return c == kEndMark;
}

// The characters that end a token (TokenEnd), and a field name (which a
// carriage return does not end), looked up by their byte.
using ByteSet = std::array<bool, 256>;
constexpr ByteSet SetOf(std::initializer_list<std::uint8_t> members) {
    ByteSet set{};
    for (std::uint8_t c : members) set[c] = true;
    return set;
}
constexpr ByteSet kEndsToken = SetOf({kEndMark, ',', '=', '+', kCarriageReturn});
constexpr ByteSet kEndsName = SetOf({kEndMark, ',', '=', '+'});

// Keeps a scan inside the line even if a handler wrote a line without a mark.
int Clamp(int position) {
    return position < kCommandLineSize - 1 ? position : kCommandLineSize - 1;
}

bool IsReturnCodeWord(std::uint8_t a, std::uint8_t b) {
    return (a == 'R' && b == 'C') || (a == 'r' && b == 'c') || (a == 'C' && b == 'R') ||
           (a == 'c' && b == 'r');
}

}  // namespace

std::string_view CommandState::lineFrom(int position) const {
    position = Clamp(position);
    const auto* start = line + position;
    const auto* mark = static_cast<const std::uint8_t*>(
        std::memchr(start, kEndMark, static_cast<std::size_t>(kCommandLineSize - 1 - position)));
    const std::size_t length = mark != nullptr
                                   ? static_cast<std::size_t>(mark - start)
                                   : static_cast<std::size_t>(kCommandLineSize - 1 - position);
    return {reinterpret_cast<const char*>(start), length};
}

int NextArgument(CommandState& state, int position) {
    const std::uint8_t* line = state.line;
    int p = Clamp(position);
    while (p < kCommandLineSize - 1 && !IsEnd(line[p]) && line[p] != ',' && line[p] != '+' &&
           line[p] != '=')
        ++p;
    if (p >= kCommandLineSize - 1 || IsEnd(line[p]) || line[p] == '=') return p;
    ++p;
    while (p < kCommandLineSize - 1 && line[p] == ' ') ++p;
    if (p + 1 >= kCommandLineSize - 1 || !IsReturnCodeWord(line[p], line[p + 1])) return p;

    int q = p + 2;
    while (q < kCommandLineSize - 1 && line[q] == ' ') ++q;
    if (q < kCommandLineSize && IsEnd(line[q])) {
        state.flags.returnCode = true;
        return q;
    }
    if (q + 1 < kCommandLineSize && line[q] == '+' && IsEnd(line[q + 1])) {
        state.flags.returnCode = true;
        state.flags.timedWait = true;
        return q + 1;
    }
    return p;
}

std::uint16_t ParseNumber(const CommandState& state, int position) {
    std::uint16_t value = 0;
    for (int p = Clamp(position); p < kCommandLineSize; ++p) {
        std::uint8_t c = state.line[p];
        if (IsEnd(c) || c == ',' || c == '=') break;
        if (c == ' ') continue;
        if (c < '0' || c > '9') return 0;
        value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
    }
    return value;
}

int TokenEnd(const CommandState& state, int position) {
    int p = Clamp(position);
    while (p < kCommandLineSize - 1 && !kEndsToken[state.line[p]]) ++p;
    return p;
}

void FoldToUpper(CommandState& state, int position) {
    // One pass: the token ends where TokenEnd says. Only small letters are
    // written: a line already in capitals is left as it is, and the keyword
    // read next from it need not wait for byte stores to land.
    for (int p = Clamp(position); p < kCommandLineSize - 1; ++p) {
        const std::uint8_t c = state.line[p];
        if (kEndsToken[c]) break;
        if (c >= 'a' && c <= 'z') state.line[p] = platform::AsciiUpper(c);
    }
}

bool ParseFieldRef(CommandState& state, int& position, const VariableDirectory& variables,
                   ErrorReporter& errors, FieldRef& out) {
    FoldToUpper(state, position);
    // The name runs to the token's end (a carriage return, which ends the
    // fold, is part of it), blank-padded to the stored length.
    char name[kFieldNameLength];
    std::fill_n(name, kFieldNameLength, ' ');
    int p = Clamp(position);
    int length = 0;
    while (p < kCommandLineSize - 1) {
        const std::uint8_t c = state.line[p];
        if (kEndsName[c]) break;
        if (length < kFieldNameLength) name[length++] = static_cast<char>(c);
        ++p;
    }
    out.entry = variables.findVariable(name);
    if (out.entry < 0) {
        errors.showError(Message::UndefinedVariable);
        return false;
    }
    p = NextArgument(state, p);
    out.index = ParseNumber(state, p);
    if (out.index != 0) p = NextArgument(state, p);
    position = p;
    return true;
}

}  // namespace wrench::runtime
