// SPDX-License-Identifier: Apache-2.0
#include "app/common/record_search.h"

#include <algorithm>
#include <cstring>

namespace wrench::app {

namespace {

template <std::size_t N>
void Keep(char (&out)[N], std::string_view field) {
    const std::string_view value = Unpadded(field);
    const std::size_t length = std::min(value.size(), N - 1);
    std::memcpy(out, value.data(), length);
    out[length] = '\0';
}

}  // namespace

TextNeedle::TextNeedle(std::string_view text) {
    for (int c = 0; c < 256; ++c)
        fold_[static_cast<std::size_t>(c)] =
            static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (char c : text) text_.push_back(static_cast<char>(fold(c)));
    if (text_.empty()) return;
    first_ = static_cast<unsigned char>(text_[0]);
    firstUpper_ = first_ >= 'a' && first_ <= 'z' ? first_ - 'a' + 'A' : first_;
    const char last = text_.back();
    endsInPadding_ = last == ' ' || last == '\n' || last == '\r';
}

// A match of a text that does not end in padding ends inside the value, so
// the padding need not be cut first; a NUL ends the value. The places where
// the text may begin are found with memchr, which passes over the blanks
// that fill most fields many bytes at a time.
bool TextNeedle::foundIn(std::string_view field) const {
    if (const void* nul = std::memchr(field.data(), 0, field.size()); nul != nullptr)
        field =
            field.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - field.data()));
    return foundInPlain(field);
}

bool TextNeedle::foundInPlain(std::string_view field) const {
    if (text_.empty()) return false;
    const std::string_view value = endsInPadding_ ? Unpadded(field) : field;
    if (value.size() < text_.size()) return false;
    const char* next = value.data();
    const char* const last = value.data() + (value.size() - text_.size());
    while (next <= last) {
        const std::size_t room = static_cast<std::size_t>(last - next) + 1;
        const auto* lower = static_cast<const char*>(std::memchr(next, first_, room));
        const auto* upper = first_ == firstUpper_
                                ? nullptr
                                : static_cast<const char*>(std::memchr(next, firstUpper_, room));
        const char* at = lower == nullptr   ? upper
                         : upper == nullptr ? lower
                                            : std::min(lower, upper);
        if (at == nullptr) return false;
        std::size_t i = 1;
        while (i < text_.size() && fold(at[i]) == static_cast<unsigned char>(text_[i])) ++i;
        if (i == text_.size()) return true;
        next = at + 1;
    }
    return false;
}

RecordMatch::RecordMatch(std::int32_t recordNumber, std::string_view dateField,
                         std::string_view statusField, std::string_view nameField)
    : number(recordNumber) {
    Keep(date, dateField);
    Keep(status, statusField);
    Keep(name, nameField);
}

}  // namespace wrench::app
