// SPDX-License-Identifier: Apache-2.0
// Decimal numbers of integer ("I") and real ("R") fields, held as a sign and
// two strings of digits and never as a floating-point value: reading a number
// from a field's text, checking it against the field's format and limits, and
// writing it back as the bare value text and the formatted display text.
// Every function here is pure: plain inputs, fixed-size buffers, no allocation.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/command/messages.h"
#include "runtime/screen/form_format.h"

namespace wrench::runtime {

// The field buffers (EditBuffer, ValueText, DisplayImage) hold the longest field.
inline constexpr int kFieldBufferSize = kMaxFieldLength;
inline constexpr int kStoredIntegerDigits = 16;
inline constexpr int kStoredFractionDigits = 15;
// A real limit is the text of its entry.
inline constexpr int kLimitTextSize = kEntryTextLength;

enum class NumberKind : std::uint8_t { Integer, Real };

// One number as read from a text.
struct DecimalNumber {
    bool negative = false;  // never set for a value whose stored digits are all zero
    // Every integer digit read, without leading zeros; a zero integer part
    // counts as the one digit "0". Only the first kStoredIntegerDigits are kept.
    int integerCount = 1;
    std::uint8_t integerStored = 1;
    char integerDigits[kStoredIntegerDigits] = {'0'};
    // The digits after the decimal point as read; those beyond the stored
    // count read as "0".
    std::uint8_t fractionStored = 0;
    char fractionDigits[kStoredFractionDigits] = {};
};

// A real field's maximum or minimum as written in the form, up to its end mark.
struct LimitText {
    char text[kLimitTextSize] = {};
    std::uint8_t length = 0;
    bool given = false;  // false: the form carries no entry for this limit
    // Set by readLimitNumber: the text already read as a number (or found
    // not to be one), so that a check need not read it again.
    bool read = false;
    bool isNumber = false;
    DecimalNumber number;

    std::string_view view() const { return {text, length}; }
    // The same text, whatever was read from either.
    bool sameText(const LimitText& other) const {
        return given == other.given && view() == other.view();
    }
};

// What a numeric field's format entry says.
struct NumberFormat {
    // 0 or 2: "-" in front of a negative value; 1: "-" or "+" in front;
    // any other value: "-" or "+" behind the number.
    std::uint8_t signStyle = 0;
    char thousandsSeparator = 0;     // 0: none
    std::uint8_t integerDigits = 0;  // the most integer digits a value may have
    std::uint8_t decimals = 0;       // shown by real fields only
    bool maximumApplies = false;
    bool minimumApplies = false;
    std::int16_t integerMaximum = 0;
    std::int16_t integerMinimum = 0;
    // Used instead of the integer limits by real fields. A limit that applies
    // but was not given, or whose text is not a number, is not checked.
    LimitText realMaximum;
    LimitText realMinimum;
};

// The format entry (kind 2) as stored in the form; the real limits are left
// for decodeLimitText.
NumberFormat decodeNumberFormat(EntryView entry);
// A real limit entry (kind 6 or 7): its text up to the end mark 0x01.
LimitText decodeLimitText(EntryView entry);
// Reads the limit's text as a number once, for every later check.
void readLimitNumber(LimitText& limit);

// A text built by a conversion; never longer than the field.
struct NumberText {
    char text[kFieldBufferSize] = {};
    std::uint8_t length = 0;

    std::string_view view() const { return {text, length}; }
};

struct ConvertedNumber {
    std::optional<Message> error;   // set when the value is refused
    NumberText value;               // the bare number answered to the application
    NumberText display;             // the formatted number the field shows
    std::int16_t integerValue = 0;  // integer fields only

    bool ok() const { return !error.has_value(); }
};

// Reads a number from the whole of text: blanks, an optional sign and blanks,
// the integer digits and, for a real field, "." and the fraction digits, then
// blanks only. Anything else is ValueSyntaxError.
std::optional<Message> parseDecimalNumber(std::string_view text, NumberKind kind,
                                          DecimalNumber& out);

// Orders two numbers by value (-10 and -10.00 are equal).
std::strong_ordering compareDecimal(const DecimalNumber& a, const DecimalNumber& b);

// Checks the text of a field (the whole EditBuffer) against its format and
// limits and builds its value and display texts. fieldLength is 1 to 80.
ConvertedNumber convertNumber(std::string_view text, NumberKind kind, const NumberFormat& format,
                              int fieldLength);

// Rewrites a real value given to a field, which may use "," as its decimal
// point and carry a decimal exponent ("1.5E2"), as plain digits from the
// first position of edit: the integer part, ".", and the fraction digits
// while the written text is shorter than writeLength (the field's length; 80
// for a limit). Digits that do not fit are dropped, not rounded. The text
// read is edit[0, textLength). Fails with ValueSyntaxError or ValueOutOfRange.
std::optional<Message> normaliseRealText(char (&edit)[kFieldBufferSize], int textLength,
                                         int writeLength, int maxIntegerDigits);

// Prepares the length characters of a numeric field read back from the screen
// for convertNumber: a sign shown behind the number moves in front, and blanks
// and the field's thousands separator (0: none) are removed.
void gatherNumberText(char (&edit)[kFieldBufferSize], int length, char thousandsSeparator);

}  // namespace wrench::runtime
