// One log line of formrun: the buffer as the command left it, then the
// decoded ReplyRecord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/client/send_command.h"

namespace wrench::formrun {

// Bytes up to the first end mark: CR as \r, backslash as \\, every other
// byte outside 0x20..0x7E as \xHH.
std::string EscapeBytes(const std::uint8_t* bytes, std::size_t size);
std::string FormatLogLine(const std::uint8_t* buffer, std::size_t size,
                          const runtime::ReplyRecord& record);

}  // namespace wrench::formrun
