// SPDX-License-Identifier: Apache-2.0
// The invoice screens: the look-up form that asks for an invoice number and
// the two pages that show and edit an invoice, each page a table of what it
// displays and what it takes back, in the order the commands are sent.
#pragma once

#include <cstdint>
#include <span>

#include "app/common/screens.h"
#include "app/common/search_window.h"
#include "app/invoices/invoice_record.h"

namespace wrench::app {

class Session;

// How a value is put into its form variable.
enum class Shown : std::uint8_t {
    Text,       // the field's whole text
    Decimal,    // "%d", "%ld"
    TwoDigits,  // "%02d"
};

// How a value taken back from its form variable reaches its field.
enum class Taken : std::uint8_t {
    Text,     // the TextValue
    Integer,  // the 16-bit IntValue
    Real32,   // the RealValue truncated toward zero, as a 32-bit integer
    Real16,   // the RealValue truncated toward zero, as a 16-bit integer
};

struct FieldRef {
    bool text;  // a text field, or a number
    int index;  // in the layout's table of its kind
};
struct ShowRow {
    FieldRef field;
    Shown how;
};
struct TakeRow {
    FieldRef field;
    Taken how;
};

struct FormPage {
    Form form;
    const char* first;  // the start field
    EndKeys endKeys;
    const char* acceptKey;  // the end key that takes the page's values
    std::span<const ShowRow> shown;
    const char* numberVariable;  // shows the invoice number, after the rest
    std::span<const TakeRow> taken;
};

struct LookUpForm {
    Form form;
    const char* variable;
    SearchKind search;  // the search window of its F2
};

struct InvoiceForms {
    LookUpForm lookUp;
    FormPage pages[2];
};

extern const InvoiceForms kServiceInvoiceForms;
extern const InvoiceForms kStandaloneInvoiceForms;

// A real value truncated toward zero; beyond 32 bits it stops at the
// nearest 32-bit value (and a value that is not a number gives 0).
std::int32_t TruncateReal(float value);

enum class LookUpResult {
    Read,       // the number was accepted and its record read
    Cancelled,  // not accepted: the record stays cleared, the number as it was
    Refused,    // the number or the file would not do, or no invoice stands
                // there; said on row 25, the record cleared, the number as it was
};

// The look-up: clears record, asks for a number (showing the current one)
// and reads that record; only a stored one is Read.
LookUpResult RunInvoiceLookUp(Session& session, InvoiceRecord& record, const InvoiceForms& forms);

// Whether the record holds only what a place never written reads as: every
// text NULs and blanks, every number 0.
bool IsNeverWrittenInvoice(const InvoiceRecord& record);

// The two pages: page 1's values are taken only when it ends with its
// accepting key, and only then is page 2 shown; page 2's values likewise.
void RunInvoiceForms(Session& session, InvoiceRecord& record, const InvoiceForms& forms);

}  // namespace wrench::app
