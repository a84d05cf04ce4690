// SPDX-License-Identifier: Apache-2.0
// The invoice reports: open.inv, the open invoices of both kinds with their
// balances and the total accounts receivable, and paid.inv, the others with
// the date paid. Both are rebuilt from 40000.dat and inv.dat, stand-alone
// invoices first, each kind in number order, base records left out.
#pragma once

#include <cstdint>

#include "app/common/file_names.h"
#include "app/invoices/invoice_file.h"

namespace wrench::app {

class Session;

// Builds the two reports and puts each whole at open.inv and paid.inv (the
// caller has removed the old ones): one that cannot be written is left out,
// and a data file that cannot be scanned leaves both out. The first problem
// met is said through problems, once the files are closed.
struct ReportProblems {
    void (*say)(void* context, const char* text) = nullptr;
    void* context = nullptr;
};
void WriteInvoiceReports(const ReportProblems& problems);

// Whether the reports list an invoice of the layout as open: its STATUS is
// a capital O (a blank, a new invoice's, counts as paid).
bool IsOpenInvoice(const InvoiceLayout& layout, const InvoiceFields& fields);

// The total accounts receivable as open.inv's total line gives it: the sum
// of the open balances it lists, in cents.
struct ReceivableTotal {
    std::int64_t cents = 0;

    void add(std::int64_t balance) { cents += balance; }
};

}  // namespace wrench::app
