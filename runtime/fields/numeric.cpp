// SPDX-License-Identifier: Apache-2.0
#include "runtime/fields/numeric.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "runtime/screen/form_format.h"

namespace wrench::runtime {

namespace {

constexpr char kBlank = ' ';
constexpr int kSmallestInteger = -32767;
constexpr int kLargestInteger = 32767;
// Normalised reals are laid out in a row of digits: 16 zeros in front, so that
// a negative exponent has zeros to move into, then the integer digits, the
// fraction digits and zeros.
constexpr int kRowLength = 50;
constexpr int kRowLeadingZeros = 16;
constexpr int kLastPointPosition = 31;
// An exponent outside 16 bits counts as this, with its sign.
constexpr int kExponentOverflow = 30000;

// Reads a text from the left; past its end every test is false.
class TextReader {
  public:
    explicit TextReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    bool at(char c) const { return !atEnd() && text_[at_] == c; }
    bool atDigit() const { return !atEnd() && text_[at_] >= '0' && text_[at_] <= '9'; }
    bool atOneOf(std::string_view set) const {
        if (atEnd()) return false;
        for (char c : set) {
            if (text_[at_] == c) return true;
        }
        return false;
    }
    // The run of digits from here on.
    std::string_view digits() const {
        std::size_t end = at_;
        while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9') ++end;
        return text_.substr(at_, end - at_);
    }
    void skip(std::size_t count) { at_ += count; }
    char peek() const { return text_[at_]; }
    void step() { ++at_; }
    void skipBlanks() {
        while (at(kBlank)) ++at_;
    }
    // A field's text is mostly the blanks behind its number: they are
    // compared a block at a time.
    bool onlyBlanksLeft() {
        static constexpr auto kBlanks = [] {
            std::array<char, kFieldBufferSize> blanks{};
            blanks.fill(kBlank);
            return blanks;
        }();
        while (!atEnd()) {
            const std::size_t block = std::min(text_.size() - at_, kBlanks.size());
            if (std::memcmp(text_.data() + at_, kBlanks.data(), block) != 0) return false;
            at_ += block;
        }
        return true;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Appends to a NumberText up to a capacity; what does not fit is noted.
class TextWriter {
  public:
    TextWriter(NumberText& out, int capacity) : out_(out), capacity_(capacity) { out_.length = 0; }

    void put(char c) {
        if (out_.length < capacity_) {
            out_.text[out_.length++] = c;
        } else {
            overflow_ = true;
        }
    }
    bool overflow() const { return overflow_; }

  private:
    NumberText& out_;
    int capacity_;
    bool overflow_ = false;
};

int ClampLength(int length) {
    return std::clamp(length, 0, kFieldBufferSize);
}

// The sign, the integer digits and, when a decimal point of the set follows,
// the fraction digits. Returns whether any digit was read at all.
bool ReadMantissa(TextReader& reader, std::string_view decimalPoints, DecimalNumber& out) {
    out = DecimalNumber{};
    reader.skipBlanks();
    bool negative = false;
    if (reader.at('+') || reader.at('-')) {
        negative = reader.at('-');
        reader.step();
        reader.skipBlanks();
    }
    const std::string_view integer = reader.digits();
    reader.skip(integer.size());
    bool anyDigit = !integer.empty();
    // Leading zeros are read but not kept.
    const std::size_t zeros = std::min(integer.find_first_not_of('0'), integer.size());
    const int count = static_cast<int>(integer.size() - zeros);
    if (count > 0) {
        out.integerCount = count;
        out.integerStored = static_cast<std::uint8_t>(std::min(count, kStoredIntegerDigits));
        std::copy_n(integer.data() + zeros, out.integerStored, out.integerDigits);
    }
    if (reader.atOneOf(decimalPoints)) {
        reader.step();
        const std::string_view fraction = reader.digits();
        reader.skip(fraction.size());
        anyDigit = anyDigit || !fraction.empty();
        out.fractionStored = static_cast<std::uint8_t>(
            std::min<std::size_t>(fraction.size(), kStoredFractionDigits));
        std::copy_n(fraction.data(), out.fractionStored, out.fractionDigits);
    }
    out.negative = negative;
    return anyDigit;
}

bool StoredDigitsAreZero(const DecimalNumber& n) {
    auto zero = [](char c) { return c == '0'; };
    return std::all_of(n.integerDigits, n.integerDigits + n.integerStored, zero) &&
           std::all_of(n.fractionDigits, n.fractionDigits + n.fractionStored, zero);
}

void SettleZeroSign(DecimalNumber& n) {
    if (StoredDigitsAreZero(n)) n.negative = false;
}

char FractionDigit(const DecimalNumber& n, int position) {
    return position < n.fractionStored ? n.fractionDigits[position] : '0';
}

std::strong_ordering CompareMagnitude(const DecimalNumber& a, const DecimalNumber& b) {
    if (auto order = a.integerCount <=> b.integerCount; order != 0) return order;
    for (int i = 0; i < a.integerStored && i < b.integerStored; ++i) {
        if (auto order = a.integerDigits[i] <=> b.integerDigits[i]; order != 0) return order;
    }
    const int fractionLength = std::max(a.fractionStored, b.fractionStored);
    for (int i = 0; i < fractionLength; ++i) {
        if (auto order = FractionDigit(a, i) <=> FractionDigit(b, i); order != 0) return order;
    }
    return std::strong_ordering::equal;
}

// The value of an integer field, when it lies within -32767 to 32767.
std::optional<int> IntegerFieldValue(const DecimalNumber& n) {
    constexpr int kMostDigits = 5;
    if (n.integerCount > kMostDigits) return std::nullopt;
    int magnitude = 0;
    for (int i = 0; i < n.integerStored; ++i)
        magnitude = magnitude * 10 + (n.integerDigits[i] - '0');
    const int value = n.negative ? -magnitude : magnitude;
    if (value < kSmallestInteger || value > kLargestInteger) return std::nullopt;
    return value;
}

// An optionally signed decimal exponent, blanks allowed after its sign; at
// least one digit.
std::optional<int> ReadExponent(TextReader& reader) {
    bool negative = false;
    if (reader.at('+') || reader.at('-')) {
        negative = reader.at('-');
        reader.step();
        reader.skipBlanks();
    }
    if (!reader.atDigit()) return std::nullopt;
    constexpr int kBeyond16Bits = 100000;
    int magnitude = 0;
    for (; reader.atDigit(); reader.step())
        magnitude = std::min(magnitude * 10 + (reader.peek() - '0'), kBeyond16Bits);
    const int value = negative ? -magnitude : magnitude;
    using Limits = std::numeric_limits<std::int16_t>;
    if (value < Limits::min() || value > Limits::max())
        return negative ? -kExponentOverflow : kExponentOverflow;
    return value;
}

// A real text with its exponent applied: its digits laid out in a row and
// the place of the decimal point in it.
struct ShiftedDigits {
    bool negative = false;
    char row[kRowLength];
    int first = 0;  // the first integer digit, leading zeros skipped
    int point = 0;  // the point stands after this many row positions
};

std::optional<Message> ShiftRealText(std::string_view text, ShiftedDigits& out) {
    TextReader reader(text);
    DecimalNumber number;
    const bool anyDigit = ReadMantissa(reader, ".,", number);
    int exponent = 0;
    if (!reader.atEnd() && !reader.at(kBlank)) {
        reader.step();  // the exponent mark: any character
        std::optional<int> read = ReadExponent(reader);
        // An exponent needs a number in front of it and digits of its own.
        if (!anyDigit || !read) return Message::ValueSyntaxError;
        exponent = *read;
    }
    if (!reader.onlyBlanksLeft()) return Message::ValueSyntaxError;
    SettleZeroSign(number);
    if (number.integerCount > kStoredIntegerDigits) return Message::ValueOutOfRange;

    out.negative = number.negative;
    std::fill(std::begin(out.row), std::end(out.row), '0');
    char* next = std::copy(number.integerDigits, number.integerDigits + number.integerStored,
                           out.row + kRowLeadingZeros);
    std::copy(number.fractionDigits, number.fractionDigits + number.fractionStored, next);
    out.point = std::max(1, kRowLeadingZeros + number.integerCount + exponent);
    if (out.point > kLastPointPosition) return Message::ValueOutOfRange;
    // Everything in front of the digits is a zero.
    out.first = std::min(kRowLeadingZeros, out.point - 1);
    while (out.first < out.point - 1 && out.row[out.first] == '0') ++out.first;
    return std::nullopt;
}

// The number that normaliseRealText would write for a text of any length and
// parseDecimalNumber would then read back.
DecimalNumber ShiftedNumber(const ShiftedDigits& shifted) {
    DecimalNumber number;
    number.negative = shifted.negative;
    number.integerCount = shifted.point - shifted.first;
    number.integerStored = static_cast<std::uint8_t>(number.integerCount);
    std::copy(shifted.row + shifted.first, shifted.row + shifted.point, number.integerDigits);
    number.fractionStored = kStoredFractionDigits;
    std::copy_n(shifted.row + shifted.point, kStoredFractionDigits, number.fractionDigits);
    SettleZeroSign(number);
    return number;
}

// A real limit as a number; nothing when it was not given or does not read
// as one. The limit is read the way "display" reads a real value, but never
// cut to the field or held to the format's integer digits, so that the
// comparison is exact.
std::optional<DecimalNumber> ReadLimitText(const LimitText& limit) {
    ShiftedDigits shifted;
    if (!limit.given || ShiftRealText(limit.view(), shifted)) return std::nullopt;
    return ShiftedNumber(shifted);
}

std::optional<DecimalNumber> ReadLimit(const LimitText& limit) {
    if (!limit.read) return ReadLimitText(limit);
    if (!limit.isNumber) return std::nullopt;
    return limit.number;
}

bool Below(const DecimalNumber& value, const LimitText& minimum) {
    std::optional<DecimalNumber> limit = ReadLimit(minimum);
    return limit && compareDecimal(value, *limit) < 0;
}

bool Above(const DecimalNumber& value, const LimitText& maximum) {
    std::optional<DecimalNumber> limit = ReadLimit(maximum);
    return limit && compareDecimal(value, *limit) > 0;
}

std::optional<Message> CheckIntegerRange(const DecimalNumber& n, const NumberFormat& format,
                                         std::int16_t& integerValue) {
    std::optional<int> value = IntegerFieldValue(n);
    if (!value) return Message::IllegalIntegerValue;
    if ((format.minimumApplies && *value < format.integerMinimum) ||
        (format.maximumApplies && *value > format.integerMaximum))
        return Message::ValueOutOfRange;
    integerValue = static_cast<std::int16_t>(*value);
    return std::nullopt;
}

std::optional<Message> CheckRealRange(const DecimalNumber& n, const NumberFormat& format) {
    // More integer digits than a number holds would lose digits: refused
    // rather than cut.
    if (n.integerCount > kStoredIntegerDigits) return Message::ValueOutOfRange;
    if ((format.minimumApplies && Below(n, format.realMinimum)) ||
        (format.maximumApplies && Above(n, format.realMaximum)))
        return Message::ValueOutOfRange;
    return std::nullopt;
}

std::optional<Message> CheckRange(const DecimalNumber& n, NumberKind kind,
                                  const NumberFormat& format, std::int16_t& integerValue) {
    if (n.integerCount > format.integerDigits) return Message::ValueOutOfRange;
    return kind == NumberKind::Integer ? CheckIntegerRange(n, format, integerValue)
                                       : CheckRealRange(n, format);
}

// The digits a field shows: the integer digits and the fraction cut to the
// decimals.
struct ShownDigits {
    char integer[kStoredIntegerDigits] = {};
    int integerCount = 0;
    char fraction[kStoredFractionDigits] = {};
    int fractionCount = 0;
};

ShownDigits CutDigits(const DecimalNumber& n, NumberKind kind, int decimals) {
    ShownDigits shown;
    std::copy(n.integerDigits, n.integerDigits + n.integerStored, shown.integer);
    shown.integerCount = n.integerStored;
    if (kind == NumberKind::Real) {
        shown.fractionCount = std::min<int>(n.fractionStored, decimals);
        std::copy(n.fractionDigits, n.fractionDigits + shown.fractionCount, shown.fraction);
    }
    return shown;
}

bool IncrementDigit(char& digit) {
    if (digit == '9') {
        digit = '0';
        return true;
    }
    ++digit;
    return false;
}

// Adds one to the last shown digit; true when the carry ran out of the
// leftmost integer digit.
bool AddOneToLastDigit(ShownDigits& shown) {
    for (int i = shown.fractionCount - 1; i >= 0; --i) {
        if (!IncrementDigit(shown.fraction[i])) return false;
    }
    for (int i = shown.integerCount - 1; i >= 0; --i) {
        if (!IncrementDigit(shown.integer[i])) return false;
    }
    return true;
}

// Rounds half up in magnitude. A carry that would need one integer digit more
// than the format allows, or than a number holds, leaves the number cut instead.
ShownDigits RoundedDigits(const DecimalNumber& n, NumberKind kind, const NumberFormat& format) {
    ShownDigits shown = CutDigits(n, kind, format.decimals);
    const bool digitsDropped = kind == NumberKind::Real && n.fractionStored > format.decimals;
    if (!digitsDropped || n.fractionDigits[format.decimals] < '5') return shown;

    ShownDigits rounded = shown;
    if (!AddOneToLastDigit(rounded)) return rounded;
    // Beyond sixteen digits the shown number could not be read back.
    const int mostIntegerDigits = std::min<int>(format.integerDigits, kStoredIntegerDigits);
    if (n.integerCount >= mostIntegerDigits) return shown;
    std::copy_backward(rounded.integer, rounded.integer + rounded.integerCount,
                       rounded.integer + rounded.integerCount + 1);
    rounded.integer[0] = '1';
    ++rounded.integerCount;
    return rounded;
}

bool SignInFront(std::uint8_t signStyle) {
    return signStyle <= 2;
}

std::optional<Message> BuildDisplayText(const DecimalNumber& n, NumberKind kind,
                                        const NumberFormat& format, int fieldLength,
                                        NumberText& out) {
    const ShownDigits shown = RoundedDigits(n, kind, format);
    TextWriter writer(out, fieldLength);
    if (SignInFront(format.signStyle)) {
        if (n.negative) {
            writer.put('-');
        } else if (format.signStyle == 1) {
            writer.put('+');
        }
    }
    for (int i = 0; i < shown.integerCount; ++i) {
        const bool groupStarts = i > 0 && (shown.integerCount - i) % 3 == 0;
        if (groupStarts && format.thousandsSeparator != 0) writer.put(format.thousandsSeparator);
        writer.put(shown.integer[i]);
    }
    if (kind == NumberKind::Real && format.decimals > 0) {
        writer.put('.');
        for (int i = 0; i < format.decimals && !writer.overflow(); ++i)
            writer.put(i < shown.fractionCount ? shown.fraction[i] : '0');
    }
    if (!SignInFront(format.signStyle)) writer.put(n.negative ? '-' : '+');
    if (writer.overflow()) return Message::ValueOutOfRange;
    return std::nullopt;
}

// The value text is not rounded: it keeps every stored fraction digit.
std::optional<Message> BuildValueText(const DecimalNumber& n, NumberKind kind,
                                      const NumberFormat& format, int fieldLength,
                                      NumberText& out) {
    TextWriter writer(out, fieldLength);
    if (n.negative) writer.put('-');
    for (int i = 0; i < n.integerStored; ++i) writer.put(n.integerDigits[i]);
    if (kind == NumberKind::Real && format.decimals > 0) {
        writer.put('.');
        const int count = std::max<int>(n.fractionStored, format.decimals);
        for (int i = 0; i < count && !writer.overflow(); ++i) writer.put(FractionDigit(n, i));
    }
    // Only a text with more characters than the field can come here.
    if (writer.overflow()) return Message::ValueOutOfRange;
    return std::nullopt;
}

}  // namespace

// The stored layout is read where the form files are; this only renames.
NumberFormat decodeNumberFormat(EntryView entry) {
    const NumberFormatEntry stored = DecodeNumberFormatEntry(entry.data());
    NumberFormat format;
    format.signStyle = stored.signStyle;
    format.thousandsSeparator = static_cast<char>(stored.separator);
    format.integerDigits = stored.integerDigits;
    format.decimals = stored.decimals;
    format.maximumApplies = stored.maximumApplies;
    format.integerMaximum = stored.maximum;
    format.minimumApplies = stored.minimumApplies;
    format.integerMinimum = stored.minimum;
    return format;
}

LimitText decodeLimitText(EntryView entry) {
    const std::string_view text = DecodeTextEntry(entry.data(), kLimitTextEnd);
    LimitText limit;
    limit.given = true;
    limit.length = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), kLimitTextSize));
    std::copy_n(text.data(), limit.length, limit.text);
    return limit;
}

void readLimitNumber(LimitText& limit) {
    const std::optional<DecimalNumber> number = ReadLimitText(limit);
    limit.read = true;
    limit.isNumber = number.has_value();
    limit.number = number.value_or(DecimalNumber{});
}

std::optional<Message> parseDecimalNumber(std::string_view text, NumberKind kind,
                                          DecimalNumber& out) {
    TextReader reader(text);
    ReadMantissa(reader, kind == NumberKind::Real ? "." : "", out);
    if (!reader.onlyBlanksLeft()) {
        out = DecimalNumber{};
        return Message::ValueSyntaxError;
    }
    SettleZeroSign(out);
    return std::nullopt;
}

std::strong_ordering compareDecimal(const DecimalNumber& a, const DecimalNumber& b) {
    if (a.negative != b.negative)
        return a.negative ? std::strong_ordering::less : std::strong_ordering::greater;
    const std::strong_ordering magnitude = CompareMagnitude(a, b);
    return a.negative ? 0 <=> magnitude : magnitude;
}

ConvertedNumber convertNumber(std::string_view text, NumberKind kind, const NumberFormat& format,
                              int fieldLength) {
    fieldLength = ClampLength(fieldLength);
    ConvertedNumber result;
    DecimalNumber number;
    result.error = parseDecimalNumber(text, kind, number);
    if (!result.error) result.error = CheckRange(number, kind, format, result.integerValue);
    if (!result.error)
        result.error = BuildDisplayText(number, kind, format, fieldLength, result.display);
    if (!result.error)
        result.error = BuildValueText(number, kind, format, fieldLength, result.value);
    if (result.error) {
        result.value.length = 0;
        result.display.length = 0;
        result.integerValue = 0;
    }
    return result;
}

std::optional<Message> normaliseRealText(char (&edit)[kFieldBufferSize], int textLength,
                                         int writeLength, int maxIntegerDigits) {
    ShiftedDigits shifted;
    const std::string_view text(edit, static_cast<std::size_t>(ClampLength(textLength)));
    if (std::optional<Message> error = ShiftRealText(text, shifted)) return error;
    if (shifted.point - shifted.first > maxIntegerDigits) return Message::ValueOutOfRange;

    writeLength = ClampLength(writeLength);
    std::fill(std::begin(edit), std::end(edit), kBlank);
    int at = 0;
    if (shifted.negative) edit[at++] = '-';
    at = static_cast<int>(
        std::copy(shifted.row + shifted.first, shifted.row + shifted.point, edit + at) - edit);
    edit[at++] = '.';
    for (int position = shifted.point; at < writeLength; ++position)
        edit[at++] = position < kRowLength ? shifted.row[position] : kBlank;
    return std::nullopt;
}

void gatherNumberText(char (&edit)[kFieldBufferSize], int length, char thousandsSeparator) {
    length = ClampLength(length);
    int last = length - 1;
    while (last >= 0 && edit[last] == kBlank) --last;
    if (last < 0) return;

    // A sign behind the number moves in front of it, wherever the field's
    // justification put the number.
    int start = 0;
    if (edit[last] == '+' || edit[last] == '-') {
        const char sign = edit[last];
        std::copy_backward(edit, edit + last, edit + last + 1);
        edit[0] = sign;
        start = 1;
    }
    int to = start;
    for (int from = start; from < length; ++from) {
        const char c = edit[from];
        if (c == kBlank || (thousandsSeparator != 0 && c == thousandsSeparator)) continue;
        edit[to++] = c;
    }
    std::fill(edit + to, edit + length, kBlank);
}

}  // namespace wrench::runtime
