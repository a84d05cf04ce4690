// SPDX-License-Identifier: Apache-2.0
// Hand-made variable entries for tests of the field layer, written through
// the runtime's own entry layout.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/screen/form_format.h"

namespace wrench::testing {

using Entry = std::array<std::uint8_t, runtime::kVariableEntryLength>;

// Numbers arrive as int and are cut to one byte each, so a length of 256 would be stored as 0 and
// a row of -1 as 255.
inline Entry FieldEntry(const std::string& name, char type, char justification, int length, int row,
                        int column, std::uint8_t flags = runtime::field_flag::kEnabled) {
    runtime::FieldEntry field;
    // Copies the characters without a terminator. A name longer than kFieldNameLength loses its
    // tail, and a shorter one leaves the rest of the field as FieldEntry initialised it.
    std::memcpy(field.name, name.data(),
                std::min<std::size_t>(name.size(), runtime::kFieldNameLength));
    field.flags = flags;
    field.type = static_cast<std::uint8_t>(type);
    field.justification = static_cast<std::uint8_t>(justification);
    field.length = static_cast<std::uint8_t>(length);
    field.row = static_cast<std::uint8_t>(row);
    field.column = static_cast<std::uint8_t>(column);
    Entry e;
    runtime::EncodeFieldEntry(field, e.data());
    return e;
}

inline Entry PositionsEntry(std::initializer_list<std::pair<int, int>> pairs) {
    // Cleared first, because the setters below write through the EntryRef straight into these
    // bytes and whatever they leave alone must read as zero.
    Entry e{};
    const runtime::EntryRef entry(e.data());
    entry.setKind(runtime::EntryKind::Positions);
    // Positions are numbered from 0 in list order: {{5, 10}, {6, 12}} puts row 5, column 10 at
    // index 0 and row 6, column 12 at index 1.
    int k = 0;
    for (auto [row, column] : pairs)
        entry.setPosition(k++, {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)});
    return e;
}

inline Entry NumberFormatEntry(int signStyle, char separator, int integerDigits, int decimals,
                               bool hasMax = false, std::int16_t max = 0, bool hasMin = false,
                               std::int16_t min = 0) {
    runtime::NumberFormatEntry format;
    format.signStyle = static_cast<std::uint8_t>(signStyle);
    format.separator = static_cast<std::uint8_t>(separator);
    format.integerDigits = static_cast<std::uint8_t>(integerDigits);
    format.decimals = static_cast<std::uint8_t>(decimals);
    // Each limit travels as a flag and a value, so a maximum of 0 with hasMax set differs from no
    // maximum.
    format.maximumApplies = hasMax;
    format.maximum = max;
    format.minimumApplies = hasMin;
    format.minimum = min;
    Entry e;
    runtime::EncodeNumberFormatEntry(format, e.data());
    return e;
}

// Kinds 3, 5, 6 and 7: the kind and up to 17 bytes of text, with no terminator
// of their own.
inline Entry TextEntry(int kind, const std::string& text) {
    Entry e{};
    const runtime::EntryRef entry(e.data());
    entry.setKind(static_cast<runtime::EntryKind>(kind));
    // Text past kEntryTextLength is dropped; shorter text is followed by the zeros of the cleared
    // entry.
    std::memcpy(entry.text(), text.data(),
                std::min<std::size_t>(text.size(), runtime::kEntryTextLength));
    return e;
}

// Entries one after another, then the end byte.
inline std::vector<std::uint8_t> Table(std::initializer_list<Entry> entries) {
    std::vector<std::uint8_t> bytes;
    for (const Entry& e : entries) bytes.insert(bytes.end(), e.begin(), e.end());
    // Added even for an empty list, which gives a table of this one byte; two entries give 2 *
    // kVariableEntryLength + 1 bytes.
    bytes.push_back(0);
    return bytes;
}

}  // namespace wrench::testing
