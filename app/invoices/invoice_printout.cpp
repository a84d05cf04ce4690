/*
 * Prints the two kinds of invoice as fixed forms, drawn with plain characters and sent to the
 * printer piece by piece through Put. Columns are reached by going back to the line's start with a
 * carriage return and tabbing forward, so a text's length does not move the column after it, and
 * rules are overprinted on lines already written. Both printouts compute the amounts once, then
 * write the heading, the material lines and the totals from top to bottom. The order of the writes
 * is the layout: moving one changes the lines after it.
 */
#include "app/invoices/invoice_printout.h"

#include <cstdarg>
#include <cstdio>

#include "app/invoices/invoice_amounts.h"
#include "platform/printer/printer.h"

namespace wrench::app {

namespace {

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
    // vsnprintf returns the length the whole text would need, which can exceed the buffer, so the
    // count is capped at the 511 characters really there. An error (negative) or an empty result
    // writes nothing.
    if (length > 0)
        printer.write(text, static_cast<std::size_t>(length) < sizeof text
                                ? static_cast<std::size_t>(length)
                                : sizeof text - 1);
}

// Starts with a carriage return and no line feed, so the underscores fall under the line just
// printed and take no line of their own.
void LongRule(platform::Printer& printer) {
    Put(printer, "\r%s", kUnderscores80);
}
// Takes a new line, unlike LongRule; the bar and 79 underscores together fill 80 columns.
void SideRule(platform::Printer& printer) {
    Put(printer, "\n|%.79s", kUnderscores80);
}

void CompanyLines(platform::Printer& printer, const CompanyInfo& company) {
    const auto field = [&](CompanyField f) { return company.fields[f].text; };
    Put(printer, "\n\n\n    %s", field(kCompanyName));
    Put(printer, "\n\n    %s", field(kCompanyAddress));
    Put(printer, "\n\n    %s,%s %s", field(kCompanyCity), field(kCompanyState), field(kCompanyZip));
    // A carriage return without a line feed puts the phone number on the same line as the city.
    Put(printer, "\r\t\t\t\t\t\t\t%s", field(kCompanyPhone));
    Put(printer, "\n%s", kUnderscores80);
}

// The material-line column heading, the same on both invoices.
void MaterialHeading(platform::Printer& printer) {
    // The bars here have to stand over those of the material lines, so a column moved here must
    // also be moved in the empty and the filled line of both invoices.
    Put(printer,
        "\n|Qty\r\t|Description\r\t\t\t\t\t\t|Part No.\r\t\t\t\t\t\t\t |Unit Pr.\r\t\t\t\t\t\t\t\t "
        "  "
        " |Price");
}

}  // namespace

void PrintServiceInvoice(platform::Printer& printer, const CompanyInfo& company,
                         const InvoiceRecord& invoice) {
    using namespace service;
    // The text is handed to %s as a plain pointer, so the field's characters must end with a zero.
    const auto text = [&](int field) { return invoice.text(field).text; };
    const InvoiceAmounts amounts = ComputeAmounts(invoice);

    Put(printer, "\n\t\t\t\t   INVOICE\t\t\t%ld    %s", static_cast<long>(invoice.number),
        text(Status));
    // Repeats the tabs and blanks that precede the title, so the seven underscores fall under the
    // seven letters of INVOICE.
    Put(printer, "\r\t\t\t\t   _______");
    CompanyLines(printer, company);
    Put(printer, "\n|Bill to:\r\t\t\t\t\t|Ship to:");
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
    // The double line feed leaves a blank line between the request lines.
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
    for (int k = 1; k <= kMaterialLines; ++k) {
        if (IsEmptyLine(invoice, k)) {
            // An empty line still prints its bars, so the form has seven material rows whatever
            // the invoice holds and the totals stay in the same place on the page.
            Put(printer, "\n|\r\t|\r\t\t\t\t\t\t|\r\t\t\t\t\t\t\t |\r\t\t\t\t\t\t\t\t   |");
        } else {
            // Each column starts again from the left margin, so a short or long item text leaves
            // the part number and prices in their columns. The quantity is cast to int because %d
            // in a variable argument list needs exactly that type.
            Put(printer,
                "\n|%d\r\t|%s\r\t\t\t\t\t\t|%s\r\t\t\t\t\t\t\t |  %7.2f\r\t\t\t\t\t\t\t\t   |  "
                "%8.2f",
                static_cast<int>(invoice.value(Qty(k))), text(Item(k)), text(Part(k)),
                UnitPrice(invoice, k), LinePrice(invoice, k));
        }
    }
    Put(printer, "\r%.78s", kUnderscores80);
    Put(printer, "\n\t\t\t\t\t\t\tMaterial:\r\t\t\t\t\t\t\t\t   |  %8.2f",
        static_cast<double>(amounts.material));
    Put(printer, "\n\t\t\t\t\t\t\tLabor:\r\t\t\t\t\t\t\t\t   |  %8.2f",
        static_cast<double>(amounts.labour));
    // The backspaces line up the ends of the labels. "Sales Tax:" is one character longer than
    // "Material:" and starts one column earlier; "Paid to Date:" is four longer and starts four
    // earlier, "BALANCE DUE:" three.
    Put(printer, "\n\t\t\t\t\t\t\t\bSales Tax:\r\t\t\t\t\t\t\t\t   |  %8.2f",
        static_cast<double>(amounts.tax));
    Put(printer, "\r\t\t\t\t\t\t\t\t    __________");
    Put(printer, "\n\t\t\t\t\t\t\t  TOTAL:\r\t\t\t\t\t\t\t\t   |  %8.2f",
        static_cast<double>(amounts.total));
    Put(printer, "\r\t\t\t\t\t\t\t\t    __________");
    Put(printer, "\n\t\t\t\t\t\t\t\b\b\b\bPaid to Date:\r\t\t\t\t\t\t\t\t   |  %8.2f",
        static_cast<double>(amounts.paid));
    Put(printer, "\r\t\t\t\t\t\t\t\t    __________");
    Put(printer, "\n\t\t\t\t\t\t\t\b\b\bBALANCE DUE:\r\t\t\t\t\t\t\t\t   |  %8.2f",
        static_cast<double>(amounts.balance));
    Put(printer, "\r\t\t\t\t\t\t\t\t    __________");
    // The form feed ends the page, so whatever is printed next starts on a new one.
    Put(printer, "\n\t\t\t\t\t\t\t\t    ----------\f");
}

// Works as PrintServiceInvoice does, with twelve material lines and with the five comment lines
// printed to the left of the totals. Comments and totals share lines, so they are written
// together, row by row.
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
    for (int k = 1; k <= kMaterialLines; ++k) {
        if (IsEmptyLine(invoice, k)) {
            Put(printer, "\n|\r\t|\r\t\t\t\t\t\t|\r\t\t\t\t\t\t\t |\r\t\t\t\t\t\t\t\t    |");
        } else {
            Put(printer,
                "\n|%d\r\t|%s\r\t\t\t\t\t\t|%s\r\t\t\t\t\t\t\t |  %7.2f\r\t\t\t\t\t\t\t\t    |  "
                "%8.2f",
                static_cast<int>(invoice.value(Qty(k))), text(Desc(k)), text(Part(k)),
                UnitPrice(invoice, k), LinePrice(invoice, k));
        }
    }
    LongRule(printer);

    Put(printer, "\n\r\t\t\t\t\t\t\t\b\b\b|\r\t\t\t\t\t\t\t\t    |");
    // The line feed at the end already opens the next line, which is why the following write
    // begins with only a carriage return.
    Put(printer, "\n Comments:\r\t\t\t\t\t\t\t\b\b\b|Material:\r\t\t\t\t\t\t\t\t    |  %8.2f\n",
        static_cast<double>(amounts.material));
    Put(printer, "\r\t\t\t\t\t\t\t\b\b\b|\r\t\t\t\t\t\t\t\t    |");
    Put(printer, "\n\t%s\r\t\t\t\t\t\t\t\b\b\b|Labor:\r\t\t\t\t\t\t\t\t    |", text(Comm1));
    // Hours are stored as whole hundredths: 150 prints as 1.50. Dividing by 100.0 rather than 100
    // keeps the fraction and gives the double that %6.2f needs.
    Put(printer, "\n\t\t\t\t\t\t\t\b\b\b|Hrs %6.2f\r\t\t\t\t\t\t\t\t    |\n",
        invoice.value(Hrs) / 100.0);
    // The labour amount stands on this line, beside the rate, and not beside its label two lines
    // above.
    Put(printer, " %s\r\t\t\t\t\t\t\t\b\b\b|Rate%7.2f\r\t\t\t\t\t\t\t\t    |  %8.2f\n", text(Comm2),
        static_cast<double>(amounts.rate), static_cast<double>(amounts.labour));
    Put(printer, "\r\t\t\t\t\t\t\t\b\b\b|\r\t\t\t\t\t\t\t\t    |");
    Put(printer, "\n %s\r\t\t\t\t\t\t\t\b\b\b|Sales Tax:\r\t\t\t\t\t\t\t\t    |  %8.2f\n",
        text(Comm3), static_cast<double>(amounts.tax));
    Put(printer, "\r\t\t\t\t\t\t\t\b\b\b|_____________");
    Put(printer, "\r\t\t\t\t\t\t\t\t     __________");
    Put(printer, "\n %s\n\t\t\t\t\t\t\t  TOTAL:\r\t\t\t\t\t\t\t\t    |  %8.2f", text(Comm4),
        static_cast<double>(amounts.total));
    Put(printer, "\r\t\t\t\t\t\t\t\t     __________\n %s", text(Comm5));
    // No carriage return comes before the bar here, so the label's length sets its column: this
    // label and "BALANCE DUE:" are both padded to 14 characters to keep the two bars in line.
    Put(printer, "\n\t\t\t\t\t\t\t\b\bPaid to Date: |  %8.2f", static_cast<double>(amounts.paid));
    Put(printer, "\r\t\t\t\t\t\t\t\t     __________");
    Put(printer, "\n\t\t\t\t\t\t\t\b\bBALANCE DUE:  |  %8.2f",
        static_cast<double>(amounts.balance));
    Put(printer, "\r\t\t\t\t\t\t\t\t     __________\f");
}

}  // namespace wrench::app
