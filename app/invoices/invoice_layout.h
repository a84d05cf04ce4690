// The byte layout of the two invoice files, as tables: every field of a
// record in file order, text fields first, then the numeric fields, each
// written with its format and a CR LF line end, the record's number last.
// The invoice files are read and written through these tables alone.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace wrench::app {

enum class NumberFormat : std::uint8_t {
    Int5,      // "%5d"   16-bit
    Long5,     // "%5ld"  32-bit
    Long6,     // "%6ld"  32-bit
    Long4,     // "%4ld"  32-bit
    Int4,      // "%4d"   32-bit tax rate, written as four characters
    Int2,      // "%2d"   cents padded with a blank
    ZeroInt2,  // "%02d"  cents padded with a zero
};

struct TextFieldLayout {
    const char* name;
    int width;
};

struct NumberFieldLayout {
    const char* name;
    NumberFormat format;
};

struct InvoiceLayout {
    const char* fileName;
    std::int32_t base;
    int recordLength;
    std::span<const TextFieldLayout> text;
    std::span<const NumberFieldLayout> numbers;  // the record number is the last
};

extern const InvoiceLayout kServiceInvoiceLayout;     // inv.dat
extern const InvoiceLayout kStandaloneInvoiceLayout;  // 40000.dat

// Characters a value takes in the file, its line end included.
int FieldWidth(NumberFormat format);
// Digits a value may have: what the format writes at its narrowest.
int DigitLimit(NumberFormat format);
// The value as the format writes it, with its line end, into out (at least
// FieldWidth characters); the count written. A value wider than its field
// is refused (0): it would shift every field after it.
int FormatNumber(NumberFormat format, std::int32_t value, char* out);

// Builds one record of the layout into out (recordLength bytes) from the
// text values (one per text field, padded with blanks to its width) and the
// numbers (one per number field, the record number last). False, with out
// untouched, when a number does not fit its field.
bool FormatInvoiceRecord(const InvoiceLayout& layout, std::span<const std::string_view> text,
                         std::span<const std::int32_t> numbers, char* out);

}  // namespace wrench::app
