// SPDX-License-Identifier: Apache-2.0
#include "app/invoices/invoice_search.h"

#include <cstring>
#include <string_view>

namespace wrench::app {

namespace {

// Scans one invoice file and hands each record whose sought fields or part lines hold the needle
// to a callback. One InvoiceFields is reused for the whole scan, and the views made here point at
// its text without copying, so they must not be kept past the record they came from.
std::string_view TextOf(const InvoiceFields& fields, int field) {
    const InvoiceFields::Text text = fields.text(field);
    return {text.at, static_cast<std::size_t>(text.length)};
}

// One look for a NUL over the record's text spares each field its own.
bool Holds(const InvoiceLayout& layout, const InvoiceFields& fields, const TextNeedle& needle,
           std::size_t textBytes) {
    // A null placed, or a NUL in the first textBytes, leaves plain false, and every field then
    // goes through foundIn.
    const bool plain =
        fields.placed != nullptr && std::memchr(fields.placed, 0, textBytes) == nullptr;
    const auto found = [&](int field) {
        const std::string_view value = TextOf(fields, field);
        return plain ? needle.foundInPlain(value) : needle.foundIn(value);
    };
    for (int field : layout.textRoles.sought)
        if (found(field)) return true;
    // Part lines count from 1, so the bound is inclusive: with 3 lines, PartField is asked for 1,
    // 2 and 3.
    for (int line = 1; line <= layout.amounts.lines; ++line)
        if (found(PartField(layout.textRoles, line))) return true;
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
    const auto textBytes = static_cast<std::size_t>(TextBytesOf(layout));
    // The numbers are read only for the records found.
    while (scan.nextText(fields, number, problem)) {
        if (!Holds(layout, fields, needle, textBytes)) continue;
        scan.readNumbers(fields);
        step(context,
             RecordMatch(number, TextOf(fields, roles.invoiceDate), TextOf(fields, roles.status),
                         TextOf(fields, roles.billName)),
             fields);
    }
    // The loop ends alike at the last record and at a failure; only the problem text tells them
    // apart. Matches met before a failure have already been handed to step.
    return problem.text[0] == '\0';
}

}  // namespace wrench::app
