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
    int lines;  // material lines, numbered from 1
    int (*quantity)(int line);
    int (*dollars)(int line);
    int (*cents)(int line);
    int hours;  // times 100
    int rateDollars;
    int rateCents;
    int tax;  // percent times 100
    int paidDollars;
    int paidCents;
};

const AmountFields& AmountFieldsOf(const InvoiceLayout& layout);

// Not held: worked in double precision and printed as they are.
double UnitPrice(const InvoiceRecord& record, int line);
double LinePrice(const InvoiceRecord& record, int line);
// A line is printed empty when its quantity, dollars and cents are all 0.
bool IsEmptyLine(const InvoiceRecord& record, int line);

InvoiceAmounts ComputeAmounts(const InvoiceRecord& record);

}  // namespace wrench::app
