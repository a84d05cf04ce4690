// SPDX-License-Identifier: Apache-2.0
#include "runtime/client/send_command.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include "runtime/channel/form_runtime.h"
#include "runtime/command/command_state.h"

namespace wrench::runtime {

namespace {

// The reply's value ends before the buffer's last two bytes.
constexpr int kLastValueByte = kReplyBufferSize - 2;

// Whether any of the eight bytes of word is zero.
constexpr bool HasZeroByte(std::uint64_t word) {
    constexpr std::uint64_t kLow = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    return ((word - kLow) & ~word & kHigh) != 0;
}

// Where the reply's value from start ends: at the first end mark or
// carriage return, or before the buffer's last two bytes. Eight bytes are
// looked at a time until a word holds either.
int ValueEnd(const std::uint8_t* buffer, int start) {
    constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
    int end = start;
    while (end + 8 <= kLastValueByte) {
        std::uint64_t word = 0;
        std::memcpy(&word, buffer + end, sizeof word);
        if (HasZeroByte(word ^ (kEveryByte * kEndMark)) ||
            HasZeroByte(word ^ (kEveryByte * kCarriageReturn)))
            break;
        end += 8;
    }
    while (end < kLastValueByte && buffer[end] != kEndMark && buffer[end] != kCarriageReturn) ++end;
    return end;
}

[[noreturn]] void AbortOnSendFailure(const char* reason, const char* text) {
    std::fprintf(stderr, "SendCommand: %s: \"%.40s%s\"\n", reason, text,
                 std::strlen(text) > 40 ? "..." : "");
    std::abort();
}

SendFailureHandler g_sendFailure = AbortOnSendFailure;
ReplyObserver g_observer = nullptr;
void* g_observerContext = nullptr;

void ClearValues(ReplyRecord& record) {
    record.IntValue = 0;
    record.RealValue = 0.0F;
    record.TextValue[0] = 0;
    record.MenuChoice = 0;
    record.FieldName[0] = 0;
    record.FieldIndex = 0;
    record.EndKeyName[0] = 0;
    record.FileStatus = 0;
}

// A decimal integer as C's conversion reads it, kept to 16 bits.
std::int16_t ToInt16(const char* text) {
    return static_cast<std::int16_t>(std::strtol(text, nullptr, 10));
}

// A double narrowed to float without leaving float's range.
float ToFloat(double value) {
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// What strtod gives for a plain decimal ("-1234567.89"), without its
// general machinery: up to 2^53 the digits are an exact double, and so is
// a power of ten up to 10^22, so their one correctly rounded quotient is the
// correctly rounded value of the text. Anything else goes to strtod.
double ReadDouble(const char* text) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::uint64_t digits = 0;
    int read = 0;
    int decimals = 0;
    bool point = false;
    for (;; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (*p < '0' || *p > '9') break;
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        if (digits > kExactLimit) return std::strtod(text, nullptr);
        ++read;
        if (point) ++decimals;
    }
    if (*p != 0 || read == 0 || decimals >= static_cast<int>(std::size(kPowersOfTen)))
        return std::strtod(text, nullptr);
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[decimals];
    return negative ? -magnitude : magnitude;
}

void CopyText(char* target, std::size_t capacity, const char* text, std::size_t length) {
    if (length >= capacity) length = capacity - 1;
    std::memcpy(target, text, length);
    target[length] = 0;
}

}  // namespace

void ObserveReplies(ReplyObserver observer, void* context) {
    g_observer = observer;
    g_observerContext = context;
}

SendFailureHandler SetSendFailureHandler(SendFailureHandler handler) {
    SendFailureHandler previous = g_sendFailure;
    g_sendFailure = handler != nullptr ? handler : AbortOnSendFailure;
    return previous;
}

void SendCommand(ReplyRecord& record, const char* text) {
    std::uint8_t* buffer = record.CommandBuffer;
    // In two pieces: whole, the compiler clears the buffer with a string
    // instruction whose start-up costs more than the stores themselves.
    constexpr std::size_t kFirstPiece = 64;
    static_assert(kReplyBufferSize > kFirstPiece);
    std::memset(buffer, 0, kFirstPiece);
    std::memset(buffer + kFirstPiece, 0, kReplyBufferSize - kFirstPiece);
    std::size_t length = std::strlen(text);
    const char* failure = nullptr;
    if (BoundFormRuntime() == nullptr)
        failure = "no form runtime is bound";
    else if (length > static_cast<std::size_t>(kLongestCommand))
        failure = "the command is longer than 109 characters";
    if (failure != nullptr) {
        ClearValues(record);
        g_sendFailure(failure, text);
        return;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = kEndMark;

    ExecuteCommand(buffer, kReplyBufferSize);
    if (g_observer != nullptr) g_observer(g_observerContext, buffer, kReplyBufferSize);
    DecodeReply(record);
}

void DecodeReply(ReplyRecord& record) {
    std::uint8_t* buffer = record.CommandBuffer;
    ClearValues(record);
    switch (buffer[0]) {
        case '0':
            DecodeReplyValue(record, 2);
            break;
        case '1':
            std::memcpy(record.EndKeyName, buffer + 2, 3);
            record.EndKeyName[3] = 0;
            DecodeReplyValue(record, 6);
            break;
        case '2':
            buffer[3] = 0;
            record.FileStatus = ToInt16(reinterpret_cast<char*>(buffer + 2));
            break;
        default:
            break;
    }
}

void DecodeReplyValue(ReplyRecord& record, int start) {
    std::uint8_t* buffer = record.CommandBuffer;
    const int end = ValueEnd(buffer, start);
    buffer[end] = 0;
    const std::size_t length = static_cast<std::size_t>(end - start);
    const char* text = reinterpret_cast<const char*>(buffer + start);

    switch (buffer[1]) {
        case 'E':
            record.IntValue = ToInt16(text);
            record.RealValue = record.IntValue;
            CopyText(record.TextValue, sizeof record.TextValue, text, length);
            break;
        case 'R': {
            record.RealValue = ToFloat(ReadDouble(text));
            if (record.RealValue > -32768.0F && record.RealValue < 32767.0F)
                record.IntValue = static_cast<std::int16_t>(record.RealValue);
            CopyText(record.TextValue, sizeof record.TextValue, text, length);
            break;
        }
        case 'M':
            record.MenuChoice = ToInt16(text);
            CopyText(record.TextValue, sizeof record.TextValue, text, length);
            break;
        case 'A':
            CopyText(record.TextValue, sizeof record.TextValue, text, length);
            break;
        case 'C': {
            std::memcpy(record.FieldName, text, kFieldNameLength);
            record.FieldName[kFieldNameLength] = 0;
            // The index follows the carriage return behind the 10-character
            // name: two digits, read up to the next non-digit.
            std::int16_t index = 0;
            for (int i = start + kFieldNameLength + 1;
                 i < kLastValueByte && buffer[i] >= '0' && buffer[i] <= '9'; ++i)
                index = static_cast<std::int16_t>(index * 10 + (buffer[i] - '0'));
            record.FieldIndex = index;
            break;
        }
        default:
            break;
    }
}

}  // namespace wrench::runtime
