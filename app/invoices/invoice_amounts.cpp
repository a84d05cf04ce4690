// SPDX-License-Identifier: Apache-2.0
#include "app/invoices/invoice_amounts.h"

#include <cstdint>

namespace wrench::app {

namespace {

// Derives an invoice's money figures from its stored whole-number fields and turns an amount of
// cents into text. Each pair of dollars and cents is first joined into one count of cents, so that
// later sums and products stay exact. Line prices add up to the material, hours and rate give the
// labour, tax is taken on both, and the payment is subtracted last. Nothing is kept between calls.
std::int64_t Cents(std::int32_t dollars, std::int32_t cents) {
    return std::int64_t{dollars} * 100 + cents;
}

std::int64_t LineCents(const AmountFields& fields, const std::int32_t* values, int line) {
    return Cents(values[DollarsField(fields, line)], values[CentsField(fields, line)]) *
           values[QuantityField(fields, line)];
}

}  // namespace

// Division truncates toward zero, so the remainder decides whether to step one further away from
// zero. For -150 / 100 the quotient is -1 and the rest -50; twice 50 reaches 100, giving -2. The
// step takes its sign from the numerator because a quotient of 0 has none: -50 / 100 gives -1.
std::int64_t DivideRounded(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    const std::int64_t rest = numerator % denominator;
    // rest has the sign of numerator; twice its size against the denominator.
    if (rest >= 0 ? 2 * rest >= denominator : -2 * rest >= denominator)
        return quotient + (numerator < 0 ? -1 : 1);
    return quotient;
}

std::int64_t UnitPrice(const InvoiceRecord& record, int line) {
    const AmountFields& fields = record.layout().amounts;
    return Cents(record.value(DollarsField(fields, line)), record.value(CentsField(fields, line)));
}

std::int64_t LinePrice(const InvoiceRecord& record, int line) {
    return LineCents(record.layout().amounts, record.values(), line);
}

// Tests the stored fields, not the price: quantity 0 at 5.00 has a line price of 0 and still is
// not empty.
bool IsEmptyLine(const InvoiceRecord& record, int line) {
    const AmountFields& fields = record.layout().amounts;
    return record.value(QuantityField(fields, line)) == 0 &&
           record.value(DollarsField(fields, line)) == 0 &&
           record.value(CentsField(fields, line)) == 0;
}

InvoiceAmounts ComputeAmounts(const InvoiceLayout& layout, const std::int32_t* values) {
    const AmountFields& fields = layout.amounts;
    InvoiceAmounts amounts;
    for (int line = 1; line <= fields.lines; ++line)
        amounts.material += LineCents(fields, values, line);
    amounts.rate = Cents(values[fields.rateDollars], values[fields.rateCents]);
    // Hours are kept times 100, the tax in percent times 100.
    amounts.labour = DivideRounded(values[fields.hours] * amounts.rate, 100);
    // A rate of 8.25 percent is held as 825, so 100.00 taxed is 10000 * 825 / 10000 = 825 cents.
    // Labour must already be rounded here, or the tax would not match the printed figure.
    amounts.tax = DivideRounded((amounts.material + amounts.labour) * values[fields.tax], 10000);
    amounts.total = amounts.material + amounts.labour + amounts.tax;
    amounts.paid = Cents(values[fields.paidDollars], values[fields.paidCents]);
    amounts.balance = amounts.total - amounts.paid;
    return amounts;
}

InvoiceAmounts ComputeAmounts(const InvoiceRecord& record) {
    return ComputeAmounts(record.layout(), record.values());
}

int FormatCents(std::int64_t cents, int width, char* out) {
    // The size in unsigned arithmetic, so that the most negative amount has one too.
    std::uint64_t size =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    char digits[24];
    int n = 0;
    // Digits are collected last one first. Both decimals are set unconditionally and the loop
    // below runs at least once, so -5 cents in width 6 becomes " -0.05".
    digits[n++] = static_cast<char>('0' + size % 10);
    digits[n++] = static_cast<char>('0' + size / 10 % 10);
    digits[n++] = '.';
    size /= 100;
    do {
        digits[n++] = static_cast<char>('0' + size % 10);
        size /= 10;
    } while (size != 0);
    if (cents < 0) digits[n++] = '-';
    int length = 0;
    // A width smaller than the text adds no blanks and cuts nothing off. No terminating NUL is
    // written, so callers need the returned length.
    for (int pad = width - n; pad > 0; --pad) out[length++] = ' ';
    while (n > 0) out[length++] = digits[--n];
    return length;
}

}  // namespace wrench::app
