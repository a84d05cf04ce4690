/*
 * Works out an invoice's amounts from the integers its record stores, and turns an amount into
 * text. The two kinds of invoice keep their numbers at different indexes, so a table per kind,
 * picked by layout, tells the one set of formulas where to look. ComputeAmounts goes in a fixed
 * order, since labour needs the rate, tax needs material and labour, and the balance needs the
 * total. FormatAmount needs nothing but its float and does the rounding in integers.
 */
#include "app/invoices/invoice_amounts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace wrench::app {

namespace {

// The material lines' fields stand at one step from each other.
constexpr AmountFields kServiceAmounts = {
    .lines = service::kMaterialLines,
    .quantity1 = service::Qty(1),
    .dollars1 = service::Dollars(1),
    .cents1 = service::Cents(1),
    .lineStep = service::Qty(2) - service::Qty(1),
    .hours = service::Hours,
    .rateDollars = service::RateD,
    .rateCents = service::RateC,
    .tax = service::Tax,
    .paidDollars = service::PaidD,
    .paidCents = service::PaidC,
};
constexpr AmountFields kStandaloneAmounts = {
    .lines = standalone::kMaterialLines,
    .quantity1 = standalone::Qty(1),
    .dollars1 = standalone::Dollars(1),
    .cents1 = standalone::Cents(1),
    .lineStep = standalone::Qty(2) - standalone::Qty(1),
    .hours = standalone::Hrs,
    .rateDollars = standalone::LabD,
    .rateCents = standalone::LabC,
    .tax = standalone::STax,
    .paidDollars = standalone::PaidD,
    .paidCents = standalone::PaidC,
};
// One step serves quantity, dollars and cents alike, though it is taken from the quantities only;
// these checks stop the build if a later line's fields stand elsewhere.
static_assert(QuantityField(kServiceAmounts, 7) == service::Qty(7));
static_assert(DollarsField(kServiceAmounts, 7) == service::Dollars(7));
static_assert(CentsField(kServiceAmounts, 7) == service::Cents(7));
static_assert(QuantityField(kStandaloneAmounts, 12) == standalone::Qty(12));
static_assert(DollarsField(kStandaloneAmounts, 12) == standalone::Dollars(12));
static_assert(CentsField(kStandaloneAmounts, 12) == standalone::Cents(12));

double Money(std::int32_t dollars, std::int32_t cents) {
    return cents / 100.0 + dollars;
}

}  // namespace

// Tells the kinds apart by address, so the layout must be the standalone object itself; a copy of
// it would get the service table.
const AmountFields& AmountFieldsOf(const InvoiceLayout& layout) {
    return &layout == &kStandaloneInvoiceLayout ? kStandaloneAmounts : kServiceAmounts;
}

double UnitPrice(const InvoiceRecord& record, int line) {
    const AmountFields& fields = AmountFieldsOf(record.layout());
    return Money(record.value(DollarsField(fields, line)), record.value(CentsField(fields, line)));
}

double LinePrice(const InvoiceRecord& record, int line) {
    const AmountFields& fields = AmountFieldsOf(record.layout());
    return UnitPrice(record, line) * record.value(QuantityField(fields, line));
}

bool IsEmptyLine(const InvoiceRecord& record, int line) {
    const AmountFields& fields = AmountFieldsOf(record.layout());
    return record.value(QuantityField(fields, line)) == 0 &&
           record.value(DollarsField(fields, line)) == 0 &&
           record.value(CentsField(fields, line)) == 0;
}

InvoiceAmounts ComputeAmounts(const InvoiceLayout& layout, const std::int32_t* values) {
    const AmountFields& fields = AmountFieldsOf(layout);
    InvoiceAmounts amounts;
    double material = 0;
    for (int line = 1; line <= fields.lines; ++line)
        material += Money(values[DollarsField(fields, line)], values[CentsField(fields, line)]) *
                    values[QuantityField(fields, line)];
    amounts.material = static_cast<float>(material);
    amounts.rate = static_cast<float>(Money(values[fields.rateDollars], values[fields.rateCents]));
    // Hours are stored in hundredths: 250 at a rate of 40.00 gives 2.5 x 40 = 100.00.
    amounts.labour = static_cast<float>(values[fields.hours] / 100.0 * amounts.rate);
    // Dividing by 10000 undoes both the percent and its two decimals: 825 is 8.25 percent, so
    // 200.00 is taxed 16.50.
    amounts.tax = static_cast<float>((static_cast<double>(amounts.material) + amounts.labour) *
                                     (values[fields.tax] / 10000.0));
    amounts.total =
        static_cast<float>(static_cast<double>(amounts.material) + amounts.labour + amounts.tax);
    amounts.paid = static_cast<float>(Money(values[fields.paidDollars], values[fields.paidCents]));
    amounts.balance = static_cast<float>(static_cast<double>(amounts.total) - amounts.paid);
    return amounts;
}

InvoiceAmounts ComputeAmounts(const InvoiceRecord& record) {
    return ComputeAmounts(record.layout(), record.values());
}

int FormatAmount(float amount, int width, char* out) {
    // amount = mantissa x 2^exponent exactly, the mantissa below 2^24.
    int exponent = 0;
    // frexp gives a fraction from 0.5 up to 1, or 0; a float has 24 significant bits, so scaling
    // by 2^24 leaves a whole number.
    const double fraction = std::frexp(static_cast<double>(amount), &exponent);
    const std::int64_t mantissa = static_cast<std::int64_t>(std::ldexp(std::fabs(fraction), 24));
    exponent -= 24;
    // Beyond what 64 bits hold exactly as cents, the library's own way.
    if (!std::isfinite(amount) || exponent > 32) {
        const int length = std::snprintf(out, 48, "%*.2f", width, static_cast<double>(amount));
        return length < 48 ? length : 47;  // a float has at most 39 digits before the point
    }
    // The cents, rounded to the nearest, a half to the even one.
    const std::uint64_t hundreds = static_cast<std::uint64_t>(mantissa) * 100;
    std::uint64_t cents = 0;
    if (exponent >= 0) {
        // The product stays below 2^31, so a shift of up to 32 still fits in 64 bits.
        cents = hundreds << exponent;
    } else if (exponent > -63) {
        const int shift = -exponent;
        cents = hundreds >> shift;
        const std::uint64_t rest = hundreds & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        // 0.125 is 12.5 cents and stays at the even 12; 0.375 is 37.5 cents and goes up to 38.
        if (rest > half || (rest == half && (cents & 1) != 0)) ++cents;
    }
    char digits[32];
    int n = 0;
    // Digits are collected from the right, so 1234.50 is held as 05.4321 and copied out backwards
    // below.
    digits[n++] = static_cast<char>('0' + cents % 10);
    digits[n++] = static_cast<char>('0' + cents / 10 % 10);
    digits[n++] = '.';
    std::uint64_t whole = cents / 100;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    // The sign comes from the float, not the cents, so -0.001 gives -0.00, as printf does.
    if (std::signbit(amount)) digits[n++] = '-';
    int length = 0;
    for (int pad = width - n; pad > 0; --pad) out[length++] = ' ';
    while (n > 0) out[length++] = digits[--n];
    return length;
}

}  // namespace wrench::app
