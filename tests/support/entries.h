// Hand-made variable entries for tests of the field layer.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace wrench::testing {

using Entry = std::array<std::uint8_t, 18>;

inline Entry FieldEntry(const std::string& name, char type, char justification, int length, int row,
                        int column, std::uint8_t flags = 0x40) {
    Entry e{};
    e[0] = 1;
    std::memset(e.data() + 1, ' ', 10);
    std::memcpy(e.data() + 1, name.data(), std::min<std::size_t>(name.size(), 10));
    e[11] = flags;
    e[12] = static_cast<std::uint8_t>(type);
    e[13] = static_cast<std::uint8_t>(justification);
    e[14] = static_cast<std::uint8_t>(length);
    e[16] = static_cast<std::uint8_t>(row);
    e[17] = static_cast<std::uint8_t>(column);
    return e;
}

inline Entry PositionsEntry(std::initializer_list<std::pair<int, int>> pairs) {
    Entry e{};
    e[0] = 4;
    int i = 1;
    for (auto [row, column] : pairs) {
        e[i++] = static_cast<std::uint8_t>(row);
        e[i++] = static_cast<std::uint8_t>(column);
    }
    return e;
}

inline Entry NumberFormatEntry(int signStyle, char separator, int integerDigits, int decimals,
                               bool hasMax = false, std::int16_t max = 0, bool hasMin = false,
                               std::int16_t min = 0) {
    Entry e{};
    e[0] = 2;
    e[1] = static_cast<std::uint8_t>(signStyle);
    e[2] = static_cast<std::uint8_t>(separator);
    e[3] = static_cast<std::uint8_t>(integerDigits);
    e[4] = static_cast<std::uint8_t>(decimals);
    e[5] = hasMax ? 0xFF : 0;
    e[7] = static_cast<std::uint8_t>(max & 0xFF);
    e[8] = static_cast<std::uint8_t>((max >> 8) & 0xFF);
    e[9] = hasMin ? 0xFF : 0;
    e[11] = static_cast<std::uint8_t>(min & 0xFF);
    e[12] = static_cast<std::uint8_t>((min >> 8) & 0xFF);
    return e;
}

// Kinds 3, 5, 6 and 7: the kind and up to 17 bytes of text.
inline Entry TextEntry(int kind, const std::string& text) {
    Entry e{};
    e[0] = static_cast<std::uint8_t>(kind);
    std::memcpy(e.data() + 1, text.data(), std::min<std::size_t>(text.size(), 17));
    return e;
}

// Entries one after another, then the end byte.
inline std::vector<std::uint8_t> Table(std::initializer_list<Entry> entries) {
    std::vector<std::uint8_t> bytes;
    for (const Entry& e : entries) bytes.insert(bytes.end(), e.begin(), e.end());
    bytes.push_back(0);
    return bytes;
}

}  // namespace wrench::testing
