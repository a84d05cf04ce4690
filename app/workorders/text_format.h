// What the work-order printouts and reports need of formatted output: "%s"
// writes a text up to its first NUL, as the C library does, "%ld" a number
// in decimal, and every other byte of the format goes out as it stands.
// Formats are the printouts' own literals, so a row of a table reads like
// the line it prints.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "app/common/text_field.h"

namespace wrench::app {

struct FormatValue {
    std::string_view text;  // for "%s"
    long number = 0;        // for "%ld"
};

// A field as "%s" prints it: up to its first NUL.
inline std::string_view PrintedText(const TextField& field) {
    return {field.text, ::strnlen(field.text, static_cast<std::size_t>(field.length))};
}

// The decimal digits of value, with a minus sign when negative; at most 20
// characters go into out.
inline std::size_t DecimalText(long value, char* out) {
    char digits[20];
    std::size_t count = 0;
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::size_t length = 0;
    if (value < 0) out[length++] = '-';
    while (count > 0) out[length++] = digits[--count];
    return length;
}

// Writes format to sink (anything with put(const char*, std::size_t)), each
// conversion taking the next value. A conversion without a value writes
// nothing.
template <typename Sink>
void WriteFormatted(Sink& sink, const char* format, std::span<const FormatValue> values) {
    std::size_t next = 0;
    const char* run = format;
    const char* at = format;
    while (*at != 0) {
        const bool text = at[0] == '%' && at[1] == 's';
        const bool number = at[0] == '%' && at[1] == 'l' && at[2] == 'd';
        if (!text && !number) {
            ++at;
            continue;
        }
        if (at > run) sink.put(run, static_cast<std::size_t>(at - run));
        if (next < values.size()) {
            const FormatValue& value = values[next++];
            if (text) {
                sink.put(value.text.data(), value.text.size());
            } else {
                char digits[21];
                sink.put(digits, DecimalText(value.number, digits));
            }
        }
        at += text ? 2 : 3;
        run = at;
    }
    if (at > run) sink.put(run, static_cast<std::size_t>(at - run));
}

}  // namespace wrench::app
