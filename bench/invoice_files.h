// SPDX-License-Identifier: Apache-2.0
// Writing the full invoice files the benchmarks measure: one record at a
// time, in the layout's bytes, the benchmark stopping at once when one
// cannot be written.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "app/invoices/invoice_record.h"

namespace wrench::bench {

inline void AppendRecordOrAbort(const app::InvoiceRecord& record, const app::InvoiceLayout& layout,
                                std::FILE* file) {
    char bytes[app::kLongestInvoiceRecord];
    const auto length = static_cast<std::size_t>(layout.recordLength);
    if (!app::FormatRecordBytes(record, bytes) || std::fwrite(bytes, 1, length, file) != length)
        std::abort();
}

}  // namespace wrench::bench
