// SPDX-License-Identifier: Apache-2.0
#include <array>

#include "platform/keyboard.h"

namespace wrench::platform {

namespace {

// US keyboard layout: the key each printable character sits on, shifted or not.
struct KeyRow {
    const char* characters;
    std::uint8_t firstScan;
};

constexpr KeyRow kRows[] = {
    {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02},  {"qwertyuiop[]", 0x10}, {"QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E}, {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B},
};

constexpr std::array<std::uint8_t, 128> BuildScanTable() {
    std::array<std::uint8_t, 128> table{};
    for (const KeyRow& row : kRows) {
        for (int i = 0; row.characters[i] != 0; ++i)
            table[static_cast<std::uint8_t>(row.characters[i])] =
                static_cast<std::uint8_t>(row.firstScan + i);
    }
    table[' '] = scan::kSpace;
    table[0x1B] = scan::kEscape;
    table[0x08] = scan::kBackspace;
    table[0x09] = scan::kTab;
    table[0x0D] = scan::kEnter;
    table[0x0A] = scan::kEnter;  // Ctrl-Enter
    // Ctrl-A .. Ctrl-Z sit on their letters (8, 9, 10 and 13 are taken above).
    for (int c = 1; c <= 26; ++c) {
        if (table[c] == 0) table[c] = table['a' + c - 1];
    }
    return table;
}

constexpr std::array<std::uint8_t, 128> kScanTable = BuildScanTable();

}  // namespace

std::uint8_t ScanCodeForCharacter(std::uint8_t character) {
    return character < kScanTable.size() ? kScanTable[character] : 0;
}

}  // namespace wrench::platform
