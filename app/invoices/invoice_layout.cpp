// SPDX-License-Identifier: Apache-2.0
#include "app/invoices/invoice_layout.h"

#include <cstdio>
#include <cstring>

namespace wrench::app {

namespace {

// The record length is the sum of the fields: the tables and the lengths
// cannot drift apart.
constexpr int LayoutLength(const InvoiceLayout& layout) {
    int length = TextBytesOf(layout);
    for (const NumberFieldLayout& field : layout.numbers) length += FieldWidth(field.format);
    return length;
}

// Going through string_view compares the characters; comparing the two pointers would not.
constexpr bool Named(const char* name, const char* expected) {
    return std::string_view(name) == expected;
}

static_assert(LayoutLength(kServiceInvoiceLayout) == kServiceInvoiceLayout.recordLength);
static_assert(LayoutLength(kStandaloneInvoiceLayout) == kStandaloneInvoiceLayout.recordLength);
static_assert(std::size(kServiceText) == service::TextCount);
static_assert(std::size(kServiceNumbers) == service::NumberCount);
static_assert(std::size(kStandaloneText) == standalone::TextCount);
static_assert(std::size(kStandaloneNumbers) == standalone::NumberCount);
static_assert(Named(kServiceText[service::Item(7)].name, "ITEM7"));
static_assert(Named(kServiceText[service::Part(1)].name, "PART1"));
static_assert(Named(kServiceText[service::InvDate].name, "INVDATE"));
static_assert(Named(kServiceNumbers[service::Cents(7)].name, "UNITPR7C"));
static_assert(Named(kServiceNumbers[service::Hours].name, "HOURS"));
static_assert(Named(kServiceNumbers[service::PaidC].name, "PAIDC"));
static_assert(Named(kStandaloneText[standalone::PoNum].name, "4PONUM"));
static_assert(Named(kStandaloneText[standalone::Desc(12)].name, "4DESC12"));
static_assert(Named(kStandaloneText[standalone::Part(12)].name, "4PART12"));
static_assert(Named(kStandaloneNumbers[standalone::Cents(12)].name, "4UPC12"));
static_assert(Named(kStandaloneNumbers[standalone::Hrs].name, "4HRS"));
static_assert(Named(kStandaloneNumbers[standalone::PaidC].name, "4PAIDC"));
static_assert(QuantityField(kServiceInvoiceLayout.amounts, 7) == service::Qty(7));
static_assert(DollarsField(kServiceInvoiceLayout.amounts, 7) == service::Dollars(7));
static_assert(CentsField(kServiceInvoiceLayout.amounts, 7) == service::Cents(7));
static_assert(QuantityField(kStandaloneInvoiceLayout.amounts, 12) == standalone::Qty(12));
static_assert(DollarsField(kStandaloneInvoiceLayout.amounts, 12) == standalone::Dollars(12));
static_assert(CentsField(kStandaloneInvoiceLayout.amounts, 12) == standalone::Cents(12));
static_assert(PartField(kServiceInvoiceLayout.textRoles, 7) == service::Part(7));
static_assert(PartField(kStandaloneInvoiceLayout.textRoles, 12) == standalone::Part(12));
static_assert(kInvoiceLayouts[static_cast<int>(InvoiceKind::Service)] == &kServiceInvoiceLayout);
static_assert(kInvoiceLayouts[static_cast<int>(InvoiceKind::Standalone)] ==
              &kStandaloneInvoiceLayout);
static_assert(kServiceInvoiceLayout.recordLength <= kLongestInvoiceRecord);
static_assert(kStandaloneInvoiceLayout.recordLength <= kLongestInvoiceRecord);
static_assert(standalone::TextCount <= kMostInvoiceTextFields);
static_assert(standalone::NumberCount <= kMostInvoiceNumberFields);

}  // namespace

int FormatNumber(NumberFormat format, std::int32_t value, char* out) {
    // "%02d" pads with a zero, every other format with blanks.
    const bool zeroFill = format == NumberFormat::ZeroInt2;
    char text[24];
    // The width given to printf is a minimum, so a value that is too wide makes the text longer
    // instead of being cut. In a two-digit field 100 gives five characters against a FieldWidth of
    // 4 and is refused; a minus sign counts too, so -5 fits and -10 does not.
    const int length = std::snprintf(text, sizeof text, zeroFill ? "%0*ld\r\n" : "%*ld\r\n",
                                     DigitLimit(format), static_cast<long>(value));
    if (length != FieldWidth(format)) return 0;
    std::memcpy(out, text, static_cast<std::size_t>(length));
    return length;
}

bool FormatInvoiceRecord(const InvoiceLayout& layout, std::span<const std::string_view> text,
                         std::span<const std::int32_t> numbers, char* out, int* refused) {
    // Building here first is what leaves out untouched when a number is refused part way.
    char record[kLongestInvoiceRecord];
    int at = 0;
    for (std::size_t i = 0; i < layout.text.size(); ++i) {
        const int width = layout.text[i].width;
        const std::string_view value = i < text.size() ? text[i] : std::string_view();
        // Text longer than its field is cut to the width, not refused as a number would be.
        const std::size_t used = value.size() < static_cast<std::size_t>(width)
                                     ? value.size()
                                     : static_cast<std::size_t>(width);
        // An empty view may hold a null pointer, which must not be passed to memcpy.
        if (used > 0) std::memcpy(record + at, value.data(), used);
        std::memset(record + at + used, ' ', static_cast<std::size_t>(width) - used);
        at += width;
    }
    for (std::size_t i = 0; i < layout.numbers.size(); ++i) {
        const std::int32_t value = i < numbers.size() ? numbers[i] : 0;
        const int width = FormatNumber(layout.numbers[i].format, value, record + at);
        if (width == 0) {
            if (refused != nullptr) *refused = static_cast<int>(i);
            return false;
        }
        at += width;
    }
    std::memcpy(out, record, static_cast<std::size_t>(layout.recordLength));
    return true;
}

}  // namespace wrench::app
