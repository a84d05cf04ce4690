// SPDX-License-Identifier: Apache-2.0
#include "platform/utf8.h"

namespace wrench::platform {

namespace {

// How many bytes a sequence with this lead byte has, and the lead's own bits
// of the code point; 0 bytes where it leads none.
struct Lead {
    int bytes;
    char32_t bits;
};

// The masks test the lead's high bits, so a continuation byte such as 0x82 fits no case and gives
// 0 bytes.
Lead ReadLead(unsigned char lead) {
    if (lead < 0x80) return {1, lead};
    if ((lead & 0xE0) == 0xC0) return {2, static_cast<char32_t>(lead & 0x1F)};
    if ((lead & 0xF0) == 0xE0) return {3, static_cast<char32_t>(lead & 0x0F)};
    if ((lead & 0xF8) == 0xF0) return {4, static_cast<char32_t>(lead & 0x07)};
    return {0, 0};
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const Lead lead = ReadLead(byte(at));
    // A sequence cut off by the end of the text is refused here, before the loop could read past
    // it.
    if (lead.bytes == 0 || at + static_cast<std::size_t>(lead.bytes) > text.size())
        return {kNotUtf8, 1};
    char32_t code = lead.bits;
    for (int k = 1; k < lead.bytes; ++k) {
        // Failure consumes just the lead, so decoding can resume at the very next byte.
        if (!IsUtf8Continuation(byte(at + k))) return {kNotUtf8, 1};
        // For E2 82 AC the code goes from 2 to 0x82 to 0x20AC.
        code = (code << 6) | (byte(at + k) & 0x3F);
    }
    return {code, lead.bytes};
}

std::size_t EncodeUtf8(char32_t code, char* out) {
    const auto put = [&](std::size_t i, char32_t bits) { out[i] = static_cast<char>(bits); };
    if (code < 0x80) {
        put(0, code);
        return 1;
    }
    if (code < 0x800) {
        put(0, 0xC0 | (code >> 6));
        put(1, 0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        put(0, 0xE0 | (code >> 12));
        put(1, 0x80 | ((code >> 6) & 0x3F));
        put(2, 0x80 | (code & 0x3F));
        return 3;
    }
    put(0, 0xF0 | (code >> 18));
    put(1, 0x80 | ((code >> 12) & 0x3F));
    put(2, 0x80 | ((code >> 6) & 0x3F));
    put(3, 0x80 | (code & 0x3F));
    return 4;
}

void AppendUtf8(std::string& out, char32_t code) {
    char bytes[kMaxUtf8Bytes];
    out.append(bytes, EncodeUtf8(code, bytes));
}

}  // namespace wrench::platform
