// SPDX-License-Identifier: Apache-2.0
// The invoices of one file that hold a text: what the find tool and the
// search windows of the invoice look-ups both search.
#pragma once

#include "app/common/record_search.h"
#include "app/invoices/invoice_file.h"

namespace wrench::app {

// Called once per matching invoice, in ascending number order, with its
// fields as the scan read them (valid until the step returns).
using InvoiceMatchStep = void (*)(void* context, const RecordMatch& match,
                                  const InvoiceFields& fields);

// Calls step for every invoice of the layout's file whose names, addresses,
// cities, telephone, part numbers, problem and diagnosis lines (service) or
// purchase order number (stand-alone) hold the text, with its number,
// invoice date, status and billing name; false (problem says why) when the
// file cannot be scanned.
bool SearchInvoices(const InvoiceLayout& layout, const TextNeedle& needle, InvoiceMatchStep step,
                    void* context, FileProblem& problem);

}  // namespace wrench::app
