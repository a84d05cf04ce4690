// SPDX-License-Identifier: Apache-2.0
// One log line of formrun: the buffer as the command left it, the decoded
// ReplyRecord, and the command as it was sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/client/send_command.h"

namespace wrench::formrun {

// Bytes up to the first end mark: CR as \r, backslash as \\, every other
// byte outside 0x20..0x7E as \xHH.
std::string EscapeBytes(const std::uint8_t* bytes, std::size_t size);
std::string EscapeText(std::string_view text);
// The buffer, a TAB, the record, a TAB and cmd="the command as sent".
std::string FormatLogLine(const std::uint8_t* buffer, std::size_t size,
                          const runtime::ReplyRecord& record, std::string_view sent);

}  // namespace wrench::formrun
