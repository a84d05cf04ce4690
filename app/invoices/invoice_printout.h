// SPDX-License-Identifier: Apache-2.0
// The two printed invoices, written to the printer stream byte for byte as
// their layouts list the writes; the caller ends the print job.
#pragma once

#include "app/common/company.h"
#include "app/invoices/invoice_record.h"

namespace wrench::platform {
class Printer;
}

namespace wrench::app {

void PrintServiceInvoice(platform::Printer& printer, const CompanyInfo& company,
                         const InvoiceRecord& invoice);
void PrintStandaloneInvoice(platform::Printer& printer, const CompanyInfo& company,
                            const InvoiceRecord& invoice);

}  // namespace wrench::app
