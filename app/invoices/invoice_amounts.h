// SPDX-License-Identifier: Apache-2.0
// The amounts of an invoice, derived from its stored dollars, cents, hours
// and rates whenever it is printed or listed; none is ever written to a
// file. Every amount is worked in whole cents, in 64-bit integers, so that
// the printed figures add up exactly: labour and tax are each rounded to a
// cent, a half away from zero, and everything else is an exact sum or
// product.
#pragma once

#include <cstdint>

#include "app/invoices/invoice_record.h"

namespace wrench::app {

// In cents.
struct InvoiceAmounts {
    std::int64_t material = 0;  // the sum of the line prices
    std::int64_t rate = 0;      // the labour rate per hour
    std::int64_t labour = 0;    // hours times the rate, rounded to a cent
    std::int64_t tax = 0;       // of material and labour, rounded to a cent
    std::int64_t total = 0;     // material + labour + tax
    std::int64_t paid = 0;
    std::int64_t balance = 0;  // total - paid
};

// numerator / denominator (above 0) to the nearest whole, a half away from zero.
std::int64_t DivideRounded(std::int64_t numerator, std::int64_t denominator);

// In cents: a line's unit price, and its quantity times that.
std::int64_t UnitPrice(const InvoiceRecord& record, int line);
std::int64_t LinePrice(const InvoiceRecord& record, int line);
// A line is printed empty when its quantity, dollars and cents are all 0.
bool IsEmptyLine(const InvoiceRecord& record, int line);

// From the numbers of a record of the layout, as its memory holds them.
InvoiceAmounts ComputeAmounts(const InvoiceLayout& layout, const std::int32_t* values);
InvoiceAmounts ComputeAmounts(const InvoiceRecord& record);

// An amount of cents as dollars with two decimals, right-aligned in width
// (below 40) characters at least, into out (at least 48 bytes); the count
// written. The same characters "%*.2f" gives for the exact value; zero is
// always "0.00", never "-0.00".
int FormatCents(std::int64_t cents, int width, char* out);

}  // namespace wrench::app
