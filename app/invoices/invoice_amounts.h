// The amounts of an invoice, derived from its stored dollars, cents, hours
// and rates whenever it is printed or listed; none is ever written to a
// file. Each formula is worked in double precision and its result held in
// single precision; later formulas use the held values.
#pragma once

#include "app/invoices/invoice_record.h"

namespace wrench::app {

struct InvoiceAmounts {
    float material = 0;
    float rate = 0;
    float labour = 0;
    float tax = 0;
    float total = 0;
    float paid = 0;
    float balance = 0;
};

// Where a kind keeps the fields of its arithmetic.
struct AmountFields {
    int lines;                        // material lines, numbered from 1
    int quantity1, dollars1, cents1;  // line 1's fields
    int lineStep;                     // from one line's fields to the next's
    int hours;                        // times 100
    int rateDollars;
    int rateCents;
    int tax;  // percent times 100
    int paidDollars;
    int paidCents;
};

const AmountFields& AmountFieldsOf(const InvoiceLayout& layout);
constexpr int QuantityField(const AmountFields& fields, int line) {
    return fields.quantity1 + fields.lineStep * (line - 1);
}
constexpr int DollarsField(const AmountFields& fields, int line) {
    return fields.dollars1 + fields.lineStep * (line - 1);
}
constexpr int CentsField(const AmountFields& fields, int line) {
    return fields.cents1 + fields.lineStep * (line - 1);
}

// Not held: worked in double precision and printed as they are.
double UnitPrice(const InvoiceRecord& record, int line);
double LinePrice(const InvoiceRecord& record, int line);
// A line is printed empty when its quantity, dollars and cents are all 0.
bool IsEmptyLine(const InvoiceRecord& record, int line);

// From the numbers of a record of the layout, as its memory holds them.
InvoiceAmounts ComputeAmounts(const InvoiceLayout& layout, const std::int32_t* values);
InvoiceAmounts ComputeAmounts(const InvoiceRecord& record);

// An amount as "%*.2f" prints it (width, below 40, characters at least) into out (at
// least 48 bytes); the count written. Exact, with halves to even, for every
// float; quick for the amounts an invoice can hold.
int FormatAmount(float amount, int width, char* out);

}  // namespace wrench::app
