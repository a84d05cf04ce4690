// SPDX-License-Identifier: Apache-2.0
// UTF-8, one code point at a time: keys files and form sources are read
// with it, screen dumps and form pictures written with it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wrench::platform {

// What decoding gives for a byte that starts no valid sequence.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
// The most bytes one code point takes.
inline constexpr std::size_t kMaxUtf8Bytes = 4;

struct Utf8Char {
    char32_t code = 0;
    int bytes = 1;
};

// The code point that starts at byte at (below text.size()) and how many
// bytes it takes; kNotUtf8 and 1 byte where no valid sequence starts.
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

// Writes the 1 to 4 bytes of code to out; returns how many.
std::size_t EncodeUtf8(char32_t code, char* out);
void AppendUtf8(std::string& out, char32_t code);

// True for the bytes that continue a sequence, which start no character.
constexpr bool IsUtf8Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace wrench::platform
