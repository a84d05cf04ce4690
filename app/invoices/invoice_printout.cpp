// SPDX-License-Identifier: Apache-2.0
#include "app/invoices/invoice_printout.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "app/invoices/invoice_amounts.h"
#include "platform/printer/printer.h"

namespace wrench::app {

namespace {

// Builds each invoice as one forward stream of formatted writes, in which control characters do
// the layout. A carriage return followed by tabs goes back to the left margin and out to a fixed
// column, so columns line up whatever the length of the field before. Both public functions
// compute the totals first, then send heading, company, addresses, dates, material table and
// totals, sharing helpers for the parts that are alike. Nothing is kept between calls, and the
// order of the writes is the order on the page.
constexpr const char* kUnderscores80 =
    "________________________________________________________________________________";

// One write of the printout: the format filled in, sent as it is.
void Put(platform::Printer& printer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Put(platform::Printer& printer, const char* format, ...) {
    char text[512];  // the longest write: a rule or a line of two 60-character fields
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text needs, not what it stored: a 600-character
    // result is sent as its first 511 characters, the last byte of the buffer being the
    // terminator. An empty result or a formatting error sends nothing.
    if (length > 0)
        printer.write(text, static_cast<std::size_t>(length) < sizeof text
                                ? static_cast<std::size_t>(length)
                                : sizeof text - 1);
}

// The return without a newline puts the underscores on the row printed last, underlining it; a
// newline here would lengthen the page by a row.
void LongRule(platform::Printer& printer) {
    Put(printer, "\r%s", kUnderscores80);
}
// Takes a row of its own, unlike LongRule; the bar and 79 underscores fill the same 80 columns.
void SideRule(platform::Printer& printer) {
    Put(printer, "\n|%.79s", kUnderscores80);
}

void CompanyLines(platform::Printer& printer, const CompanyInfo& company) {
    const auto field = [&](CompanyField f) { return company.fields[f].text; };
    Put(printer, "\n\n\n    %s", field(kCompanyName));
    Put(printer, "\n\n    %s", field(kCompanyAddress));
    Put(printer, "\n\n    %s,%s %s", field(kCompanyCity), field(kCompanyState), field(kCompanyZip));
    // The phone number shares the row of city, state and zip, so this write must come before the
    // next newline.
    Put(printer, "\r\t\t\t\t\t\t\t%s", field(kCompanyPhone));
    Put(printer, "\n%s", kUnderscores80);
}

// An amount of cents as "%*.2f" would show its exact value.
class Amount {
  public:
    // The count FormatCents returns is the index of the terminator, so it must stay below the size
    // of text_. For 12345 cents and width 8 the text is "  123.45".
    Amount(std::int64_t cents, int width) { text_[FormatCents(cents, width, text_)] = 0; }
    // Points into this object. A temporary Amount lives until the end of the full expression, so
    // its text is valid for the whole Put call but must not be kept after it.
    const char* c_str() const { return text_; }

  private:
    char text_[48];
};

// The material lines, the same on both invoices but for the blanks before
// the last column's bar and the field that describes a line.
void MaterialLines(platform::Printer& printer, const InvoiceRecord& invoice, const char* pad,
                   int (*description)(int line)) {
    const AmountFields& fields = invoice.layout().amounts;
    const TextRoles& roles = invoice.layout().textRoles;
    const auto text = [&](int field) { return invoice.text(field).text; };
    for (int k = 1; k <= fields.lines; ++k) {
        // An empty line still prints its bars, so the table has fields.lines rows on every invoice
        // and what follows keeps its place on the page.
        if (IsEmptyLine(invoice, k)) {
            Put(printer, "\n|\r\t|\r\t\t\t\t\t\t|\r\t\t\t\t\t\t\t |\r\t\t\t\t\t\t\t\t%s|", pad);
        } else {
            // Line numbers start at 1, and description turns one into the index of a text field in
            // the layout of the invoice's kind.
            Put(printer,
                "\n|%d\r\t|%s\r\t\t\t\t\t\t|%s\r\t\t\t\t\t\t\t |  %s\r\t\t\t\t\t\t\t\t%s|  %s",
                static_cast<int>(invoice.value(QuantityField(fields, k))), text(description(k)),
                text(PartField(roles, k)), Amount(UnitPrice(invoice, k), 7).c_str(), pad,
                Amount(LinePrice(invoice, k), 8).c_str());
        }
    }
}

// The material-line column heading, the same on both invoices.
void MaterialHeading(platform::Printer& printer) {
    Put(printer,
        "\n|Qty\r\t|Description\r\t\t\t\t\t\t|Part No.\r\t\t\t\t\t\t\t |Unit Pr.\r\t\t\t\t\t\t\t\t "
        "  "
        " |Price");
}

}  // namespace

// The field names used here are indexes into the service layout, while the parameter type accepts
// either kind of record. The caller must pass one with the service layout; nothing here checks it.
void PrintServiceInvoice(platform::Printer& printer, const CompanyInfo& company,
                         const InvoiceRecord& invoice) {
    using namespace service;
    const auto text = [&](int field) { return invoice.text(field).text; };
    const InvoiceAmounts amounts = ComputeAmounts(invoice);

    Put(printer, "\n\t\t\t\t   INVOICE\t\t\t%ld    %s", static_cast<long>(invoice.number),
        text(Status));
    Put(printer, "\r\t\t\t\t   _______");
    CompanyLines(printer, company);
    Put(printer, "\n|Bill to:\r\t\t\t\t\t|Ship to:");
    // The return, tabs and blanks at the end only move the print position and leave no mark, but
    // they are part of the byte stream.
    Put(printer, "\n|%s\r\t\t\t\t\t|%s\r\t\t\t\t\t\t\t\t\t    ", text(BillName), text(ShipName));
    Put(printer, "\n|\t\t\t\t\t|");
    Put(printer, "\n|%s\r\t\t\t\t\t|%s\r\t\t\t\t\t\t\t\t\t  ", text(BillAddr), text(ShipAddr));
    Put(printer, "\n|\t\t\t\t\t|");
    Put(printer, "\n|%s\r\t\t\t\t\t|%s\r\t\t\t\t\t\t\t\t\t  ", text(BillCity), text(ShipCity));
    LongRule(printer);
    Put(printer,
        "\n|Date of Order: %s |Date Completed: %s    |Date of Invoice: %s\r\t\t\t\t\t\t\t\t\t ",
        text(OrDate), text(CompDate), text(InvDate));
    LongRule(printer);

    Put(printer, "\n|Service Requested:\r\t\t\t\t\t\t\t\t\t   ");
    Put(printer, "\n|%s\r\t\t\t\t\t\t\t\t\t   ", text(Req1));
    for (int field : {Req2, Req3, Req4}) Put(printer, "\n\n|%s\r\t\t\t\t\t\t\t\t\t ", text(field));
    SideRule(printer);
    Put(printer, "\n|Diagnosis:\r\t\t\t\t\t\t\t\t\t   ");
    Put(printer, "\n|%s\r\t\t\t\t\t\t\t\t\t    ", text(InvAct1));
    for (int field : {InvAct2, InvAct3}) Put(printer, "\n\n|%s\r\t\t\t\t\t\t\t\t\t  ", text(field));
    SideRule(printer);
    Put(printer, "\n|Solution to Problem:");
    Put(printer, "\n|%s\r\t\t\t\t\t\t\t\t\t   ", text(Remedy1));
    for (int field : {Remedy2, Remedy3, Remedy4})
        Put(printer, "\n\n|%s\r\t\t\t\t\t\t\t\t\t  ", text(field));
    SideRule(printer);

    Put(printer, "\n\n|\t\t\t\tMaterial Used");
    SideRule(printer);
    MaterialHeading(printer);
    LongRule(printer);
    // Three blanks put the last bar in the column the totals below use; the standalone invoice
    // needs four for the same reason.
    MaterialLines(printer, invoice, "   ", Item);
    Put(printer, "\r%.78s", kUnderscores80);
    Put(printer, "\n\t\t\t\t\t\t\tMaterial:\r\t\t\t\t\t\t\t\t   |  %s",
        Amount(amounts.material, 8).c_str());
    Put(printer, "\n\t\t\t\t\t\t\tLabor:\r\t\t\t\t\t\t\t\t   |  %s",
        Amount(amounts.labour, 8).c_str());
    // Backspaces start a longer label further left so that the colons line up: "Sales Tax:" has 10
    // characters and one backspace, "Paid to Date:" 13 and four, "BALANCE DUE:" 12 and three, each
    // ending nine columns past the tab stop.
    Put(printer, "\n\t\t\t\t\t\t\t\bSales Tax:\r\t\t\t\t\t\t\t\t   |  %s",
        Amount(amounts.tax, 8).c_str());
    // Underlines the amount on the same row: ten underscores cover the two blanks and the 8-wide
    // number after the bar.
    Put(printer, "\r\t\t\t\t\t\t\t\t    __________");
    Put(printer, "\n\t\t\t\t\t\t\t  TOTAL:\r\t\t\t\t\t\t\t\t   |  %s",
        Amount(amounts.total, 8).c_str());
    Put(printer, "\r\t\t\t\t\t\t\t\t    __________");
    Put(printer, "\n\t\t\t\t\t\t\t\b\b\b\bPaid to Date:\r\t\t\t\t\t\t\t\t   |  %s",
        Amount(amounts.paid, 8).c_str());
    Put(printer, "\r\t\t\t\t\t\t\t\t    __________");
    Put(printer, "\n\t\t\t\t\t\t\t\b\b\bBALANCE DUE:\r\t\t\t\t\t\t\t\t   |  %s",
        Amount(amounts.balance, 8).c_str());
    Put(printer, "\r\t\t\t\t\t\t\t\t    __________");
    // The form feed ends the page, so it has to be the last byte sent.
    Put(printer, "\n\t\t\t\t\t\t\t\t    ----------\f");
}

// Needs a record with the standalone layout. The comment fields run down the left of the totals
// block, so single writes there often carry both a comment and an amount.
void PrintStandaloneInvoice(platform::Printer& printer, const CompanyInfo& company,
                            const InvoiceRecord& invoice) {
    using namespace standalone;
    const auto text = [&](int field) { return invoice.text(field).text; };
    const InvoiceAmounts amounts = ComputeAmounts(invoice);

    Put(printer, "\n\t\t\t\t   INVOICE\t\t\t%ld   %s", static_cast<long>(invoice.number),
        text(Status));
    Put(printer, "\r\t\t\t\t   _______");
    CompanyLines(printer, company);
    Put(printer, "\n|Bill to:\r\t\t\t\t\t|Ship to:");
    Put(printer, "\n|%s\r\t\t\t\t\t|%s", text(BillName), text(ShipName));
    Put(printer, "\n|%s\r\t\t\t\t\t|%s", text(BillAddr), text(ShipAddr));
    Put(printer, "\n|%s\r\t\t\t\t\t|%s", text(BillCity), text(ShipCity));
    LongRule(printer);
    Put(printer, "\n|Date of Order: %s |Date Completed: %s  |Date of Invoice: %s", text(OrDate),
        text(CompDate), text(InvDate));
    LongRule(printer);
    Put(printer, "\n|Cust P.O.#: \r\t\t\t   |Ship Via: \r\t\t\t\t\t\t   |Terms: ");
    Put(printer, "\n| %s\r\t\t\t   | %s\r\t\t\t\t\t\t   | %s", text(PoNum), text(ShipVia),
        text(Terms));
    LongRule(printer);

    Put(printer, "\n|\n|\n|\t\t\t\tMaterial Used");
    Put(printer, "\n|");
    SideRule(printer);
    MaterialHeading(printer);
    LongRule(printer);
    MaterialLines(printer, invoice, "    ", Desc);
    LongRule(printer);

    Put(printer, "\n\r\t\t\t\t\t\t\t\b\b\b|\r\t\t\t\t\t\t\t\t    |");
    Put(printer, "\n Comments:\r\t\t\t\t\t\t\t\b\b\b|Material:\r\t\t\t\t\t\t\t\t    |  %s\n",
        Amount(amounts.material, 8).c_str());
    Put(printer, "\r\t\t\t\t\t\t\t\b\b\b|\r\t\t\t\t\t\t\t\t    |");
    Put(printer, "\n\t%s\r\t\t\t\t\t\t\t\b\b\b|Labor:\r\t\t\t\t\t\t\t\t    |", text(Comm1));
    // Hours are held in hundredths, so the cents format suits them: 150 prints as "  1.50".
    Put(printer, "\n\t\t\t\t\t\t\t\b\b\b|Hrs %s\r\t\t\t\t\t\t\t\t    |\n",
        Amount(invoice.value(Hrs), 6).c_str());
    // Starts without a newline because the write before ended with one; another would leave an
    // empty row.
    Put(printer, " %s\r\t\t\t\t\t\t\t\b\b\b|Rate%s\r\t\t\t\t\t\t\t\t    |  %s\n", text(Comm2),
        Amount(amounts.rate, 7).c_str(), Amount(amounts.labour, 8).c_str());
    Put(printer, "\r\t\t\t\t\t\t\t\b\b\b|\r\t\t\t\t\t\t\t\t    |");
    Put(printer, "\n %s\r\t\t\t\t\t\t\t\b\b\b|Sales Tax:\r\t\t\t\t\t\t\t\t    |  %s\n", text(Comm3),
        Amount(amounts.tax, 8).c_str());
    Put(printer, "\r\t\t\t\t\t\t\t\b\b\b|_____________");
    Put(printer, "\r\t\t\t\t\t\t\t\t     __________");
    Put(printer, "\n %s\n\t\t\t\t\t\t\t  TOTAL:\r\t\t\t\t\t\t\t\t    |  %s", text(Comm4),
        Amount(amounts.total, 8).c_str());
    // The underline must precede the newline, or it would fall below the TOTAL row instead of on
    // it.
    Put(printer, "\r\t\t\t\t\t\t\t\t     __________\n %s", text(Comm5));
    // Label and blanks make 14 characters here and in BALANCE DUE, so the bars align without a
    // return and tabs.
    Put(printer, "\n\t\t\t\t\t\t\t\b\bPaid to Date: |  %s", Amount(amounts.paid, 8).c_str());
    Put(printer, "\r\t\t\t\t\t\t\t\t     __________");
    Put(printer, "\n\t\t\t\t\t\t\t\b\bBALANCE DUE:  |  %s", Amount(amounts.balance, 8).c_str());
    Put(printer, "\r\t\t\t\t\t\t\t\t     __________\f");
}

}  // namespace wrench::app
