// SPDX-License-Identifier: Apache-2.0
// What the printouts and reports need of formatted output: "%s"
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

// A text as "%s" prints it: up to its first NUL.
inline std::string_view PrintedText(std::string_view text) {
    const void* end = std::memchr(text.data(), 0, text.size());
    return end == nullptr
               ? text
               : text.substr(0,
                             static_cast<std::size_t>(static_cast<const char*>(end) - text.data()));
}

// The decimal digits of value, with a minus sign when negative; at most 20
// characters go into out. Two digits at a time: the reports write one
// number per line.
inline std::size_t DecimalText(long value, char* out) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[20];
    std::size_t at = sizeof digits;
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    while (magnitude >= 100) {
        const unsigned long pair = magnitude % 100 * 2;
        magnitude /= 100;
        digits[--at] = kPairs[pair + 1];
        digits[--at] = kPairs[pair];
    }
    if (magnitude >= 10) {
        digits[--at] = kPairs[magnitude * 2 + 1];
        digits[--at] = kPairs[magnitude * 2];
    } else {
        digits[--at] = static_cast<char>('0' + magnitude);
    }
    std::size_t length = 0;
    if (value < 0) out[length++] = '-';
    std::memcpy(out + length, digits + at, sizeof digits - at);
    return length + sizeof digits - at;
}

// How a format's own "\n" reaches its stream: as it stands (the printer),
// or as CR LF, the way a text file stores it.
enum class LineEnds : unsigned char { AsWritten, CrLf };

// A format cut once into its pieces, literal runs and conversions, so that
// a line written many times is not searched each time. Plans are made from
// the printouts' literals while the program is compiled; a format longer
// than a plan holds does not compile.
class FormatPlan {
  public:
    static constexpr int kMostPieces = 16;
    static constexpr int kMostLiteralBytes = 160;

    consteval FormatPlan(const char* format, LineEnds lineEnds = LineEnds::AsWritten) {
        for (const char* at = format; *at != 0;) {
            const Kind kind = at[0] != '%'                   ? Kind::Literal
                              : at[1] == 's'                 ? Kind::Text
                              : at[1] == 'l' && at[2] == 'd' ? Kind::Number
                                                             : Kind::Literal;
            if (kind != Kind::Literal) {
                add({0, 0, kind});
                at += kind == Kind::Text ? 2 : 3;
                continue;
            }
            // A "%" of no conversion stands for itself.
            if (count_ == 0 || pieces_[count_ - 1].kind != Kind::Literal)
                add({static_cast<unsigned char>(used_), 0, Kind::Literal});
            if (*at == '\n' && lineEnds == LineEnds::CrLf) store('\r');
            store(*at++);
        }
    }

    // Writes the format to sink, each conversion taking the next value; one
    // without a value writes nothing. The sink has put(const char*,
    // std::size_t) for literal bytes and digits, and putText(std::string_view)
    // for what "%s" takes.
    template <typename Sink>
    void write(Sink& sink, std::span<const FormatValue> values) const {
        std::size_t next = 0;
        for (int i = 0; i < count_; ++i) {
            const Piece& piece = pieces_[i];
            if (piece.kind == Kind::Literal) {
                sink.put(literals_ + piece.offset, piece.length);
            } else if (next < values.size()) {
                const FormatValue& value = values[next++];
                if (piece.kind == Kind::Text) {
                    sink.putText(value.text);
                } else {
                    char digits[21];
                    sink.put(digits, DecimalText(value.number, digits));
                }
            }
        }
    }

  private:
    enum class Kind : unsigned char { Literal, Text, Number };
    struct Piece {
        unsigned char offset = 0;  // a literal's bytes in literals_
        unsigned char length = 0;
        Kind kind = Kind::Literal;
    };

    consteval void add(Piece piece) {
        if (count_ == kMostPieces) throw "a format of more pieces than a plan holds";
        pieces_[count_++] = piece;
    }
    consteval void store(char c) {
        if (used_ == kMostLiteralBytes) throw "a format longer than a plan holds";
        literals_[used_++] = c;
        ++pieces_[count_ - 1].length;
    }

    Piece pieces_[kMostPieces] = {};
    char literals_[kMostLiteralBytes] = {};
    int count_ = 0;
    int used_ = 0;
};

}  // namespace wrench::app
