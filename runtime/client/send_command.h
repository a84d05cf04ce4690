// SPDX-License-Identifier: Apache-2.0
// The application's side of the channel: it writes a command into its
// CommandBuffer, calls the runtime and decodes the reply into its ReplyRecord.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wrench::runtime {

inline constexpr int kReplyBufferSize = 110;
inline constexpr int kLongestCommand = kReplyBufferSize - 1;

struct ReplyRecord {
    std::uint8_t CommandBuffer[kReplyBufferSize] = {};
    std::int16_t IntValue = 0;
    float RealValue = 0.0F;
    char TextValue[100] = {};
    std::int16_t MenuChoice = 0;
    char FieldName[11] = {};
    std::int16_t FieldIndex = 0;
    char EndKeyName[4] = {};
    std::int16_t FileStatus = 0;
};

// Sends one command (at most kLongestCommand characters) and decodes its
// reply. A request that cannot be sent (no runtime bound, or a longer text) is
// a fault of the calling program: the failure handler gets it, and nothing
// is sent.
void SendCommand(ReplyRecord& record, const char* text);

// The default handler names the reason and the text on stderr and aborts.
// A handler that returns leaves the record's values cleared. Returns the
// handler it replaces.
using SendFailureHandler = void (*)(const char* reason, const char* text);
SendFailureHandler SetSendFailureHandler(SendFailureHandler handler);

// A tool that logs exchanges sees each reply as the runtime wrote it,
// before decoding cuts it up. nullptr: nobody looks.
using ReplyObserver = void (*)(void* context, const std::uint8_t* buffer, std::size_t size);
void ObserveReplies(ReplyObserver observer, void* context);

// Decodes the reply standing in record.CommandBuffer (as SendCommand does
// after its call).
void DecodeReply(ReplyRecord& record);

// Cuts the value text of the reply from start (2 or 6) and stores it by the
// reply's type letter.
void DecodeReplyValue(ReplyRecord& record, int start);

}  // namespace wrench::runtime
