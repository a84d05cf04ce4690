// SPDX-License-Identifier: Apache-2.0
// The characters a field lets be typed, by class: the two wildcards of an
// allowed-character list and the field types that take only some characters.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/screen/form_format.h"

namespace wrench::runtime {

struct CharacterClass {
    bool letters = false;  // a to z and A to Z
    bool digits = false;   // 0 to 9
    std::string_view others;

    constexpr bool has(std::uint8_t c) const {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if ((letters && letter) || (digits && digit)) return true;
        for (const char other : others) {
            if (static_cast<std::uint8_t>(other) == c) return true;
        }
        return false;
    }
};

inline constexpr CharacterClass kAnyLetterClass{true, false, " "};
inline constexpr CharacterClass kAnyDigitClass{false, true, ""};

// What one byte of an allowed-character list lets through: a wildcard its
// class only, never the character it is; any other byte itself.
constexpr bool ListByteAllows(std::uint8_t listed, std::uint8_t c) {
    switch (listed) {
        case kAnyLetter:
            return kAnyLetterClass.has(c);
        case kAnyDigit:
            return kAnyDigitClass.has(c);
        default:
            return listed == c;
    }
}

// The field types "A", "D", "I" and "R"; every other type takes any character
// that can stand in a text.
inline constexpr CharacterClass kAlphaClass{true, false, " "};
inline constexpr CharacterClass kDateClass{false, true, " /"};
inline constexpr CharacterClass kIntegerClass{false, true, " -+"};
inline constexpr CharacterClass kRealClass{false, true, " -+."};

}  // namespace wrench::runtime
