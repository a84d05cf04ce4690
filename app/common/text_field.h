// SPDX-License-Identifier: Apache-2.0
// A text field of the application's records, with the table row that says
// what it is. A field holds at most its width; it keeps its length, so a
// value shorter than its field (a variable a form lacks answers an empty
// text) stays what it was given, and writers pad it to the width.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace wrench::app {

inline constexpr int kLongestTextField = 63;

// Whether bytes hold nothing but NULs (a gap the file system filled) and
// blanks: a place where no record was ever written.
constexpr bool HoldsNothingWritten(std::string_view bytes) {
    return bytes.find_first_not_of(std::string_view("\0 ", 2)) == std::string_view::npos;
}

// A field's value without its padding: up to its first NUL, as "%s" prints
// it, and without the blanks and line ends at its end.
constexpr std::string_view Unpadded(std::string_view field) {
    const std::size_t nul = field.find('\0');
    if (nul != std::string_view::npos) field = field.substr(0, nul);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\n' || field.back() == '\r'))
        field.remove_suffix(1);
    return field;
}

// One row of a record's table of text fields.
struct TextFieldRow {
    const char* variable;  // the form variable that shows and edits it
    int width;
};

struct TextField {
    char text[kLongestTextField + 1] = {};
    int length = 0;

    // Every character blank, exactly the width.
    void clear(int width) {
        std::memset(text, ' ', static_cast<std::size_t>(width));
        text[width] = 0;
        length = width;
    }
    // At most width characters of value.
    void assign(std::string_view value, int width) {
        length =
            static_cast<int>(value.size() < static_cast<std::size_t>(width) ? value.size() : width);
        if (length > 0) std::memcpy(text, value.data(), static_cast<std::size_t>(length));
        text[length] = 0;
    }
    std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
    // The value padded with blanks to exactly width characters.
    void writePadded(char* out, int width) const {
        std::memcpy(out, text, static_cast<std::size_t>(length));
        std::memset(out + length, ' ', static_cast<std::size_t>(width - length));
    }
};

}  // namespace wrench::app
