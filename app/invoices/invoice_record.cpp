// SPDX-License-Identifier: Apache-2.0
#include "app/invoices/invoice_record.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace wrench::app {

namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr auto kBlanks = [] {
    std::array<char, kLongestTextField + 1> blanks{};
    blanks.fill(' ');
    return blanks;
}();

std::int32_t Narrowed(Memory memory, std::int64_t value) {
    return memory == Memory::Bits16 ? static_cast<std::int16_t>(value)
                                    : static_cast<std::int32_t>(value);
}

// One text read of width characters from p (avail bytes, at least one):
// the value as a run of the bytes; returns the bytes taken. A line end ends
// the read and stays in the value; CR LF is one line end.
std::size_t TakeText(const char* p, std::size_t avail, int width, InvoiceFields::Text& text) {
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t look = avail < w + 1 ? avail : w + 1;
    const void* found = std::memchr(p, '\n', look);
    if (found == nullptr) {
        const std::size_t n = avail < w ? avail : w;
        text = {p, static_cast<int>(n), false};
        return n;
    }
    const std::size_t j = static_cast<std::size_t>(static_cast<const char*>(found) - p);
    const bool crBefore = j > 0 && p[j - 1] == '\r';
    if (j == w && !crBefore) {  // the line end lies just past the field
        text = {p, width, false};
        return w;
    }
    text = {p, static_cast<int>(crBefore ? j - 1 : j), true};
    return j + 1;
}

// One number read of at most limit characters: false (nothing stored) when
// no digit comes; at moves past what the read took either way.
bool TakeNumber(const char* bytes, std::size_t size, std::size_t& at, int limit,
                std::int64_t& value) {
    while (at < size && IsSpace(bytes[at])) ++at;
    if (at >= size) return false;
    int taken = 0;
    bool negative = false;
    if (bytes[at] == '-' || bytes[at] == '+') {
        negative = bytes[at] == '-';
        ++at;
        ++taken;
    }
    std::int64_t result = 0;
    int digits = 0;
    while (taken < limit && at < size && IsDigit(bytes[at])) {
        result = result * 10 + (bytes[at] - '0');
        ++at;
        ++taken;
        ++digits;
    }
    if (digits == 0) return false;
    value = negative ? -result : result;
    return true;
}

// A number field exactly as written: blanks, an optional minus, at least
// one digit, filling its width, then CR LF. What the stream reads from it,
// when it stands right after the text fields or another such field, is its
// value. False for anything else.
bool TakeWrittenNumber(const char* p, int width, std::int64_t& value) {
    if (p[width] != '\r' || p[width + 1] != '\n') return false;
    int i = width - 1;
    if (!IsDigit(p[i])) return false;
    std::int64_t result = 0;
    std::int64_t scale = 1;
    for (; i >= 0 && IsDigit(p[i]); --i, scale *= 10) result += (p[i] - '0') * scale;
    if (i >= 0 && p[i] == '-') {
        result = -result;
        --i;
    }
    for (; i >= 0; --i)
        if (p[i] != ' ') return false;
    value = result;
    return true;
}

// Where each number of a layout stands when every field is as written, and
// the bytes of a 0 there: most numbers of an invoice are 0, and a 0 is told
// by one comparison.
struct NumberPlace {
    int offset;
    int digits;
    std::uint64_t zero;  // the field's bytes for 0, CR LF included, read as one word
    std::uint64_t mask;  // the field's bytes of that word
};
struct NumberPlaces {
    InvoiceFields::TextPlaces text;
    int textLength;
    int count;
    NumberPlace places[kMostInvoiceNumberFields];
};

constexpr NumberPlaces PlacesOf(const InvoiceLayout& layout) {
    NumberPlaces result{};
    for (std::size_t i = 0; i < layout.text.size(); ++i) {
        result.text.offset[i] = result.textLength;
        result.text.width[i] = layout.text[i].width;
        result.textLength += layout.text[i].width;
    }
    int at = result.textLength;
    result.count = static_cast<int>(layout.numbers.size()) - 1;
    for (int i = 0; i < result.count; ++i) {
        const NumberFormat format = layout.numbers[static_cast<std::size_t>(i)].format;
        const int width = FieldWidth(format);
        // The bytes as they stand in memory, whatever the machine's byte order.
        std::array<unsigned char, 8> zero{}, mask{};
        for (int b = 0; b < width; ++b) {
            const char c = b == width - 2                                         ? '\r'
                           : b == width - 1                                       ? '\n'
                           : (b == width - 3 || format == NumberFormat::ZeroInt2) ? '0'
                                                                                  : ' ';
            zero[static_cast<std::size_t>(b)] = static_cast<unsigned char>(c);
            mask[static_cast<std::size_t>(b)] = 0xFF;
        }
        result.places[i] = {at, DigitLimit(format), std::bit_cast<std::uint64_t>(zero),
                            std::bit_cast<std::uint64_t>(mask)};
        at += width;
    }
    return result;
}

constexpr NumberPlaces kServicePlaces = PlacesOf(kServiceInvoiceLayout);
constexpr NumberPlaces kStandalonePlaces = PlacesOf(kStandaloneInvoiceLayout);
// Every word read stays inside the record: the record number follows the last value.
static_assert(kServicePlaces.places[service::PaidC].offset + 8 <=
              kServiceInvoiceLayout.recordLength);
static_assert(kStandalonePlaces.places[standalone::PaidC].offset + 8 <=
              kStandaloneInvoiceLayout.recordLength);
static_assert(kServicePlaces.places[service::WorkOrd].offset == 1170);
static_assert(kStandalonePlaces.places[standalone::Cents(1)].offset == 1202);

// In InvoiceKind order.
constexpr const NumberPlaces* kPlaces[] = {&kStandalonePlaces, &kServicePlaces};

const NumberPlaces& PlacesFor(const InvoiceLayout& layout) {
    return *kPlaces[static_cast<int>(layout.which)];
}

std::uint64_t WordAt(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The shorter way: a whole record, every text field full and free of line
// ends, every number as written, so each field stands at its place in the
// layout.
bool ReadWrittenFields(const InvoiceLayout& layout, const char* bytes, std::size_t size,
                       InvoiceFields& fields) {
    if (size != static_cast<std::size_t>(layout.recordLength)) return false;
    const NumberPlaces& places = PlacesFor(layout);
    // The last text field would take a line end that follows it.
    if (std::memchr(bytes, '\n', static_cast<std::size_t>(places.textLength) + 1) != nullptr)
        return false;
    for (int i = 0; i < places.count; ++i) {
        const NumberPlace& place = places.places[i];
        if ((WordAt(bytes + place.offset) & place.mask) == place.zero) {
            fields.values[i] = 0;
            continue;
        }
        std::int64_t value = 0;
        if (!TakeWrittenNumber(bytes + place.offset, place.digits, value)) return false;
        fields.values[i] = Narrowed(layout.numbers[static_cast<std::size_t>(i)].memory, value);
    }
    fields.placed = bytes;
    fields.places = &places.text;
    return true;
}

}  // namespace

void InvoiceRecord::clear() {
    for (int i = 0; i < textCount(); ++i) text_[i].clear(layout_->text[i].width);
    for (int i = 0; i < valueCount(); ++i) values_[i] = 0;
}

void InvoiceRecord::setText(int field, std::string_view value) {
    text_[field].assign(value, layout_->text[field].width);
}

void InvoiceRecord::setPadded(int field, std::string_view value) {
    const int width = layout_->text[field].width;
    text_[field].clear(width);
    const std::size_t used = value.size() < static_cast<std::size_t>(width)
                                 ? value.size()
                                 : static_cast<std::size_t>(width);
    if (used > 0) std::memcpy(text_[field].text, value.data(), used);
}

void InvoiceRecord::setValue(int field, std::int64_t value) {
    if (layout_->numbers[field].memory == Memory::Bits16) {
        values_[field] = static_cast<std::int16_t>(value);
    } else {
        values_[field] = static_cast<std::int32_t>(value);
    }
}

void ReadInvoiceFieldsAsAStream(const InvoiceLayout& layout, const char* bytes, std::size_t size,
                                InvoiceFields& fields) {
    fields.placed = nullptr;
    std::size_t at = 0;
    for (std::size_t i = 0; i < layout.text.size(); ++i) {
        const int width = layout.text[i].width;
        if (at >= size) {
            fields.read[i] = {kBlanks.data(), width, false};
            continue;
        }
        at += TakeText(bytes + at, size - at, width, fields.read[i]);
    }
    const std::size_t values = layout.numbers.size() - 1;
    for (std::size_t i = 0; i < values; ++i) {
        std::int64_t value = 0;
        const bool read = TakeNumber(bytes, size, at, DigitLimit(layout.numbers[i].format), value);
        fields.values[i] = read ? Narrowed(layout.numbers[i].memory, value) : 0;
    }
}

bool ReadInvoiceTextFields(const InvoiceLayout& layout, const char* bytes, std::size_t size,
                           InvoiceFields& fields) {
    const NumberPlaces& places = PlacesFor(layout);
    // Laid out as written as far as the text goes: whatever the numbers
    // hold, the stream would read the same text (it reads the text first).
    if (size == static_cast<std::size_t>(layout.recordLength) &&
        std::memchr(bytes, '\n', static_cast<std::size_t>(places.textLength) + 1) == nullptr) {
        fields.placed = bytes;
        fields.places = &places.text;
        return true;
    }
    ReadInvoiceFields(layout, bytes, size, fields);
    return false;
}

void ReadInvoiceFields(const InvoiceLayout& layout, const char* bytes, std::size_t size,
                       InvoiceFields& fields) {
    if (!ReadWrittenFields(layout, bytes, size, fields))
        ReadInvoiceFieldsAsAStream(layout, bytes, size, fields);
}

void ParseInvoiceRecord(const char* bytes, std::size_t size, InvoiceRecord& record) {
    InvoiceFields fields;
    ReadInvoiceFields(record.layout(), bytes, size, fields);
    for (int i = 0; i < record.textCount(); ++i) {
        const InvoiceFields::Text text = fields.text(i);
        if (!text.lineEnd) {
            record.setText(i, {text.at, static_cast<std::size_t>(text.length)});
            continue;
        }
        char value[kLongestTextField + 1];
        std::memcpy(value, text.at, static_cast<std::size_t>(text.length));
        value[text.length] = '\n';
        record.setText(i, {value, static_cast<std::size_t>(text.length) + 1});
    }
    for (int i = 0; i < record.valueCount(); ++i) record.setValue(i, fields.values[i]);
}

bool FormatRecordBytes(const InvoiceRecord& record, char* out, int* refused) {
    std::string_view text[kMostInvoiceTextFields];
    std::int32_t numbers[kMostInvoiceNumberFields];
    for (int i = 0; i < record.textCount(); ++i) text[i] = record.text(i).view();
    for (int i = 0; i < record.valueCount(); ++i) numbers[i] = record.value(i);
    numbers[record.valueCount()] = record.number;
    return FormatInvoiceRecord(
        record.layout(), {text, static_cast<std::size_t>(record.textCount())},
        {numbers, static_cast<std::size_t>(record.valueCount() + 1)}, out, refused);
}

void FindInvoiceRecordFlaws(const InvoiceLayout& layout, const char* bytes, std::int32_t number,
                            RecordFlawStep step, void* context) {
    const NumberPlaces& places = PlacesFor(layout);
    const std::size_t textLength = static_cast<std::size_t>(places.textLength);
    if (std::memchr(bytes, '\n', textLength) != nullptr ||
        std::memchr(bytes, '\r', textLength) != nullptr) {
        for (std::size_t i = 0; i < layout.text.size(); ++i) {
            const int start = places.text.offset[i];
            for (int at = start; at < start + places.text.width[i]; ++at) {
                if (bytes[at] != '\n' && bytes[at] != '\r') continue;
                step(context, {RecordFlaw::LineEnd, layout.text[i].name, at, 0});
                break;
            }
        }
    }
    int offset = places.textLength;
    for (std::size_t i = 0; i < layout.numbers.size(); ++i) {
        const NumberFieldLayout& field = layout.numbers[i];
        const int digits = DigitLimit(field.format);
        std::int64_t value = 0;
        const char* p = bytes + offset;
        if (!TakeWrittenNumber(p, digits, value)) {
            const bool placed = p[digits] == '\r' && p[digits + 1] == '\n';
            step(context, {placed ? RecordFlaw::NotANumber : RecordFlaw::NotItsWidth, field.name,
                           offset, 0});
        } else if (i + 1 == layout.numbers.size() && value != number) {
            step(context, {RecordFlaw::NotItsNumber, field.name, offset, value});
        } else if (Narrowed(field.memory, value) != value) {
            step(context, {RecordFlaw::BeyondMemory, field.name, offset, value});
        }
        offset += FieldWidth(field.format);
    }
}

}  // namespace wrench::app
