// SPDX-License-Identifier: Apache-2.0
// Finding records by part of their text: the text sought, folded once, and
// what a match lists of its record. The find tool and the search window of
// the look-up forms look alike for that reason.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/common/text_field.h"

namespace wrench::app {

// The text sought, in lower case; a field holds it regardless of case.
class TextNeedle {
  public:
    explicit TextNeedle(std::string_view text);

    // Whether field, as printed and without its padding, holds the text.
    bool foundIn(std::string_view field) const;
    // The same for a field known to hold no NUL.
    bool foundInPlain(std::string_view field) const;

  private:
    unsigned char fold(char c) const { return fold_[static_cast<unsigned char>(c)]; }

    std::array<unsigned char, 256> fold_{};
    std::string text_;
    unsigned char first_ = 0, firstUpper_ = 0;
    bool endsInPadding_ = false;
};

// What a match shows of its record: each text without its padding, cut to
// what the lists show.
struct RecordMatch {
    std::int32_t number = 0;
    char date[9] = {};
    char status[2] = {};
    char name[31] = {};

    RecordMatch() = default;
    RecordMatch(std::int32_t recordNumber, std::string_view dateField, std::string_view statusField,
                std::string_view nameField);
};

// Called once per matching record, in ascending number order.
using RecordMatchStep = void (*)(void* context, const RecordMatch& match);

}  // namespace wrench::app
