// SPDX-License-Identifier: Apache-2.0
// The one module that reads and writes the invoice files, inv.dat and
// 40000.dat: take the next number, read an invoice, write it, and the scan
// of the reports. Each operation opens its file, does its work and closes
// it; nothing else computes an offset into these files. A step that cannot
// be done says why in a FileProblem, for row 25, and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/invoices/invoice_record.h"
#include "platform/descriptor.h"

namespace wrench::app {

struct FileProblem {
    char text[81] = {};
    int error = 0;  // the system's errno when a read failed, else 0
};

// Clears record and gives it the number after the file's last one. Refused
// when the file cannot be read, when its last seven bytes are not one of
// its numbers, or when it is full (its last number 99999).
bool TakeNextInvoiceNumber(InvoiceRecord& record, FileProblem& problem);

// The file's last number, base to 99999 (a full file too), as
// TakeNextInvoiceNumber finds it; refused as it is otherwise.
bool ReadLastInvoiceNumber(const InvoiceLayout& layout, std::int32_t& last, FileProblem& problem);

// Every record place of the file as it stands, for the checks: from the
// base record up to the end of the file, each with its number by place, its
// offset and the bytes the file holds of it (fewer than a record only at
// the end). The file is opened for reading only; fileSize is its length.
struct InvoiceBytes {
    std::int32_t number;
    std::int64_t offset;
    const char* bytes;
    std::size_t size;
};
using InvoiceBytesStep = void (*)(void* context, const InvoiceBytes& record);
bool ReadEveryInvoiceRecord(const InvoiceLayout& layout, InvoiceBytesStep step, void* context,
                            std::int64_t& fileSize, FileProblem& problem);

// Clears record, sets its number and fills it from that record of the file;
// a record past the end of the file reads as a cleared one. Refused, with
// nothing read and the record and its number untouched, for a number
// outside base to 99999, and when the file cannot be read.
bool ReadInvoice(InvoiceRecord& record, std::int32_t number, FileProblem& problem);

// Writes record at the place of its number in one positioned write of the
// whole record under the undo journal (record_journal.h), then flushes it
// to the disk; a write that failed is undone. Refused, with nothing written,
// for a number outside base to 99999, for a value that does not fit its
// field, and when the file does not exist; a failed or short write or
// flush is reported. True when the record is in the file. When only the
// last flush (of the folder, or the file's close) failed, the record holds
// and it is true all the same, with problem saying that it may not have
// reached the disk; problem.text is empty otherwise.
bool WriteInvoice(const InvoiceRecord& record, FileProblem& problem);

// The save of a new invoice: as WriteInvoice, but only where no record
// stands (past the end of the file, or a gap of NULs and blanks). A number
// taken from a damaged end of the file that names a stored record is
// refused, and nothing is written.
bool WriteNewInvoice(const InvoiceRecord& record, FileProblem& problem);

// The report scan: the file's records from base + 1 up to its last number,
// in number order, each read as ReadInvoice reads it, a buffer of records
// at a time. The file stays open while the scan lives.
class InvoiceScan {
  public:
    // The lifetime of the layout must exceed that of the scan.
    explicit InvoiceScan(const InvoiceLayout& layout) : layout_(layout) {}
    InvoiceScan(const InvoiceScan&) = delete;
    InvoiceScan& operator=(const InvoiceScan&) = delete;

    // Opens the file and finds its last number; refused as
    // TakeNextInvoiceNumber is, except that a full file scans.
    bool open(FileProblem& problem);
    std::int32_t last() const { return last_; }
    // The next record's fields and its number; false after the last one,
    // and when a read fails (problem says so then). The fields stand in the
    // scan's buffer until the next call.
    bool next(InvoiceFields& fields, std::int32_t& number, FileProblem& problem);
    // The same with the text fields alone (ReadInvoiceTextFields); then
    // readNumbers completes the record next gave last, for one a search
    // found.
    bool nextText(InvoiceFields& fields, std::int32_t& number, FileProblem& problem);
    void readNumbers(InvoiceFields& fields) const;

  private:
    // About 340 KB a read: a large read costs about the same as a small one.
    static constexpr int kBufferedRecords = 256;

    bool fill(FileProblem& problem);
    // The next record's bytes in the buffer; false after the last one, and
    // when a read fails.
    bool step(std::int32_t& number, FileProblem& problem);

    const InvoiceLayout& layout_;
    platform::Descriptor fd_;
    std::int32_t last_ = 0;
    std::int32_t next_ = 0;          // the number next() gives
    const char* current_ = nullptr;  // the bytes of the record given last
    std::size_t currentSize_ = 0;
    std::int32_t bufferFirst_ = 0;  // the number of the buffer's first record
    int bufferRecords_ = 0;         // records the buffer stands for
    std::size_t bufferBytes_ = 0;   // bytes the file gave for them
    // On the heap, so that a scan may stand on the stack.
    std::unique_ptr<char[]> buffer_ =
        std::make_unique_for_overwrite<char[]>(kBufferedRecords * kLongestInvoiceRecord);
};

}  // namespace wrench::app
