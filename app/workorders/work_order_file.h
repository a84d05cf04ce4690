// SPDX-License-Identifier: Apache-2.0
// wo.dat, the work orders placed by number 843 bytes apart from 10000: the
// one place that opens it and computes a position in it. Every operation
// opens the file, does its work and closes it again; none writes anywhere
// but at the record of the work order it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/workorders/work_order.h"

namespace wrench::app {

enum class WorkOrderFault : unsigned char {
    None,
    CannotOpen,     // missing, unreadable or not writable (error)
    NotAFile,       // wo.dat is a folder or a device
    NoLastNumber,   // the last five bytes are not a work-order number
    Full,           // the last work order is 99999
    NotANumber,     // a number outside 10000..99999 was asked for (number)
    NotSavable,     // the work order's number is outside 10000..99999 (number)
    ReadFailed,     // (error)
    WriteFailed,    // the write or its flush failed (error); the old record is back
    ShortWrite,     // only some of the record's bytes went out (written)
    JournalFailed,  // wo.dat-journal could not be written or removed (error)
    // Written, but its flush to the disk could not be confirmed (error): the
    // save holds all the same.
    Unconfirmed,
    // A new work order's place holds a record already: wo.dat's last number
    // is behind its records (number). Nothing was written.
    Occupied,
};

// What went wrong, for the message on row 25.
struct WorkOrderProblem {
    WorkOrderFault fault = WorkOrderFault::None;
    int error = 0;         // the system's errno
    long long number = 0;  // the work order concerned
    long written = 0;      // ShortWrite: the bytes that went out
};

// The message for row 25, at most 80 characters, into text.
void DescribeWorkOrderProblem(const WorkOrderProblem& problem, char* text, std::size_t size);

// 10000 to 99999: the numbers the record layout holds.
constexpr bool IsWorkOrderNumber(long long number) {
    return number >= kFirstWorkOrder && number <= kLastWorkOrder;
}

// The number of the last record: the five bytes at the end of the file,
// leading blanks skipped. It must be a work-order number.
bool ReadLastWorkOrderNumber(std::int32_t& last, WorkOrderProblem& problem);

// Clears every text field and, unless the file is full or its last number
// cannot be read, sets the number to the one after the last. Writes nothing:
// the number is used up only when its record is written.
bool TakeNextWorkOrderNumber(WorkOrder& order, WorkOrderProblem& problem);

// Fills the twenty fields from record number as a text stream reads them
// (ReadWorkOrderFields); fields past the end of the file are left as they
// were, so a caller that wants them blank clears first. The order's number
// is not touched.
bool ReadWorkOrder(std::int32_t number, WorkOrder& order, WorkOrderProblem& problem);

// Writes the order's 830 bytes at its number's position with one positioned
// write under the undo journal (record_journal.h), then syncs. The file must
// exist; a record past its end extends it, leaving the bytes between as the
// file system supplies them. True when every byte went out and the record
// is in the file; a write that failed is undone. When only the last flush
// (of the folder, or the file's close) failed, the record holds and it is
// true all the same, with problem.fault Unconfirmed to be said: saving it
// again as a new work order would make a second one.
bool WriteWorkOrder(const WorkOrder& order, WorkOrderProblem& problem);

// The save of a new work order: as WriteWorkOrder, but only where no record
// stands (past the end of the file, or a gap of NULs and blanks). A number
// taken from a damaged end of the file that names a stored record is
// refused as Occupied, and nothing is written.
bool WriteNewWorkOrder(const WorkOrder& order, WorkOrderProblem& problem);

// The first fields of one record (NAME to TECH unless more were asked for)
// as ReadWorkOrder reads them; a field past the end of the file reads
// blank. The views last until the step returns.
struct ScannedWorkOrder {
    std::int32_t number = 0;
    std::string_view fields[kWorkOrderFieldCount];
    bool plain = false;  // every field whole, with neither a NUL nor a line end in it
};

// Calls step once per record from 10001 to the last, in ascending order,
// with its first fieldCount fields; the base record 10000 is never handed
// over.
using WorkOrderScanStep = void (*)(void* context, const ScannedWorkOrder& record);
bool ScanWorkOrders(WorkOrderScanStep step, void* context, WorkOrderProblem& problem,
                    int fieldCount = kScannedFieldCount);

// Every record place of wo.dat as it stands, for the checks and the export:
// from the base record up to the end of the file, each with its number by
// place, its offset and the bytes the file holds of its 830 (fewer only at
// the end). The file is opened for reading only; fileSize is its length.
struct WorkOrderBytes {
    std::int32_t number;
    std::int64_t offset;
    std::string_view bytes;
};
using WorkOrderBytesStep = void (*)(void* context, const WorkOrderBytes& record);
bool ReadEveryWorkOrderRecord(WorkOrderBytesStep step, void* context, std::int64_t& fileSize,
                              WorkOrderProblem& problem);

}  // namespace wrench::app
