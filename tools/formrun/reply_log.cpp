// SPDX-License-Identifier: Apache-2.0
#include "tools/formrun/reply_log.h"

#include <cstdio>
#include <cstring>

#include "runtime/command/command_state.h"

namespace wrench::formrun {

namespace {

// Builds the text of a log line from raw bytes and a decoded record. FormatLogLine joins the
// fields and passes every piece of text through EscapeBytes, which stops at the end mark and
// escapes byte by byte. Control characters are escaped, so the only real TABs in a line are its
// two separators, and no text can break the line in two.
void AppendEscaped(std::string& out, std::uint8_t c) {
    if (c == 13) {
        out += "\\r";
    } else if (c == '\\') {
        out += "\\\\";
    } else if (c < 0x20 || c > 0x7E) {
        // Room for the backslash, the x, two digits and the closing zero: byte 9 becomes \x09.
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    } else {
        out.push_back(static_cast<char>(c));
    }
}

}  // namespace

std::string EscapeBytes(const std::uint8_t* bytes, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size && bytes[i] != runtime::kEndMark; ++i)
        AppendEscaped(out, bytes[i]);
    return out;
}

std::string EscapeText(std::string_view text) {
    // Read as unsigned bytes, so that 0xE9 counts as above 0x7E and not as a negative number. Text
    // is also cut at the first end mark.
    return EscapeBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string FormatLogLine(const std::uint8_t* buffer, std::size_t size,
                          const runtime::ReplyRecord& record, std::string_view sent) {
    // Holds only numbers and fixed labels. Texts, whose length varies, are appended to line
    // directly and cannot be cut by this size.
    char numbers[160];
    std::string line = EscapeBytes(buffer, size);
    std::snprintf(numbers, sizeof numbers, "\tint=%d real=%.9g text=\"", record.IntValue,
                  static_cast<double>(record.RealValue));
    line += numbers;
    line += EscapeText(record.TextValue);
    std::snprintf(numbers, sizeof numbers, "\" menu=%d field=\"", record.MenuChoice);
    line += numbers;
    line += EscapeText(record.FieldName);
    std::snprintf(numbers, sizeof numbers, "\" index=%d endkey=\"", record.FieldIndex);
    line += numbers;
    line += EscapeText(record.EndKeyName);
    std::snprintf(numbers, sizeof numbers, "\" status=%d\tcmd=\"", record.FileStatus);
    line += numbers;
    line += EscapeText(sent);
    line += '"';
    return line;
}

}  // namespace wrench::formrun
