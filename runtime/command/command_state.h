// SPDX-License-Identifier: Apache-2.0
// The state of the command being run: the received line, the reply being
// built and the per-command reply flags. One instance lives in the runtime's
// workspace for the whole run.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace wrench::runtime {

inline constexpr std::uint8_t kEndMark = 0x01;
inline constexpr std::uint8_t kCarriageReturn = 0x0D;

// The longest request is 150 bytes; the line keeps one more for its end mark.
inline constexpr int kMaxRequestLength = 150;
inline constexpr int kCommandLineSize = kMaxRequestLength + 1;
inline constexpr int kReplyTextSize = 85;

// Appending to a full reply discards the new character.
class ReplyText {
  public:
    void clear() { length_ = 0; }
    void append(char character) {
        if (length_ < kReplyTextSize) text_[length_++] = character;
    }
    void append(std::string_view text) {
        const std::size_t room = static_cast<std::size_t>(kReplyTextSize - length_);
        const std::size_t count = text.size() < room ? text.size() : room;
        if (count == 0) return;
        std::memcpy(text_ + length_, text.data(), count);
        length_ = static_cast<std::uint8_t>(length_ + count);
    }
    int size() const { return length_; }
    bool empty() const { return length_ == 0; }
    std::string_view view() const { return {text_, static_cast<std::size_t>(length_)}; }

  private:
    char text_[kReplyTextSize] = {};
    std::uint8_t length_ = 0;
};

struct CommandFlags {
    bool returnCode = false;     // ReturnCodeFlag
    bool timedWait = false;      // TimedWaitFlag
    bool fileCommand = false;    // FileCommandFlag
    bool typedValue = false;     // TypedValueFlag
    bool menuReply = false;      // MenuReplyFlag
    bool currentField = false;   // CurrentFieldFlag
    char fieldTypeLetter = '?';  // FieldTypeLetter
};

struct CommandState {
    // CommandLine: the received request, always holding an end mark once
    // received (the last byte is never overwritten by anything but a mark).
    std::uint8_t line[kCommandLineSize] = {kEndMark};
    ReplyText reply;
    CommandFlags flags;
    // The status digit of a file command ("0" to "5").
    char statusDigit = '0';

    void resetForCommand() {
        reply.clear();
        flags = {};
        statusDigit = '0';
    }
    // The line from position up to (not including) its end mark.
    std::string_view lineFrom(int position) const;
};

}  // namespace wrench::runtime
