// SPDX-License-Identifier: Apache-2.0
// What the five file commands ("USE", "MERG", "OPEN", "LIBR", "MEMO") share:
// the file name argument, opening by name, and the way a failure becomes a
// message and a status digit.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "runtime/command/command_state.h"
#include "runtime/screen/device.h"

namespace wrench::runtime {

inline constexpr int kMaxFileNameLength = 79;

// A file name as a command gives it: folded to upper case, NUL-terminated.
struct FileName {
    char text[kMaxFileNameLength + 1] = {};
    std::uint8_t length = 0;
    // false for a name no file can have: longer than 79 characters, or with a
    // NUL byte in it (the system would open a shorter name than the one shown).
    bool usable = true;

    std::string_view view() const { return {text, length}; }
    bool empty() const { return length == 0; }
};

// Reads the name at position: it ends at a comma, a blank or the end of the
// command; the letters are folded in the command line too, so that an error
// display shows them folded. Returns the position where the name ends.
int ReadFileName(CommandState& state, int position, FileName& name);

enum class FileFailure : std::uint8_t {
    None,
    NoFreeHandle,     // "Increase FILES=XX in CONFIG.SYS", digit 1
    NotFound,         // "FILE NOT FOUND", digit 1
    IncorrectType,    // "INCORRECT FILE TYPE", digit 2
    SpaceFull,        // "VARIABLE ALLOCATION SPACE FULL", digit 2
    NotALibrary,      // "INCORRECT FILE TYPE" after a chirp of its own, digit 2
    LibraryTooLarge,  // "MEMORY SPACE RESERVED FOR LIBRARY IS INSUFFICIENT", digit 5
    GaveUp,           // a disk error given up: the critical-error handler said it all
};

// Opens a file by its name, read-only; handle receives it when that worked.
// As every open goes through platform::Files, a name folded to capitals still
// finds a file named in lower case, and only a regular file is opened.
FileFailure OpenByName(platform::Files& files, const FileName& name, int& handle);

// The chirp, the message (unless the return-code argument hides it) and the
// status digit of a failure; nothing for None and GaveUp.
void ReportFileFailure(Device& device, CommandState& state, FileFailure failure);

// The end of every file command: with the return-code argument the status
// digit and a carriage return are the reply.
void FinishFileCommand(CommandState& state);

}  // namespace wrench::runtime
