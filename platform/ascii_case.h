// SPDX-License-Identifier: Apache-2.0
// Upper- and lower-casing of ASCII letters, the only letters command lines,
// key names and file names fold: every other byte, code page 437 letters
// included, stays as it is.
#pragma once

#include <cstdint>
#include <string_view>

namespace wrench::platform {

constexpr std::uint8_t AsciiUpper(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - ('a' - 'A')) : c;
}
constexpr char AsciiUpper(char c) {
    return static_cast<char>(AsciiUpper(static_cast<std::uint8_t>(c)));
}

constexpr std::uint8_t AsciiLower(std::uint8_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + ('a' - 'A')) : c;
}
constexpr char AsciiLower(char c) {
    return static_cast<char>(AsciiLower(static_cast<std::uint8_t>(c)));
}

// Whether two names are the same but for the case of their ASCII letters,
// as file names are found.
constexpr bool SameButForCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

}  // namespace wrench::platform
