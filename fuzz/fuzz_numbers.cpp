// SPDX-License-Identifier: Apache-2.0
// Any text as a numeric field's value, typed (convertNumber on the field's
// cells) or given to "display" (real values normalised first), for integer
// and real fields of several formats; and any text as a typed date. Nothing
// may crash, and every accepted number must read back as itself: its value
// text converts again to the same value text, and its display text, read
// back from the field's cells in any justification, converts again to the
// same display text.
//
// Input: byte 0 picks the format, byte 1 the field's length, the rest is the
// text (at most 80 characters).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "runtime/fields/date.h"
#include "runtime/fields/numeric.h"

namespace {

using namespace wrench::runtime;

struct FuzzFormat {
    NumberKind kind;
    NumberFormat format;
};

LimitText Limit(std::string_view text) {
    LimitText limit;
    limit.given = true;
    limit.length = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), limit.text);
    return limit;
}

FuzzFormat Make(NumberKind kind, int integerDigits, int decimals, int signStyle, char separator) {
    FuzzFormat f{kind, {}};
    f.format.integerDigits = static_cast<std::uint8_t>(integerDigits);
    f.format.decimals = static_cast<std::uint8_t>(decimals);
    f.format.signStyle = static_cast<std::uint8_t>(signStyle);
    f.format.thousandsSeparator = separator;
    return f;
}

FuzzFormat WithIntegerLimits(FuzzFormat f, int minimum, int maximum) {
    f.format.minimumApplies = f.format.maximumApplies = true;
    f.format.integerMinimum = static_cast<std::int16_t>(minimum);
    f.format.integerMaximum = static_cast<std::int16_t>(maximum);
    return f;
}

FuzzFormat WithRealLimits(FuzzFormat f, std::string_view minimum, std::string_view maximum) {
    f.format.minimumApplies = f.format.maximumApplies = true;
    f.format.realMinimum = Limit(minimum);
    f.format.realMaximum = Limit(maximum);
    return f;
}

const FuzzFormat kFormats[] = {
    Make(NumberKind::Integer, 5, 0, 0, 0),
    Make(NumberKind::Integer, 3, 0, 1, 0),
    Make(NumberKind::Integer, 5, 0, 3, ','),
    WithIntegerLimits(Make(NumberKind::Integer, 5, 0, 2, ' '), -100, 5000),
    Make(NumberKind::Real, 5, 2, 0, 0),
    Make(NumberKind::Real, 2, 2, 0, 0),
    Make(NumberKind::Real, 3, 2, 3, ','),
    Make(NumberKind::Real, 7, 0, 1, '\''),
    Make(NumberKind::Real, 15, 5, 0, ','),
    Make(NumberKind::Real, 17, 1, 3, 0),
    Make(NumberKind::Real, 40, 15, 0, 0),
    WithRealLimits(Make(NumberKind::Real, 5, 2, 0, ','), "-10", "1.5E3"),
    WithRealLimits(Make(NumberKind::Real, 4, 3, 1, 0), " -0,005", "99.9999"),
};

void Require(bool condition) {
    if (!condition) std::abort();
}

bool IsNumberMessage(Message message) {
    return message == Message::ValueSyntaxError || message == Message::ValueOutOfRange ||
           message == Message::IllegalIntegerValue;
}

bool ShowsNonZeroDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

void BlankBuffer(char (&edit)[kFieldBufferSize]) {
    std::fill(std::begin(edit), std::end(edit), ' ');
}

// The display text placed in the field's cells, then read back as "recover"
// reads a numeric field.
void CheckDisplayReadsBack(const FuzzFormat& f, const NumberFormat& unlimited, int length,
                           const NumberText& display) {
    const int spare = length - display.length;
    for (int offset : {0, spare / 2, spare}) {
        char edit[kFieldBufferSize];
        BlankBuffer(edit);
        std::copy(display.text, display.text + display.length, edit + offset);
        gatherNumberText(edit, length, f.format.thousandsSeparator);
        const ConvertedNumber again =
            convertNumber({edit, kFieldBufferSize}, f.kind, unlimited, length);
        Require(again.ok());
        // A negative value that rounds to zero shows its minus sign, which
        // reads back as zero.
        if (ShowsNonZeroDigit(display.view())) {
            Require(again.display.view() == display.view());
        } else {
            Require(!ShowsNonZeroDigit(again.display.view()));
        }
    }
}

void CheckAccepted(const FuzzFormat& f, int length, const ConvertedNumber& result) {
    Require(result.value.length <= length && result.display.length <= length);
    NumberFormat unlimited = f.format;
    unlimited.minimumApplies = unlimited.maximumApplies = false;

    const ConvertedNumber again = convertNumber(result.value.view(), f.kind, unlimited, length);
    Require(again.ok());
    // A real field without decimals answers -0.07 as "-0", which reads as 0.
    const std::string_view value = result.value.view();
    if (ShowsNonZeroDigit(value) || value.front() != '-') {
        Require(again.value.view() == value);
    } else {
        Require(again.value.view() == value.substr(1));
    }
    // Only a real field without decimals answers fewer digits than it shows.
    if (f.kind == NumberKind::Integer || f.format.decimals > 0)
        Require(again.display.view() == result.display.view());

    CheckDisplayReadsBack(f, unlimited, length, result.display);
}

void CheckConversion(const FuzzFormat& f, int length, std::string_view edit) {
    const ConvertedNumber result = convertNumber(edit, f.kind, f.format, length);
    if (result.ok()) {
        CheckAccepted(f, length, result);
    } else {
        Require(IsNumberMessage(*result.error));
        Require(f.kind == NumberKind::Integer || *result.error != Message::IllegalIntegerValue);
    }
}

// Typed: the field holds at most its length in characters.
void CheckTyped(const FuzzFormat& f, int length, std::string_view text) {
    char edit[kFieldBufferSize];
    BlankBuffer(edit);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), length), edit);
    CheckConversion(f, length, {edit, kFieldBufferSize});
}

// Given to "display": the whole text, a real one normalised to the field.
void CheckGiven(const FuzzFormat& f, int length, std::string_view text) {
    char edit[kFieldBufferSize];
    BlankBuffer(edit);
    std::copy(text.begin(), text.end(), edit);
    if (f.kind == NumberKind::Real) {
        std::optional<Message> error =
            normaliseRealText(edit, static_cast<int>(text.size()), length, f.format.integerDigits);
        if (error) {
            Require(*error == Message::ValueSyntaxError || *error == Message::ValueOutOfRange);
            return;
        }
    }
    CheckConversion(f, length, {edit, kFieldBufferSize});
}

void CheckOrdering(std::string_view text) {
    const std::string_view left = text.substr(0, text.size() / 2);
    const std::string_view right = text.substr(text.size() / 2);
    DecimalNumber a;
    DecimalNumber b;
    if (parseDecimalNumber(left, NumberKind::Real, a) ||
        parseDecimalNumber(right, NumberKind::Real, b))
        return;
    Require(compareDecimal(a, a) == 0 && compareDecimal(b, b) == 0);
    Require(compareDecimal(a, b) == (0 <=> compareDecimal(b, a)));
}

// An accepted date is already in its normal form.
void CheckDate(std::string_view text) {
    char edit[kFieldBufferSize];
    BlankBuffer(edit);
    std::copy(text.begin(), text.end(), edit);
    if (checkDate(edit)) return;
    char again[kFieldBufferSize];
    std::copy(std::begin(edit), std::end(edit), again);
    Require(!checkDate(again));
    Require(std::equal(std::begin(edit), std::end(edit), again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const FuzzFormat& f = kFormats[data[0] % std::size(kFormats)];
    const int length = 1 + data[1] % kFieldBufferSize;
    const std::string_view text(reinterpret_cast<const char*>(data + 2),
                                std::min<std::size_t>(size - 2, kFieldBufferSize));
    CheckTyped(f, length, text);
    CheckGiven(f, length, text);
    CheckOrdering(text);
    CheckDate(text);
    return 0;
}
