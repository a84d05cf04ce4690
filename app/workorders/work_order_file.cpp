// SPDX-License-Identifier: Apache-2.0
#include "app/workorders/work_order_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/common/record_journal.h"
#include "platform/descriptor.h"
#include "platform/io.h"

namespace wrench::app {

namespace {

// The record of work order N starts at (N - 10000) * 843, which 32 bits
// hold for every number the layout holds.
off_t PositionOf(std::int32_t number) {
    // Work order 10001 starts at 843 and 99999 at 89999 * 843 = 75869157.
    return static_cast<off_t>(WorkOrderOffset(number));
}

// Returns false in every case, so a caller can note the fault and give up in one statement. Number
// and written stay as they are and have to be set separately; an error left out is stored as 0,
// which clears an earlier one.
bool Fail(WorkOrderProblem& problem, WorkOrderFault fault, int error = 0) {
    problem.fault = fault;
    problem.error = error;
    return false;
}

// What the file says of a write that failed under the journal. A flush of
// the record that failed was undone: the work order was not saved.
struct WriteFaultRow {
    RecordWriteFault write;
    WorkOrderFault fault;
};

constexpr WriteFaultRow kWriteFaults[] = {
    {RecordWriteFault::None, WorkOrderFault::None},
    {RecordWriteFault::Journal, WorkOrderFault::JournalFailed},
    {RecordWriteFault::Write, WorkOrderFault::WriteFailed},
    {RecordWriteFault::ShortWrite, WorkOrderFault::ShortWrite},
    {RecordWriteFault::Sync, WorkOrderFault::WriteFailed},
    {RecordWriteFault::Unconfirmed, WorkOrderFault::Unconfirmed},
    {RecordWriteFault::Occupied, WorkOrderFault::Occupied},
};

WorkOrderFault FaultOfWrite(RecordWriteFault fault) {
    for (const WriteFaultRow& row : kWriteFaults)
        if (row.write == fault) return row.fault;
    // A fault without a row counts as a failed write, so one added later without a row here cannot
    // pass for a saved record.
    return WorkOrderFault::WriteFailed;
}

// wo.dat open for one operation; closed when it goes.
class OpenFile {
  public:
    // Only a regular file is opened; O_NONBLOCK keeps a FIFO of that name
    // from holding the open.
    bool open(int mode, WorkOrderProblem& problem) {
        // There is no O_CREAT among the flags: a missing wo.dat is reported as CannotOpen and
        // never created. errno is read right after the open, before another call can change it.
        file_ = platform::Descriptor(::open(kWorkOrderFile, mode | O_CLOEXEC | O_NONBLOCK));
        if (file_.get() < 0) return Fail(problem, WorkOrderFault::CannotOpen, errno);
        // Asks about the open descriptor and not the name, so the file checked is the very one
        // that is read or written afterwards.
        struct stat status;
        if (::fstat(file_.get(), &status) != 0)
            return Fail(problem, WorkOrderFault::CannotOpen, errno);
        // A folder can be opened for reading and is caught here; opening it for writing already
        // fails above.
        if (!S_ISREG(status.st_mode)) return Fail(problem, WorkOrderFault::NotAFile);
        // Taken once at the open; a file that grows or shrinks afterwards does not change it.
        size_ = status.st_size;
        return true;
    }
    // The close of a file that was written says whether the write held.
    bool close() { return file_.close(); }
    int fd() const { return file_.get(); }
    off_t size() const { return size_; }

    // Reads up to size bytes at position into buffer, got of them: fewer
    // only at the end of the file. False with the problem said on failure.
    bool readAt(char* buffer, std::size_t size, off_t position, std::size_t& got,
                WorkOrderProblem& problem) const {
        // The error comes back as the return value, 0 for none, and got tells how much of buffer
        // was filled.
        const int error = platform::ReadAt(file_.get(), buffer, size, position, got);
        return error == 0 || Fail(problem, WorkOrderFault::ReadFailed, error);
    }

  private:
    platform::Descriptor file_;
    off_t size_ = 0;
};

// Relies on the file ending right behind the last record's number, as it does when nothing is
// written after that record. With records 10000 and 10001 the file has 843 + 830 = 1673 bytes, and
// the five from 1668 on read "10001". last is set only on success.
bool LastNumberOf(const OpenFile& file, std::int32_t& last, WorkOrderProblem& problem) {
    char tail[kWorkOrderNumberWidth];
    // A shorter file would give a negative position below.
    if (file.size() < kWorkOrderNumberWidth) return Fail(problem, WorkOrderFault::NoLastNumber);
    std::size_t got = 0;
    if (!file.readAt(tail, sizeof tail, file.size() - kWorkOrderNumberWidth, got, problem))
        return false;
    std::int32_t number = 0;
    // A tail may parse and still be refused: "  123" is a number, but not a work-order number. The
    // comparison of got covers a file that became shorter since it was opened.
    if (got != sizeof tail || !ParseWorkOrderNumber({tail, sizeof tail}, number) ||
        !IsWorkOrderNumber(number))
        return Fail(problem, WorkOrderFault::NoLastNumber);
    last = number;
    return true;
}

// Records read at once by the scan.
constexpr int kScanRecords = 256;

// What a field past the end of the file reads as in the scan.
constexpr std::array<char, kLongestTextField> kBlanks = [] {
    // The scan hands out the first part of this array as the view of a blank field, so it has to
    // be as long as the widest field.
    std::array<char, kLongestTextField> blanks{};
    blanks.fill(' ');
    return blanks;
}();

// What a message names besides its fixed text, in the order of its conversions.
enum class Detail : unsigned char { None, Reason, Number, NumberAndReason, NumberAndWritten };

// detail has to match the conversions of format in number, order and type, since
// DescribeWorkOrderProblem picks the arguments by it alone; the compiler does not check a format
// taken from a table.
struct ProblemText {
    WorkOrderFault fault;
    Detail detail;
    const char* format;
};

// WorkOrderFault::None has no row and gets the fallback text.
constexpr ProblemText kProblemTexts[] = {
    {WorkOrderFault::CannotOpen, Detail::Reason, "wo.dat cannot be opened: %s"},
    {WorkOrderFault::NotAFile, Detail::None, "wo.dat is not a file: nothing was read or written"},
    {WorkOrderFault::NoLastNumber, Detail::None,
     "wo.dat does not end in a work-order number: nothing was written"},
    {WorkOrderFault::Full, Detail::None,
     "The work-order file is full: 99999 is the last work-order number"},
    {WorkOrderFault::NotANumber, Detail::Number,
     "%lld is not a work-order number: they run from 10000 to 99999"},
    {WorkOrderFault::NotSavable, Detail::Number,
     "Work order %lld was not saved: work orders run from 10000 to 99999"},
    {WorkOrderFault::ReadFailed, Detail::Reason, "wo.dat cannot be read: %s"},
    {WorkOrderFault::WriteFailed, Detail::NumberAndReason, "Work order %lld was not saved: %s"},
    {WorkOrderFault::ShortWrite, Detail::NumberAndWritten,
     "Work order %lld was not saved: only %ld of its 830 bytes were written"},
    {WorkOrderFault::JournalFailed, Detail::NumberAndReason,
     "Work order %lld not saved: its undo journal failed: %s"},
    {WorkOrderFault::Unconfirmed, Detail::NumberAndReason,
     "Work order %lld may not have reached the disk: %s"},
    {WorkOrderFault::Occupied, Detail::Number,
     "Not saved: %lld is already in wo.dat; its end is damaged: run wrench check"},
};

// Writes the order at its place under the journal; see WriteWorkOrder.
bool Write(const WorkOrder& order, RecordPlace place, WorkOrderProblem& problem) {
    // Starts from a clean problem, so that a fault, error or byte count from an earlier call
    // cannot show up in this one. The number follows at once because most messages for a failed
    // save name it.
    problem = {};
    problem.number = order.number;
    char record[kWorkOrderContent];
    // Formatted before the file is opened: a number outside the range never gets as far as wo.dat.
    if (!FormatWorkOrderRecord(order, record)) return Fail(problem, WorkOrderFault::NotSavable);
    OpenFile file;
    if (!file.open(O_RDWR, problem)) return false;
    const RecordWriteResult result = WriteRecordUnderJournal(
        file.fd(), kWorkOrderFile, record, sizeof record, PositionOf(order.number), place);
    // Set before the fault is looked at, because the message for a short write names this count.
    problem.written = result.written;
    const WorkOrderFault fault = FaultOfWrite(result.fault);
    if (fault == WorkOrderFault::Unconfirmed) {
        // The false from Fail is dropped on purpose: the fault is noted for the message, but the
        // record is in the file and the save counts as done.
        Fail(problem, fault, result.error);
        return true;
    }
    if (fault != WorkOrderFault::None) return Fail(problem, fault, result.error);
    // The record is on the disk; a close that fails leaves that unconfirmed.
    if (!file.close()) Fail(problem, WorkOrderFault::Unconfirmed, errno);
    // True also when the close failed, so a caller has to look at problem.fault as well as the
    // result.
    return true;
}

}  // namespace

// Finds the row of the fault and formats it with the arguments its detail names. A ShortWrite of
// work order 10001 with 400 bytes out reads "Work order 10001 was not saved: only 400 of its 830
// bytes were written". snprintf cuts a text that does not fit size.
void DescribeWorkOrderProblem(const WorkOrderProblem& problem, char* text, std::size_t size) {
    const long long number = problem.number;
    const char* reason = RecordWriteReason(problem.error);
    for (const ProblemText& row : kProblemTexts) {
        if (row.fault != problem.fault) continue;
        switch (row.detail) {
            case Detail::None:
                // These texts take no values and are printed through "%s", so a percent sign in
                // one would come out as it stands.
                std::snprintf(text, size, "%s", row.format);
                return;
            case Detail::Reason:
                std::snprintf(text, size, row.format, reason);
                return;
            case Detail::Number:
                std::snprintf(text, size, row.format, number);
                return;
            case Detail::NumberAndReason:
                std::snprintf(text, size, row.format, number, reason);
                return;
            case Detail::NumberAndWritten:
                std::snprintf(text, size, row.format, number, problem.written);
                return;
        }
    }
    // Reached when no row matches, as with a fault of None.
    std::snprintf(text, size, "wo.dat: no problem");
}

bool ReadLastWorkOrderNumber(std::int32_t& last, WorkOrderProblem& problem) {
    OpenFile file;
    // The last number is looked for only when the open succeeded; the file is closed when file
    // goes out of scope.
    return file.open(O_RDONLY, problem) && LastNumberOf(file, last, problem);
}

bool TakeNextWorkOrderNumber(WorkOrder& order, WorkOrderProblem& problem) {
    // Comes before anything that can fail, so the fields are blank even when no number could be
    // taken; order.number then keeps its old value.
    order.clearFields();
    std::int32_t last = 0;
    if (!ReadLastWorkOrderNumber(last, problem)) return false;
    problem.number = last;
    if (last == kLastWorkOrder) return Fail(problem, WorkOrderFault::Full);
    // Nothing is reserved by this: with 10041 as the last number the order gets 10042, and so does
    // a second call made before that record is written.
    order.number = last + 1;
    return true;
}

// Does not reset problem.fault, so it tells something only after a false.
bool ReadWorkOrder(std::int32_t number, WorkOrder& order, WorkOrderProblem& problem) {
    problem.number = number;
    // Has to come before the position is computed: 9999 would give -843.
    if (!IsWorkOrderNumber(number)) return Fail(problem, WorkOrderFault::NotANumber);
    OpenFile file;
    if (!file.open(O_RDONLY, problem)) return false;
    char record[kWorkOrderContent];
    // A number past the end of the file is no failure: got is 0, the fields keep what they held,
    // and the result is true.
    std::size_t got = 0;
    if (!file.readAt(record, sizeof record, PositionOf(number), got, problem)) return false;
    // Only the got bytes are handed on, since the rest of record was never filled.
    ReadWorkOrderFields({record, got}, order, kWorkOrderFieldCount);
    return true;
}

bool WriteWorkOrder(const WorkOrder& order, WorkOrderProblem& problem) {
    // Any puts no condition on what stands at the place, which is what saving a changed work order
    // needs.
    return Write(order, RecordPlace::Any, problem);
}

bool WriteNewWorkOrder(const WorkOrder& order, WorkOrderProblem& problem) {
    return Write(order, RecordPlace::Blank, problem);
}

bool ScanWorkOrders(WorkOrderScanStep step, void* context, WorkOrderProblem& problem,
                    int fieldCount) {
    OpenFile file;
    std::int32_t last = 0;
    if (!file.open(O_RDONLY, problem) || !LastNumberOf(file, last, problem)) return false;
    const std::size_t span = static_cast<std::size_t>(FieldBytesOf(fieldCount));
    // The last record of a block needs only its first span bytes, not a whole stride: with the
    // default fields 255 * 843 + 172 = 215137 bytes.
    const std::size_t chunkSize =
        static_cast<std::size_t>(kScanRecords - 1) * kWorkOrderStride + span;
    // The buffer starts out uninitialized, so the code below must not look at bytes beyond got.
    const std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(chunkSize);
    ScannedWorkOrder record;
    // With only the base record in the file, last is 10000 and the loop does not run: the result
    // is true without a step.
    for (std::int32_t first = kFirstWorkOrder + 1; first <= last; first += kScanRecords) {
        // The last block takes what is left: up to 10300 the blocks are 10001 to 10256 and then 44
        // records from 10257.
        const int count = last - first + 1 < kScanRecords ? last - first + 1 : kScanRecords;
        const std::size_t wanted = static_cast<std::size_t>(count - 1) * kWorkOrderStride + span;
        std::size_t got = 0;
        // A read that fails in a later block returns false after the steps for the earlier blocks
        // have already run, so the caller may hold part of the records.
        if (!file.readAt(chunk.get(), wanted, PositionOf(first), got, problem)) return false;
        for (int i = 0; i < count; ++i) {
            const std::size_t at = static_cast<std::size_t>(i * kWorkOrderStride);
            // Bytes read from this record's start on; the comparison keeps the unsigned
            // subtraction from wrapping when the read ended before it.
            const std::size_t have = got > at ? got - at : 0;
            const char* bytes = chunk.get() + at;
            // The order of the two tests matters: the slicing is true only when all span bytes are
            // there, so the search for a NUL never runs into unread ones.
            record.plain = SliceWorkOrderFields({bytes, have < span ? have : span}, record.fields,
                                                fieldCount) &&
                           std::memchr(bytes, 0, span) == nullptr;
            // Needed only for a record cut off by the end of the file. With all span bytes present
            // no field comes out empty, because a line end shortens a field but still leaves it at
            // least that one byte.
            for (int f = 0; have < span && f < fieldCount; ++f)
                if (record.fields[f].empty())
                    record.fields[f] = {kBlanks.data(),
                                        static_cast<std::size_t>(kWorkOrderFields[f].width)};
            record.number = first + i;
            step(context, record);
        }
    }
    return true;
}

bool ReadEveryWorkOrderRecord(WorkOrderBytesStep step, void* context, std::int64_t& fileSize,
                              WorkOrderProblem& problem) {
    OpenFile file;
    if (!file.open(O_RDONLY, problem)) return false;
    // Set before the first read, so the caller has the length even when a read fails later.
    fileSize = file.size();
    // Whole strides, 256 * 843 = 215808 bytes, so that each block starts exactly at a record's
    // place.
    constexpr std::size_t kChunk = static_cast<std::size_t>(kScanRecords) * kWorkOrderStride;
    const std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(kChunk);
    for (std::int64_t first = 0; first < fileSize; first += static_cast<std::int64_t>(kChunk)) {
        std::size_t got = 0;
        if (!file.readAt(chunk.get(), kChunk, static_cast<off_t>(first), got, problem))
            return false;
        const std::size_t content = kWorkOrderContent;
        // Steps from place to place and leaves out the 13 bytes between records. The records are
        // handed over as they are, with no look at their contents.
        for (std::size_t at = 0; at < got; at += kWorkOrderStride) {
            // A file of 1000 bytes gives the base record whole and 1000 - 843 = 157 bytes of the
            // next.
            const std::size_t have = got - at < content ? got - at : content;
            const std::int64_t offset = first + static_cast<std::int64_t>(at);
            // The number comes from the place alone, whatever number the record itself holds:
            // offset 843 gives 10001. The bytes are a view into the block and are overwritten by
            // the next read.
            step(context, {static_cast<std::int32_t>(kFirstWorkOrder + offset / kWorkOrderStride),
                           offset,
                           {chunk.get() + at, have}});
        }
        // Less than a full block means the end of the file was reached, even if it lies before the
        // size taken at the open.
        if (got < kChunk) break;
    }
    return true;
}

}  // namespace wrench::app
