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
// the padding need not be cut first; a NUL ends the value and the scan.
bool TextNeedle::foundIn(std::string_view field) const {
    if (text_.empty()) return false;
    const std::string_view value = endsInPadding_ ? Unpadded(field) : field;
    if (value.size() < text_.size()) return false;
    const std::size_t end = value.size() - text_.size();
    for (std::size_t at = 0; at <= end; ++at) {
        const auto c = static_cast<unsigned char>(value[at]);
        if (c == 0) return false;
        if (c != first_ && c != firstUpper_) continue;
        std::size_t i = 1;
        while (i < text_.size() && fold(value[at + i]) == static_cast<unsigned char>(text_[i])) ++i;
        if (i == text_.size()) return true;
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
