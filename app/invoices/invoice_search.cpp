#include "app/invoices/invoice_search.h"

#include <memory>
#include <string_view>

namespace wrench::app {

namespace {

std::string_view TextOf(const InvoiceFields& fields, int field) {
    const InvoiceFields::Text text = fields.text(field);
    return {text.at, static_cast<std::size_t>(text.length)};
}

bool Holds(const InvoiceLayout& layout, const InvoiceFields& fields, const TextNeedle& needle) {
    for (int field : layout.textRoles.sought)
        if (needle.foundIn(TextOf(fields, field))) return true;
    for (int line = 1; line <= layout.amounts.lines; ++line)
        if (needle.foundIn(TextOf(fields, PartField(layout.textRoles, line)))) return true;
    return false;
}

}  // namespace

bool SearchInvoices(const InvoiceLayout& layout, const TextNeedle& needle, InvoiceMatchStep step,
                    void* context, FileProblem& problem) {
    const TextRoles& roles = layout.textRoles;
    InvoiceScan scan(layout);
    if (!scan.open(problem)) return false;
    InvoiceFields fields;
    std::int32_t number = 0;
    while (scan.next(fields, number, problem)) {
        if (!Holds(layout, fields, needle)) continue;
        step(context,
             RecordMatch(number, TextOf(fields, roles.invoiceDate), TextOf(fields, roles.status),
                         TextOf(fields, roles.billName)),
             fields);
    }
    return problem.text[0] == '\0';
}

}  // namespace wrench::app
