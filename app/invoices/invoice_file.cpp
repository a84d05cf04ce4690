// SPDX-License-Identifier: Apache-2.0
#include "app/invoices/invoice_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/common/record_journal.h"
#include "platform/descriptor.h"
#include "platform/io.h"

namespace wrench::app {

namespace {

// The last number stands in the last seven bytes: five digits and CR LF.
constexpr int kLastNumberBytes = 7;

using platform::Descriptor;

void Say(FileProblem& problem, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats a message into problem.text; vsnprintf cuts it at 80 characters and the terminating NUL.
// It leaves problem.error alone, so read failures set that separately.
void Say(FileProblem& problem, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(problem.text, sizeof problem.text, format, arguments);
    va_end(arguments);
}

// A read the system refused: the message, and the errno that tells it
// from a file that holds something wrong.
void SayCannotRead(FileProblem& problem, const char* file, int error) {
    problem.error = error;
    Say(problem, "%s cannot be read: %s", file, std::strerror(problem.error));
}

// Returns the descriptor, or a negative value with the problem already said, so callers only have
// to test the sign.
int OpenForReading(const InvoiceLayout& layout, FileProblem& problem) {
    const int fd = ::open(layout.fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) SayCannotRead(problem, layout.fileName, errno);
    return fd;
}

// Reads up to size bytes at offset into out, got of them: fewer only at the
// end of the file. False with the problem said when the read failed.
bool ReadFileAt(const InvoiceLayout& layout, int fd, char* out, std::size_t size,
                std::int64_t offset, std::size_t& got, FileProblem& problem) {
    const int error = platform::ReadAt(fd, out, size, static_cast<off_t>(offset), got);
    if (error != 0) SayCannotRead(problem, layout.fileName, error);
    return error == 0;
}

// The number in the last seven bytes: blanks, digits, then nothing but
// white space. -1 when that is not what stands there.
std::int64_t ParseLastNumber(const char* bytes, int size) {
    // For "40012" and CR LF this gives 40012, and a shorter number may have blanks before it. A
    // digit after a blank, as in "12 34", gives -1. The range is not checked here: seven digits in
    // a row parse as a number, and the caller has to refuse it.
    int at = 0;
    while (at < size && bytes[at] == ' ') ++at;
    std::int64_t value = 0;
    int digits = 0;
    for (; at < size && bytes[at] >= '0' && bytes[at] <= '9'; ++at, ++digits)
        value = value * 10 + (bytes[at] - '0');
    if (digits == 0) return -1;
    for (; at < size; ++at)
        if (bytes[at] != '\r' && bytes[at] != '\n' && bytes[at] != ' ') return -1;
    return value;
}

// The file's last number, base to 99999; false with the problem said.
bool FindLastNumber(const InvoiceLayout& layout, int fd, std::int32_t& last, FileProblem& problem) {
    // Only the tail of the file is read, so the cost does not grow with the number of records. It
    // relies on each record ending in its own number.
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        SayCannotRead(problem, layout.fileName, errno);
        return false;
    }
    char tail[kLastNumberBytes];
    std::size_t got = 0;
    // A file shorter than seven bytes skips the read, which would otherwise start at a negative
    // offset. got then stays 0 and the file is refused below like any other bad ending.
    if (status.st_size >= kLastNumberBytes &&
        !ReadFileAt(layout, fd, tail, sizeof tail, status.st_size - kLastNumberBytes, got, problem))
        return false;
    // A short read also becomes -1, so a single range check covers a short file, unreadable text
    // and a number outside the layout's range.
    const std::int64_t number = got == sizeof tail ? ParseLastNumber(tail, kLastNumberBytes) : -1;
    if (!IsInvoiceNumber(layout, number)) {
        Say(problem, "%s does not end in a %s number; nothing was written", layout.fileName,
            layout.kind);
        return false;
    }
    last = static_cast<std::int32_t>(number);
    return true;
}

void SayNotANumber(const InvoiceLayout& layout, std::int64_t number, FileProblem& problem) {
    Say(problem, "No %s %lld: the numbers run from %ld to %ld", layout.kind,
        static_cast<long long>(number), static_cast<long>(layout.base),
        static_cast<long>(kLastInvoiceNumber));
}

// The record is in the file; that it reached the disk is not confirmed.
// Worded as the work orders word it; the number tells the kind, and the
// reason keeps its room on row 25.
void SayUnconfirmed(const InvoiceRecord& record, int error, FileProblem& problem) {
    problem.error = error;
    Say(problem, "Invoice %ld may not have reached the disk: %s", static_cast<long>(record.number),
        RecordWriteReason(error));
}

// What a write under the journal that did not simply succeed says; true
// when the record is in the file all the same.
bool SayWriteFault(const InvoiceRecord& record, const RecordWriteResult& result,
                   FileProblem& problem) {
    // Write calls this for faults other than None. The result becomes the result of the whole
    // save, so only a fault that leaves the record in the file may return true.
    const InvoiceLayout& layout = record.layout();
    switch (result.fault) {
        case RecordWriteFault::None:
            return true;
        case RecordWriteFault::Unconfirmed:
            SayUnconfirmed(record, result.error, problem);
            return true;
        case RecordWriteFault::Occupied:
            Say(problem, "Not saved: %ld is already in %s; its end is damaged: run wrench check",
                static_cast<long>(record.number), layout.fileName);
            return false;
        case RecordWriteFault::Journal:
            Say(problem, "Not saved: %s%s: %s", layout.fileName, kJournalSuffix,
                RecordWriteReason(result.error));
            return false;
        case RecordWriteFault::ShortWrite:
            Say(problem, "Not saved: %s took only %ld of the record's %d bytes", layout.fileName,
                result.written, layout.recordLength);
            return false;
        // These two share the general message after the switch, which gives the system's reason.
        case RecordWriteFault::Write:
        case RecordWriteFault::Sync:
            break;
    }
    Say(problem, "Not saved: %s: %s", layout.fileName, RecordWriteReason(result.error));
    return false;
}

// Writes record at its place under the journal; see WriteInvoice.
bool Write(const InvoiceRecord& record, RecordPlace place, FileProblem& problem) {
    // Clears what an earlier call left, because callers take any text found here after a
    // successful write as a warning.
    problem = {};
    const InvoiceLayout& layout = record.layout();
    // Has to come before the offset is computed from the number, since a number below the base
    // would point outside the file's records.
    if (!IsInvoiceNumber(layout, record.number)) {
        Say(problem, "Not saved: %ld is not a %s number (%ld to %ld)",
            static_cast<long>(record.number), layout.kind, static_cast<long>(layout.base),
            static_cast<long>(kLastInvoiceNumber));
        return false;
    }
    char bytes[kLongestInvoiceRecord];
    int refused = 0;
    // The whole record is formatted before the file is opened, so a value that does not fit cannot
    // leave half a record behind. refused is the index of the offending field; an index past the
    // record's values means the invoice number itself, hence the choice in the message.
    if (!FormatRecordBytes(record, bytes, &refused)) {
        Say(problem, "Not saved: %s %ld does not fit its field in %s", layout.numbers[refused].name,
            static_cast<long>(refused < record.valueCount() ? record.value(refused)
                                                            : record.number),
            layout.fileName);
        return false;
    }
    // The file must exist: a missing one is an installation fault, not a new file.
    Descriptor file(::open(layout.fileName, O_RDWR | O_CLOEXEC));
    if (file.get() < 0) {
        Say(problem, "Not saved: %s: %s", layout.fileName, std::strerror(errno));
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(layout.recordLength);
    // place is the one difference between the two public writes: Any replaces what stands there,
    // Blank refuses an occupied place.
    const RecordWriteResult result =
        WriteRecordUnderJournal(file.get(), layout.fileName, bytes, size,
                                static_cast<off_t>(RecordOffset(layout, record.number)), place);
    if (result.fault != RecordWriteFault::None) return SayWriteFault(record, result, problem);
    // The record is on the disk; a close that fails leaves that unconfirmed.
    if (!file.close()) SayUnconfirmed(record, errno, problem);
    return true;
}

}  // namespace

// The record is cleared before the file is looked at, so it is empty after a refusal too. The
// number is not reserved: the file is only read, and a second call before the invoice is written
// gives the same one.
bool TakeNextInvoiceNumber(InvoiceRecord& record, FileProblem& problem) {
    record.clear();
    const InvoiceLayout& layout = record.layout();
    Descriptor file(OpenForReading(layout, problem));
    if (file.get() < 0) return false;
    std::int32_t last = 0;
    if (!FindLastNumber(layout, file.get(), last, problem)) return false;
    // Without this check the next number would be one past the highest that a record may have.
    if (last == kLastInvoiceNumber) {
        Say(problem, "%s is full: %ld is the last %s number", layout.fileName,
            static_cast<long>(kLastInvoiceNumber), layout.kind);
        return false;
    }
    record.number = last + 1;
    return true;
}

bool ReadLastInvoiceNumber(const InvoiceLayout& layout, std::int32_t& last, FileProblem& problem) {
    Descriptor file(OpenForReading(layout, problem));
    return file.get() >= 0 && FindLastNumber(layout, file.get(), last, problem);
}

// Goes by position alone and does not look at the numbers stored in the records, so it also works
// on a file whose end is damaged. The bytes handed to step lie in a buffer that the next chunk
// overwrites; a step that needs them later must copy them.
bool ReadEveryInvoiceRecord(const InvoiceLayout& layout, InvoiceBytesStep step, void* context,
                            std::int64_t& fileSize, FileProblem& problem) {
    Descriptor file(OpenForReading(layout, problem));
    if (file.get() < 0) return false;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        SayCannotRead(problem, layout.fileName, errno);
        return false;
    }
    fileSize = status.st_size;
    // A chunk is a whole number of records, so no record is split between two reads.
    constexpr int kChunkRecords = 256;
    const std::size_t length = static_cast<std::size_t>(layout.recordLength);
    const std::size_t chunk = kChunkRecords * length;
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(chunk);
    for (std::int64_t first = 0; first < fileSize; first += static_cast<std::int64_t>(chunk)) {
        std::size_t have = 0;
        if (!ReadFileAt(layout, file.get(), buffer.get(), chunk, first, have, problem))
            return false;
        for (std::size_t at = 0; at < have; at += length) {
            // The place gives the number: the record at offset 0 is the base, the one a record
            // length further is base + 1.
            const std::int64_t offset = first + static_cast<std::int64_t>(at);
            step(context, {static_cast<std::int32_t>(layout.base + offset / layout.recordLength),
                           offset, buffer.get() + at, have - at < length ? have - at : length});
        }
        // A short read means the end of the file, even if it has shrunk since its size was taken.
        if (have < chunk) break;
    }
    return true;
}

// The record is changed only after the read has succeeded, so a refusal leaves the caller's
// invoice as it was. A place past the end of the file is no failure: got is 0 and the parser is
// handed no bytes.
bool ReadInvoice(InvoiceRecord& record, std::int32_t number, FileProblem& problem) {
    const InvoiceLayout& layout = record.layout();
    if (!IsInvoiceNumber(layout, number)) {
        SayNotANumber(layout, number, problem);
        return false;
    }
    Descriptor file(OpenForReading(layout, problem));
    if (file.get() < 0) return false;
    char bytes[kLongestInvoiceRecord];
    std::size_t got = 0;
    if (!ReadFileAt(layout, file.get(), bytes, static_cast<std::size_t>(layout.recordLength),
                    RecordOffset(layout, number), got, problem))
        return false;
    record.number = number;
    ParseInvoiceRecord(bytes, got, record);
    return true;
}

bool WriteInvoice(const InvoiceRecord& record, FileProblem& problem) {
    return Write(record, RecordPlace::Any, problem);
}

bool WriteNewInvoice(const InvoiceRecord& record, FileProblem& problem) {
    return Write(record, RecordPlace::Blank, problem);
}

// Must succeed before the first next or nextText. The last number is taken once, here, so records
// appended during the scan are not visited.
bool InvoiceScan::open(FileProblem& problem) {
    fd_ = platform::Descriptor(OpenForReading(layout_, problem));
    if (fd_.get() < 0) return false;
    if (!FindLastNumber(layout_, fd_.get(), last_, problem)) return false;
    next_ = layout_.base + 1;
    // An empty buffer that begins at the next number makes the first step fill it.
    bufferFirst_ = next_;
    bufferRecords_ = 0;
    return true;
}

// Called with next_ at most last_, so at least one record is wanted. With 300 records to scan, the
// first fill asks for 256 and the second for 44. Overwriting the buffer invalidates fields given
// out earlier.
bool InvoiceScan::fill(FileProblem& problem) {
    bufferFirst_ = next_;
    const std::int32_t left = last_ - next_ + 1;
    bufferRecords_ = left < kBufferedRecords ? static_cast<int>(left) : kBufferedRecords;
    const std::size_t want = static_cast<std::size_t>(bufferRecords_) * layout_.recordLength;
    return ReadFileAt(layout_, fd_.get(), buffer_.get(), want, RecordOffset(layout_, bufferFirst_),
                      bufferBytes_, problem);
}

// At the end it returns false without touching problem, while a failed read says why. A caller
// tells the two apart by an empty problem.text, which must therefore be empty beforehand.
bool InvoiceScan::step(std::int32_t& number, FileProblem& problem) {
    if (fd_.get() < 0 || next_ > last_) return false;
    if (next_ >= bufferFirst_ + bufferRecords_ && !fill(problem)) return false;
    const std::size_t length = static_cast<std::size_t>(layout_.recordLength);
    const std::size_t start = static_cast<std::size_t>(next_ - bufferFirst_) * length;
    // The file may hold fewer bytes than were asked for. With records of 100 bytes and 250 read,
    // the starts 0, 100, 200 and 300 give sizes 100, 100, 50 and 0.
    currentSize_ =
        start >= bufferBytes_ ? 0 : (bufferBytes_ - start < length ? bufferBytes_ - start : length);
    current_ = buffer_.get() + start;
    number = next_++;
    return true;
}

bool InvoiceScan::next(InvoiceFields& fields, std::int32_t& number, FileProblem& problem) {
    if (!step(number, problem)) return false;
    ReadInvoiceFields(layout_, current_, currentSize_, fields);
    return true;
}

// Moves through the same records as next, so the two may be mixed in one scan. It spares reading
// the numbers of records that a search passes over.
bool InvoiceScan::nextText(InvoiceFields& fields, std::int32_t& number, FileProblem& problem) {
    if (!step(number, problem)) return false;
    ReadInvoiceTextFields(layout_, current_, currentSize_, fields);
    return true;
}

// Reads the current record again from the buffer without advancing, so it has to be called before
// the next step, which may refill that buffer. It fills the text fields as well.
void InvoiceScan::readNumbers(InvoiceFields& fields) const {
    ReadInvoiceFields(layout_, current_, currentSize_, fields);
}

}  // namespace wrench::app
