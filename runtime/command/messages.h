// SPDX-License-Identifier: Apache-2.0
// The runtime's message texts: two numbered lists, kept byte for byte.
#pragma once

#include <cstdint>
#include <string_view>

namespace wrench::runtime {

enum class Message : std::uint8_t {
    // First list.
    Command,
    ToRead,
    NoWindowOpen,
    IncorrectFileType,
    IncreaseFiles,
    FileNotFound,
    VariableSpaceFull,
    UndefinedVariable,
    TooLong,
    UnrecoverableDiskRead,
    VerifyDiskAndDrive,
    UndefinedFunction,
    WindowLimit,
    LibraryMemoryInsufficient,
    SyntaxError,
    IllegalDirectory,
    // Second list.
    EndKeyLimit,
    InvalidEndKey,
    InvalidEndCode,
    InvalidParameter,
    MissingSubscript,
    IllegalSubscript,
    SubscriptOutOfRange,
    SignMissing,
    InputRequested,
    IllegalDate,
    IllegalIntegerValue,
    ValueOutOfRange,
    ValueSyntaxError,
    NoActiveVariable,
    ExitKeyRequired,
};

struct MessageEntry {
    Message id;
    std::uint8_t list;    // 1 or 2
    std::uint8_t number;  // position in its list, from 1
    std::string_view text;
};

const MessageEntry& MessageInfo(Message id);
inline std::string_view MessageText(Message id) {
    return MessageInfo(id).text;
}

}  // namespace wrench::runtime
