// SPDX-License-Identifier: Apache-2.0
// Decimal numbers of integer and real fields: reading, range checks,
// rounding, the shown and answered texts, real values with exponents, real
// limits and the text of a field read back from the screen.
#include "runtime/fields/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

namespace wrench::runtime {

// Lets gtest print the message of a failing row by its text.
static void PrintTo(Message message, std::ostream* out) {
    *out << '"' << MessageText(message) << '"';
}

namespace {

using Kind = NumberKind;

// Sets only the digit counts; sign style, separator and limits keep their defaults. The helpers
// below take a format by value and return the changed copy, so they can be nested without touching
// a shared constant such as kInteger5.
NumberFormat Format(int integerDigits, int decimals = 0) {
    NumberFormat format;
    format.integerDigits = static_cast<std::uint8_t>(integerDigits);
    format.decimals = static_cast<std::uint8_t>(decimals);
    return format;
}

// As the rows below show, style 1 puts a plus before a positive number, 3 puts either sign behind
// it, and 2 shows only a minus, in front. The style changes the shown text and not the answered
// one.
NumberFormat SignStyle(NumberFormat format, int style) {
    format.signStyle = static_cast<std::uint8_t>(style);
    return format;
}

// The separator appears only in the shown text. It is never accepted in typed text: "1,000" is a
// syntax error even in an integer field.
NumberFormat Separator(NumberFormat format, char separator) {
    format.thousandsSeparator = separator;
    return format;
}

// Sets both limits at once, and both must fit in 16 bits. The flags matter as much as the values,
// since a limit whose flag is off is not applied.
NumberFormat IntegerLimits(NumberFormat format, int minimum, int maximum) {
    format.minimumApplies = format.maximumApplies = true;
    format.integerMinimum = static_cast<std::int16_t>(minimum);
    format.integerMaximum = static_cast<std::int16_t>(maximum);
    return format;
}

// Stores the characters with their length and no terminating NUL, as the limit is read through its
// length. The text must fit into limit.text.
LimitText Limit(const char* text) {
    LimitText limit;
    limit.given = true;
    limit.length = static_cast<std::uint8_t>(std::strlen(text));
    std::memcpy(limit.text, text, limit.length);
    return limit;
}

// Passing nullptr for a side leaves its flag off and its text not given, so that side is
// unlimited.
NumberFormat RealLimits(NumberFormat format, const char* minimum, const char* maximum) {
    if (minimum != nullptr) {
        format.minimumApplies = true;
        format.realMinimum = Limit(minimum);
    }
    if (maximum != nullptr) {
        format.maximumApplies = true;
        format.realMaximum = Limit(maximum);
    }
    return format;
}

// The whole 80-character EditBuffer holding text from its first position.
std::string EditBuffer(std::string_view text) {
    // Overwrites as many blanks as the text has characters, so the size stays kFieldBufferSize as
    // long as the text is no longer than that.
    std::string buffer(kFieldBufferSize, ' ');
    buffer.replace(0, text.size(), text);
    return buffer;
}

// The value is what the program is answered and the display is what the field shows. They differ
// in rounding, separators and the place of the sign: "-5" may be shown as "5-".
struct Accepted {
    const char* value;
    const char* display;
};

// One row: a text typed or given, the field, and either the two texts built
// or the message that refuses the value.
struct ConvertCase {
    // The text may be longer than the field, because length limits what is shown and not what is
    // typed. Exactly one of accepted and refused is set in each row.
    const char* text;
    Kind kind;
    NumberFormat format;
    int length;
    std::optional<Accepted> accepted;
    std::optional<Message> refused;
};

// Without this, gtest would print a failing row as raw bytes. ExpectConversion uses the same text
// for its trace.
std::ostream& operator<<(std::ostream& out, const ConvertCase& c) {
    return out << '"' << c.text << "\" in a field of " << c.length;
}

void ExpectConversion(const ConvertCase& c) {
    SCOPED_TRACE(::testing::PrintToString(c));
    const ConvertedNumber result = convertNumber(EditBuffer(c.text), c.kind, c.format, c.length);
    if (c.accepted) {
        // Stops here if the conversion was refused, since both texts are then empty and comparing
        // them would only add noise.
        ASSERT_EQ(result.error, std::nullopt);
        EXPECT_EQ(result.value.view(), std::string_view(c.accepted->value));
        EXPECT_EQ(result.display.view(), std::string_view(c.accepted->display));
    } else {
        EXPECT_EQ(result.error, c.refused);
    }
}

// The three refusals are distinct. Syntax means that the text is not a number of this kind, and
// range that it breaks the digit count, a limit or the field width. Illegal is for integers
// outside -32767 to 32767.
constexpr Message kSyntax = Message::ValueSyntaxError;
constexpr Message kRange = Message::ValueOutOfRange;
constexpr Message kIllegal = Message::IllegalIntegerValue;

// An empty fixture that only ties the rows to their own suite name, so integer and real failures
// are reported apart.
class IntegerField : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(IntegerField, ConvertsOrRefusesTheText) {
    ExpectConversion(GetParam());
}

// Five digits are just enough for 32767, so 40000 and 65536 pass the digit count and are stopped
// by the 16-bit test instead.
const NumberFormat kInteger5 = Format(5);

// Leading zeros are not counted: "0999" fits three digits. Zero itself counts as one digit, so a
// format with none refuses "0". A sign without digits reads as 0, and blanks may stand around the
// sign but not between digits. Separators and sign need cells: "1,234" fills a field of 5, and
// "-1,234" would need 6 and is refused. -32768 is refused although 16 bits can hold it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerField,
    ::testing::Values(
        ConvertCase{"007", Kind::Integer, kInteger5, 6, Accepted{"7", "7"}, {}},
        ConvertCase{"-0", Kind::Integer, kInteger5, 6, Accepted{"0", "0"}, {}},
        ConvertCase{"+5", Kind::Integer, kInteger5, 6, Accepted{"5", "5"}, {}},
        ConvertCase{"  - 12  ", Kind::Integer, kInteger5, 6, Accepted{"-12", "-12"}, {}},
        ConvertCase{"-", Kind::Integer, kInteger5, 6, Accepted{"0", "0"}, {}},
        ConvertCase{"32767", Kind::Integer, kInteger5, 6, Accepted{"32767", "32767"}, {}},
        ConvertCase{"-32767", Kind::Integer, kInteger5, 6, Accepted{"-32767", "-32767"}, {}},
        ConvertCase{"-32768", Kind::Integer, kInteger5, 6, {}, kIllegal},
        ConvertCase{"32768", Kind::Integer, kInteger5, 6, {}, kIllegal},
        ConvertCase{"40000", Kind::Integer, kInteger5, 6, {}, kIllegal},
        ConvertCase{"65536", Kind::Integer, kInteger5, 6, {}, kIllegal},
        ConvertCase{"5.", Kind::Integer, kInteger5, 6, {}, kSyntax},
        ConvertCase{"1,000", Kind::Integer, kInteger5, 6, {}, kSyntax},
        ConvertCase{"12-", Kind::Integer, kInteger5, 6, {}, kSyntax},
        ConvertCase{"1 2", Kind::Integer, kInteger5, 6, {}, kSyntax},
        ConvertCase{"+-1", Kind::Integer, kInteger5, 6, {}, kSyntax},
        // Too many digits for the format comes before the 16-bit test.
        ConvertCase{"123456", Kind::Integer, kInteger5, 6, {}, kRange},
        ConvertCase{"123456", Kind::Integer, Format(6), 6, {}, kIllegal},
        ConvertCase{"1000", Kind::Integer, Format(3), 6, {}, kRange},
        ConvertCase{"0999", Kind::Integer, Format(3), 6, Accepted{"999", "999"}, {}},
        ConvertCase{"0", Kind::Integer, Format(0), 6, {}, kRange},
        ConvertCase{
            "100", Kind::Integer, IntegerLimits(kInteger5, -5, 100), 6, Accepted{"100", "100"}, {}},
        ConvertCase{"101", Kind::Integer, IntegerLimits(kInteger5, -5, 100), 6, {}, kRange},
        ConvertCase{
            "-5", Kind::Integer, IntegerLimits(kInteger5, -5, 100), 6, Accepted{"-5", "-5"}, {}},
        ConvertCase{"-6", Kind::Integer, IntegerLimits(kInteger5, -5, 100), 6, {}, kRange},
        ConvertCase{
            "1234", Kind::Integer, Separator(kInteger5, ','), 5, Accepted{"1234", "1,234"}, {}},
        ConvertCase{"-1234", Kind::Integer, Separator(kInteger5, ','), 5, {}, kRange},
        ConvertCase{"123", Kind::Integer, Separator(kInteger5, ','), 5, Accepted{"123", "123"}, {}},
        ConvertCase{"5", Kind::Integer, SignStyle(kInteger5, 1), 6, Accepted{"5", "+5"}, {}},
        ConvertCase{"-5", Kind::Integer, SignStyle(kInteger5, 2), 6, Accepted{"-5", "-5"}, {}},
        ConvertCase{"5", Kind::Integer, SignStyle(kInteger5, 2), 6, Accepted{"5", "5"}, {}},
        ConvertCase{"-5", Kind::Integer, SignStyle(kInteger5, 3), 6, Accepted{"-5", "5-"}, {}},
        ConvertCase{"0", Kind::Integer, SignStyle(kInteger5, 9), 6, Accepted{"0", "0+"}, {}}));

// The rows above compare texts only; this covers the binary value returned with them, at both ends
// of the range. "-0" has to give plain 0.
TEST(IntegerField, CarriesItsSixteenBitValue) {
    const std::pair<const char*, int> rows[] = {{"32767", 32767}, {"-32767", -32767}, {"-0", 0}};
    for (auto [text, value] : rows) {
        const ConvertedNumber result = convertNumber(EditBuffer(text), Kind::Integer, kInteger5, 6);
        ASSERT_TRUE(result.ok()) << text;
        EXPECT_EQ(result.integerValue, value) << text;
    }
}

// Separate from the integer rows because real fields accept a decimal point, keep more decimals
// than they show, and compare limits given as text.
class RealField : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(RealField, ConvertsOrRefusesTheText) {
    ExpectConversion(GetParam());
}

// Up to five digits before the point and two shown after it, in most of the rows below.
const NumberFormat kReal52 = Format(5, 2);

INSTANTIATE_TEST_SUITE_P(
    Cases, RealField,
    ::testing::Values(
        // Shown rounded, answered as typed.
        ConvertCase{"12.345", Kind::Real, kReal52, 10, Accepted{"12.345", "12.35"}, {}},
        ConvertCase{"12.35", Kind::Real, kReal52, 10, Accepted{"12.35", "12.35"}, {}},
        ConvertCase{"12", Kind::Real, kReal52, 10, Accepted{"12.00", "12.00"}, {}},
        ConvertCase{".5", Kind::Real, kReal52, 10, Accepted{"0.50", "0.50"}, {}},
        ConvertCase{"5.", Kind::Real, kReal52, 10, Accepted{"5.00", "5.00"}, {}},
        ConvertCase{"-1.235", Kind::Real, kReal52, 10, Accepted{"-1.235", "-1.24"}, {}},
        ConvertCase{"1.2349", Kind::Real, kReal52, 10, Accepted{"1.2349", "1.23"}, {}},
        ConvertCase{"-0.004", Kind::Real, kReal52, 10, Accepted{"-0.004", "-0.00"}, {}},
        ConvertCase{"-0.000", Kind::Real, kReal52, 10, Accepted{"0.000", "0.00"}, {}},
        // A carry out of the integer digits needs room for one more.
        ConvertCase{"99.996", Kind::Real, Format(2, 2), 10, Accepted{"99.996", "99.99"}, {}},
        ConvertCase{"99.996", Kind::Real, Format(3, 2), 10, Accepted{"99.996", "100.00"}, {}},
        ConvertCase{"0.996", Kind::Real, Format(1, 2), 10, Accepted{"0.996", "1.00"}, {}},
        ConvertCase{"9.996", Kind::Real, Format(1, 2), 10, Accepted{"9.996", "9.99"}, {}},
        ConvertCase{"12.5", Kind::Real, Format(5, 0), 10, Accepted{"12", "13"}, {}},
        ConvertCase{"12.4", Kind::Real, Format(5, 0), 10, Accepted{"12", "12"}, {}},
        ConvertCase{"0.1234567890123456789",
                    Kind::Real,
                    kReal52,
                    20,
                    Accepted{"0.123456789012345", "0.12"},
                    {}},
        ConvertCase{"12-", Kind::Real, kReal52, 10, {}, kSyntax},
        ConvertCase{"1-2", Kind::Real, kReal52, 10, {}, kSyntax},
        ConvertCase{"1.2.3", Kind::Real, kReal52, 10, {}, kSyntax},
        ConvertCase{"12,5", Kind::Real, kReal52, 10, {}, kSyntax},
        ConvertCase{"1.5E2", Kind::Real, kReal52, 10, {}, kSyntax},
        ConvertCase{"123456", Kind::Real, kReal52, 10, {}, kRange},
        ConvertCase{"-5", Kind::Real, SignStyle(Format(5, 1), 3), 10, Accepted{"-5.0", "5.0-"}, {}},
        ConvertCase{"+5", Kind::Real, SignStyle(Format(5, 1), 3), 10, Accepted{"5.0", "5.0+"}, {}},
        ConvertCase{"5", Kind::Real, SignStyle(Format(5, 1), 1), 10, Accepted{"5.0", "+5.0"}, {}},
        ConvertCase{"-5", Kind::Real, SignStyle(Format(5, 1), 1), 10, Accepted{"-5.0", "-5.0"}, {}},
        // Thousands separators count against the field.
        ConvertCase{"12345.6",
                    Kind::Real,
                    Separator(kReal52, ','),
                    9,
                    Accepted{"12345.60", "12,345.60"},
                    {}},
        ConvertCase{"12345.6", Kind::Real, Separator(kReal52, ','), 8, {}, kRange},
        ConvertCase{"1234567",
                    Kind::Real,
                    Separator(Format(7, 0), ','),
                    9,
                    Accepted{"1234567", "1,234,567"},
                    {}},
        ConvertCase{"123456",
                    Kind::Real,
                    Separator(Format(7, 0), '\''),
                    9,
                    Accepted{"123456", "123'456"},
                    {}},
        // Limits are inclusive and compared by value.
        ConvertCase{"-10.00",
                    Kind::Real,
                    RealLimits(kReal52, "-10", nullptr),
                    10,
                    Accepted{"-10.00", "-10.00"},
                    {}},
        ConvertCase{"-10.01", Kind::Real, RealLimits(kReal52, "-10", nullptr), 10, {}, kRange},
        ConvertCase{"-9.999",
                    Kind::Real,
                    RealLimits(kReal52, "-10", nullptr),
                    10,
                    Accepted{"-9.999", "-10.00"},
                    {}},
        ConvertCase{"99.5",
                    Kind::Real,
                    RealLimits(kReal52, nullptr, " 99.50"),
                    10,
                    Accepted{"99.50", "99.50"},
                    {}},
        ConvertCase{"99.501", Kind::Real, RealLimits(kReal52, nullptr, "99.5"), 10, {}, kRange},
        ConvertCase{"100",
                    Kind::Real,
                    RealLimits(kReal52, nullptr, "1E2"),
                    10,
                    Accepted{"100.00", "100.00"},
                    {}},
        ConvertCase{"100.01", Kind::Real, RealLimits(kReal52, nullptr, "1E2"), 10, {}, kRange},
        ConvertCase{"0", Kind::Real, RealLimits(kReal52, "0,5", nullptr), 10, {}, kRange},
        // A limit wider than the format still compares exactly.
        ConvertCase{"99999",
                    Kind::Real,
                    RealLimits(kReal52, nullptr, "123456.5"),
                    10,
                    Accepted{"99999.00", "99999.00"},
                    {}},
        // A limit that is not a number, or was not given, is not checked.
        ConvertCase{
            "5", Kind::Real, RealLimits(kReal52, "abc", "1-"), 10, Accepted{"5.00", "5.00"}, {}},
        ConvertCase{"5",
                    Kind::Real,
                    [] {
                        // Both flags are on but no limit text is given, so there is nothing to
                        // compare with and the value passes. Working on a copy leaves kReal52
                        // unlimited for the other rows.
                        NumberFormat f = kReal52;
                        f.maximumApplies = f.minimumApplies = true;
                        return f;
                    }(),
                    10,
                    Accepted{"5.00", "5.00"},
                    {}}));

TEST(RealField, KeepsSixteenIntegerDigitsAndRefusesMore) {
    // Forty digits is more than is ever kept, so the refusal below comes from the bound of sixteen
    // integer digits and not from the format.
    const NumberFormat wide = Format(40, 0);
    const ConvertedNumber sixteen =
        convertNumber(EditBuffer("1234567890123456"), Kind::Real, wide, 20);
    ASSERT_TRUE(sixteen.ok());
    EXPECT_EQ(sixteen.value.view(), "1234567890123456");
    EXPECT_EQ(sixteen.display.view(), "1234567890123456");

    // Refused, rather than answered with its last digit missing.
    EXPECT_EQ(convertNumber(EditBuffer("12345678901234567"), Kind::Real, wide, 20).error, kRange);
}

TEST(RealField, CarryIsNotShownBeyondSixteenIntegerDigits) {
    struct Row {
        const char* typed;
        const char* display;
    };
    // Seventeen digits would not read back, whatever the format allows.
    for (const Row& row : {Row{"9999999999999999.5", "9999999999999999"},
                           Row{"999999999999999.5", "1000000000000000"}}) {
        // Format and field both have room for seventeen digits here. Sixteen nines and a half
        // would round up to seventeen digits, so the carry is dropped and the nines are shown.
        // Fifteen nines round up to a 1 and fifteen zeros, which is sixteen digits and allowed.
        const ConvertedNumber result =
            convertNumber(EditBuffer(row.typed), Kind::Real, Format(17, 0), 20);
        ASSERT_TRUE(result.ok()) << row.typed;
        EXPECT_EQ(result.display.view(), std::string_view(row.display)) << row.typed;
    }
}

TEST(RealField, ManyDecimalsAreRefusedOnceTheyPassTheField) {
    // The display is a digit, the point and the decimals: 1 + 1 + 78 = 80 just fills the field,
    // and 79 decimals would need 81 cells. The last row uses 255, the largest count the format can
    // hold, to show that the sum does not wrap around.
    EXPECT_TRUE(convertNumber(EditBuffer("1"), Kind::Real, Format(1, 78), 80).ok());
    EXPECT_EQ(convertNumber(EditBuffer("1"), Kind::Real, Format(1, 79), 80).error, kRange);
    EXPECT_EQ(convertNumber(EditBuffer("1"), Kind::Real, Format(1, 255), 80).error, kRange);
}

TEST(RealField, RefusedConversionLeavesNoTexts) {
    // The text is refused only at its last character, after valid digits have been read; none of
    // them may be left in the result.
    const ConvertedNumber result = convertNumber(EditBuffer("12-"), Kind::Real, kReal52, 10);
    EXPECT_EQ(result.value.length, 0);
    EXPECT_EQ(result.display.length, 0);
}

// normaliseRealText: a value given to a real field.
struct NormaliseCase {
    const char* text;
    int fieldLength;
    int maxIntegerDigits;
    const char* written;  // nullptr when refused
    std::optional<Message> refused;
};

// Names the row in gtest's failure output by its text and field length.
std::ostream& operator<<(std::ostream& out, const NormaliseCase& c) {
    return out << '"' << c.text << "\" into " << c.fieldLength << " cells";
}

class GivenRealValue : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(GivenRealValue, IsRewrittenAsPlainDigits) {
    const NormaliseCase& c = GetParam();
    char edit[kFieldBufferSize];
    std::fill(std::begin(edit), std::end(edit), 'x');  // beyond the text: not read
    const int length = static_cast<int>(std::strlen(c.text));
    // Copies the characters without their NUL, so the x that follows directly shows up any read
    // past the given length.
    std::memcpy(edit, c.text, length);
    const std::optional<Message> error =
        normaliseRealText(edit, length, c.fieldLength, c.maxIntegerDigits);
    // A refused row is checked for its message only; what the buffer then holds is not part of the
    // test.
    if (c.written == nullptr) {
        EXPECT_EQ(error, c.refused);
        return;
    }
    ASSERT_EQ(error, std::nullopt);
    // Compares the whole buffer and not just the number, so the x filler must have been
    // overwritten with blanks up to the end.
    EXPECT_EQ(std::string_view(edit, kFieldBufferSize), EditBuffer(c.written));
}

// Decimals fill the field and are cut, not rounded: 1234.5678 in 8 cells becomes "1234.567". A
// comma is read as the point, which explains "1,000.50": it is 1.000 with the second point as
// exponent mark and 50 as exponent, far out of range. The digit bound applies to the mantissa
// before the exponent: seventeen digits are refused even with E-10, which would leave only seven
// before the point. An integer part is never cut, so 1E14 takes sixteen characters in a field of
// 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, GivenRealValue,
    ::testing::Values(
        NormaliseCase{"1234.5678", 8, 5, "1234.567", {}},
        NormaliseCase{"1.5E2", 8, 5, "150.0000", {}},
        NormaliseCase{"1.5e+ 2", 8, 5, "150.0000", {}},
        NormaliseCase{"150E-2", 8, 5, "1.500000", {}},
        NormaliseCase{"0.00123E3", 8, 5, "1.230000", {}},
        NormaliseCase{"5E-20", 8, 5, "0.000000", {}}, NormaliseCase{"-5E-20", 8, 5, "-0.00000", {}},
        NormaliseCase{"12,5", 8, 5, "12.50000", {}},
        NormaliseCase{"  -12.5  ", 8, 5, "-12.5000", {}}, NormaliseCase{"-0", 8, 5, "0.000000", {}},
        NormaliseCase{"-", 8, 5, "0.000000", {}}, NormaliseCase{"", 8, 5, "0.000000", {}},
        NormaliseCase{"0.5", 4, 5, "0.50", {}},
        // The point is written even when the integer part fills the field.
        NormaliseCase{"12345", 5, 5, "12345.", {}}, NormaliseCase{"-12345", 5, 5, "-12345.", {}},
        // Any character after the number is an exponent mark.
        NormaliseCase{"1-2", 8, 5, "100.0000", {}},
        NormaliseCase{"1E14", 8, 15, "100000000000000.", {}},
        NormaliseCase{"1E14", 8, 5, nullptr, kRange}, NormaliseCase{"1E15", 8, 40, nullptr, kRange},
        NormaliseCase{"1E40000", 8, 5, nullptr, kRange},
        NormaliseCase{"1E-40000", 8, 5, "0.000000", {}},
        NormaliseCase{"123456", 8, 5, nullptr, kRange},
        NormaliseCase{"12345678901234567E-10", 20, 15, nullptr, kRange},
        NormaliseCase{"1234567890123456E-10", 20, 15, "123456.7890123456000", {}},
        NormaliseCase{"12E", 8, 5, nullptr, kSyntax}, NormaliseCase{"12-", 8, 5, nullptr, kSyntax},
        NormaliseCase{"E5", 8, 5, nullptr, kSyntax}, NormaliseCase{"-E5", 8, 5, nullptr, kSyntax},
        NormaliseCase{"1E2 x", 8, 5, nullptr, kSyntax},
        NormaliseCase{"1,000.50", 8, 5, nullptr, kRange},
        NormaliseCase{"1 2", 8, 5, nullptr, kSyntax}));

// Follows a given value through both steps, as the exponent and comma forms accepted by the first
// are syntax errors to the second.
TEST(GivenRealValue, ReachesTheFieldThroughConversion) {
    struct Row {
        const char* given;
        const char* value;
        const char* display;
    };
    // In "1234.5678" the first step cuts to 1234.567 and the second shows that rounded, 1234.57.
    // "-5E-20" becomes "-0.00000", and conversion then drops the minus because all digits left are
    // zero, so the value has one decimal fewer than that of "5E-20".
    for (const Row& row : {Row{"1.5E2", "150.0000", "150.00"}, Row{"5E-20", "0.000000", "0.00"},
                           Row{"-5E-20", "0.00000", "0.00"}, Row{"12,5", "12.50000", "12.50"},
                           Row{"1234.5678", "1234.567", "1234.57"}}) {
        char edit[kFieldBufferSize];
        // The number may be shorter than the buffer, and conversion gets all of it, so the rest
        // has to be blank from the start.
        std::fill(std::begin(edit), std::end(edit), ' ');
        const int length = static_cast<int>(std::strlen(row.given));
        std::memcpy(edit, row.given, length);
        // Has to come before the conversion. The 8 is the field length passed again below, and the
        // 5 matches the integer digits of kReal52.
        ASSERT_EQ(normaliseRealText(edit, length, 8, 5), std::nullopt) << row.given;
        const ConvertedNumber result =
            convertNumber({edit, kFieldBufferSize}, Kind::Real, kReal52, 8);
        ASSERT_TRUE(result.ok()) << row.given;
        EXPECT_EQ(result.value.view(), std::string_view(row.value)) << row.given;
        EXPECT_EQ(result.display.view(), std::string_view(row.display)) << row.given;
    }
}

// compareDecimal orders by value.
DecimalNumber Real(const char* text) {
    DecimalNumber number;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // A text that does not parse is reported here by name, and the comparison then goes on.
    EXPECT_EQ(parseDecimalNumber(text, Kind::Real, number), std::nullopt) << text;
    return number;
}

TEST(CompareDecimal, OrdersNumbersByValue) {
    struct Row {
        const char* a;
        const char* b;
        std::strong_ordering order;
    };
    // Numbers are compared as aligned digits, not as texts: "100" is above "99.999" although it is
    // shorter. Missing decimals count as zeros, so 1.5 equals 1.50, and the order turns round when
    // both are negative. "0012" equals its partner because that one's last digit lies beyond the
    // fifteen decimals kept.
    const Row rows[] = {
        {"-10", "-10.00", std::strong_ordering::equal},
        {"-10.01", "-10", std::strong_ordering::less},
        {"-9.99", "-10", std::strong_ordering::greater},
        {"5", "-5", std::strong_ordering::greater},
        {"-0", "0", std::strong_ordering::equal},
        {"100", "99.999", std::strong_ordering::greater},
        {"-100", "-99.999", std::strong_ordering::less},
        {"1.5", "1.50001", std::strong_ordering::less},
        {"1.50", "1.5", std::strong_ordering::equal},
        {"0012", "12.000000000000000001", std::strong_ordering::equal},
        {"123", "132", std::strong_ordering::less},
        {".5", "0.49", std::strong_ordering::greater},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(compareDecimal(Real(row.a), Real(row.b)) == row.order) << row.a << " " << row.b;
        // Comparing 0 with an ordering reverses it: less becomes greater and equal stays equal.
        // Each row thus also checks that swapping the operands gives the opposite answer.
        EXPECT_TRUE(compareDecimal(Real(row.b), Real(row.a)) == (0 <=> row.order))
            << row.b << " " << row.a;
    }
}

TEST(ParseDecimalNumber, StoresSixteenIntegerAndFifteenFractionDigitsAndCountsOn) {
    // The same object is used for both parses, so the second must clear the sign, digits and
    // counts left by the first.
    DecimalNumber n;
    ASSERT_EQ(parseDecimalNumber("-000123456789012345678.12345678901234567", Kind::Real, n),
              std::nullopt);
    EXPECT_TRUE(n.negative);
    // The three leading zeros are skipped and the other eighteen digits counted, though only
    // sixteen are stored. The full count is what lets a caller refuse a number too long to keep.
    EXPECT_EQ(n.integerCount, 18);
    EXPECT_EQ(std::string_view(n.integerDigits, n.integerStored), "1234567890123456");
    EXPECT_EQ(std::string_view(n.fractionDigits, n.fractionStored), "123456789012345");

    ASSERT_EQ(parseDecimalNumber("   ", Kind::Integer, n), std::nullopt);
    // A blank text reads as a single zero digit and not as an empty number, so a caller has at
    // least one digit to show.
    EXPECT_EQ(n.integerCount, 1);
    EXPECT_EQ(std::string_view(n.integerDigits, n.integerStored), "0");
}

// gatherNumberText: the cells of a numeric field as read back.
TEST(NumberReadFromScreen, MovesATrailingSignInFrontAndDropsBlanksAndSeparators) {
    // The length of cells is also the field length, so gathered is written with its trailing
    // blanks to the same length.
    struct Row {
        const char* cells;
        char separator;
        const char* gathered;
    };
    // In the first row two blanks and the comma drop out and the minus moves to the front, which
    // leaves eight characters and three blanks in 11 cells. Blanks between digits are closed up as
    // well: " 1 2 " reads as 12, where conversion alone would refuse "1 2". A sign already in
    // front stays there.
    const Row rows[] = {
        {"  1,234.50-", ',', "-1234.50   "},
        {"5.0-      ", 0, "-5.0      "},  // left-justified: the sign is not in the last cell
        {"  5.0+  ", 0, "+5.0    "},
        {"   1,234", ',', "1234    "},
        {"1,234   ", 0, "1,234   "},  // a comma the format does not use stays
        {" 1 2 ", 0, "12   "},
        {"- 1 2", 0, "-12  "},
        {"     ", ',', "     "},
        {"1'234'567.00", '\'', "1234567.00  "},
    };
    for (const Row& row : rows) {
        const int length = static_cast<int>(std::strlen(row.cells));
        char edit[kFieldBufferSize];
        std::fill(std::begin(edit), std::end(edit), ' ');
        std::memcpy(edit, row.cells, length);
        gatherNumberText(edit, length, row.separator);
        // Only the cells of the field are compared; the buffer behind them is left unchecked.
        EXPECT_EQ(std::string_view(edit, length), std::string_view(row.gathered))
            << '"' << row.cells << '"';
    }
}

// What a field shows reads back as the same number, whatever its justification.
TEST(NumberReadFromScreen, ShownNumberConvertsBackToTheSameDisplay) {
    struct Row {
        const char* typed;
        NumberFormat format;
        Kind kind;
    };
    // The formats are those whose display differs from what was typed: a sign behind the number, a
    // plus in front, separators, rounding, and a carry that turns 99.996 into 100.00.
    const Row rows[] = {
        {"-1234.5", SignStyle(Separator(kReal52, ','), 3), Kind::Real},
        {"1234.5", SignStyle(Separator(kReal52, ','), 1), Kind::Real},
        {"-12345", SignStyle(Separator(kInteger5, ','), 3), Kind::Integer},
        {"12.345", kReal52, Kind::Real},
        {"99.996", Format(3, 2), Kind::Real},
    };
    // Wider than any of the displays, the longest being "1,234.50-" with nine characters, so there
    // is padding on one side in every row.
    constexpr int kLength = 12;
    for (const Row& row : rows) {
        const ConvertedNumber typed =
            convertNumber(EditBuffer(row.typed), row.kind, row.format, kLength);
        ASSERT_TRUE(typed.ok()) << row.typed;
        const std::string shown(typed.display.view());
        const std::string padding(kLength - shown.size(), ' ');
        // The same text set to the right and then to the left, since a trailing sign is in the
        // last cell of the field only in the first case.
        for (const std::string& cells : {padding + shown, shown + padding}) {
            char edit[kFieldBufferSize];
            std::fill(std::begin(edit), std::end(edit), ' ');
            std::memcpy(edit, cells.data(), kLength);
            // Gathering must come first: conversion refuses both a trailing sign and separators.
            // The separator has to be the one the field was shown with, as a different one would
            // stay in the text.
            gatherNumberText(edit, kLength, row.format.thousandsSeparator);
            const ConvertedNumber read =
                convertNumber({edit, kFieldBufferSize}, row.kind, row.format, kLength);
            ASSERT_TRUE(read.ok()) << '"' << cells << '"';
            // The displays are compared and not the values, because the digits lost in rounding
            // cannot come back: 12.345 is shown as 12.35 and reads back with the value 12.35.
            EXPECT_EQ(read.display.view(), shown) << '"' << cells << '"';
        }
    }
}

TEST(DecodeNumberFormat, ReadsTheFormatEntryAndTheLimitTexts) {
    // The limits are 16-bit two's complement numbers with the low byte first, so 0x00, 0x80 is
    // 8000h, which is -32768. That is outside what a typed integer may be, but it is still a valid
    // limit.
    const std::array<std::uint8_t, kVariableEntryLength> entry = {
        2, 3, ',', 5, 2, 0xFF, 0, 0xFF, 0x7F, 0xFF, 0, 0x00, 0x80, 0, 0, 0, 0, 0};
    const NumberFormat format = decodeNumberFormat(EntryView(entry.data()));
    EXPECT_EQ(format.signStyle, 3);
    EXPECT_EQ(format.thousandsSeparator, ',');
    EXPECT_EQ(format.integerDigits, 5);
    EXPECT_EQ(format.decimals, 2);
    EXPECT_TRUE(format.maximumApplies);
    EXPECT_EQ(format.integerMaximum, 32767);
    EXPECT_TRUE(format.minimumApplies);
    EXPECT_EQ(format.integerMinimum, -32768);
    // The entry carries only the integer limits. Limits of real fields are texts, read separately
    // by decodeLimitText, and so are not given at this point.
    EXPECT_FALSE(format.realMaximum.given);

    std::array<std::uint8_t, kVariableEntryLength> off = entry;
    // A flag that is not zero is not enough: 0xFE leaves the maximum off just as 0 does the
    // minimum, while 0xFF above turned both on.
    off[5] = 0xFE;
    off[9] = 0;
    off[11] = 0xF6;
    off[12] = 0xFF;
    const NumberFormat unlimited = decodeNumberFormat(EntryView(off.data()));
    EXPECT_FALSE(unlimited.maximumApplies);
    EXPECT_FALSE(unlimited.minimumApplies);
    // The minimum is decoded even though it does not apply, so callers must look at the flag
    // before using the number. 0xF6, 0xFF is FFF6h, or -10.
    EXPECT_EQ(unlimited.integerMinimum, -10);

    // The text starts after the first byte and ends before the 0x01, so the x behind it must not
    // show up.
    std::array<std::uint8_t, kVariableEntryLength> limit = {7, '-', '1', '0', 0x01, 'x'};
    EXPECT_EQ(decodeLimitText(EntryView(limit.data())).view(), "-10");
    EXPECT_TRUE(decodeLimitText(EntryView(limit.data())).given);
    // Now no byte ends the text, and reading has to stop by itself after kLimitTextSize
    // characters.
    std::fill(limit.begin() + 1, limit.end(), '9');
    EXPECT_EQ(decodeLimitText(EntryView(limit.data())).view(), std::string(kLimitTextSize, '9'));
}

}  // namespace
}  // namespace wrench::runtime
