// SPDX-License-Identifier: Apache-2.0
#include "app/tools/check_tool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_layout.h"
#include "app/tools/shop_tool.h"
#include "app/tools/tool_options.h"
#include "app/workorders/work_order_file.h"

namespace wrench::app {

namespace {

// Walks the records of the work-order file and two invoice files, prints a line for each thing
// found wrong and turns the tally into an exit status. Each file gets its own FileCheck, which
// travels as a void pointer through the record reader to CheckWorkOrder or CheckInvoice and from
// there to SayFlaw. Those callbacks judge single records; the length and the last bytes are judged
// afterwards, once the reader has given the file's size. Totals gather in one CheckResult, where a
// file that could not be read outranks any number of findings.
constexpr const char* kCheckUsage =
    "usage: wrench check DIR\n"
    "\n"
    "Reads every record of wo.dat, inv.dat and 40000.dat in the installation DIR\n"
    "and lists, with the file, the record number and the byte offset, what the\n"
    "program's own writes never leave: a record number that is not the record's\n"
    "own, a number field that is no number, runs past its width or holds more\n"
    "than its field keeps, a line end where the layout has none, a file whose\n"
    "length does not fit its layout, and a file whose last bytes are not the\n"
    "last record's number. A record lying all zero in a hole (the program leaves\n"
    "one when it saves a number past the end) is counted, not listed. Nothing\n"
    "is changed: the files are only read.\n"
    "\n"
    "Exit status: 0 when every file is clean, 1 when something was found, 2 for\n"
    "a usage error, a directory that is no installation, a file the system\n"
    "cannot read (named with its reason; no finding is made from such a read)\n"
    "or a listing that cannot be written to standard output.\n";

// The findings of one file, said as they come.
struct FileCheck {
    const char* file;
    const InvoiceLayout* layout = nullptr;  // an invoice file's
    std::int32_t number = 0;                // the record being checked
    std::int64_t offset = 0;                // where it starts
    // Counts the records handed to the callback, holes and cut-short ones included.
    long records = 0;
    long holes = 0;
    long findings = 0;

    // Prints one finding and counts it, so a finding printed any other way would be missing from
    // the summary and the exit status. In the format attribute the hidden object pointer is
    // argument 1, which makes the format 4 and its first value 5.
    void say(std::int32_t record, std::int64_t at, const char* format, ...)
        __attribute__((format(printf, 4, 5))) {
        char text[160];
        va_list arguments;
        va_start(arguments, format);
        // Longer text is cut to 159 characters and still ends in a null.
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        std::printf("%s: record %ld at byte %lld: %s\n", file, static_cast<long>(record),
                    static_cast<long long>(at), text);
        ++findings;
    }
};

// Turns one flaw into a finding. The flaw's offset counts from the start of its record, so a flaw
// 20 bytes into a record at byte 300 is listed at byte 320. The record's number and offset must
// already be set in the FileCheck.
void SayFlaw(void* context, const RecordFlawAt& flaw) {
    FileCheck& check = *static_cast<FileCheck*>(context);
    const std::int64_t at = check.offset + flaw.offset;
    // There is no default, so a kind of flaw added without a case here would be neither listed nor
    // counted.
    switch (flaw.flaw) {
        case RecordFlaw::LineEnd:
            check.say(check.number, at, "a line end in %s, where the layout has none", flaw.field);
            return;
        case RecordFlaw::NotANumber:
            check.say(check.number, at, "%s is not a number", flaw.field);
            return;
        case RecordFlaw::NotItsWidth:
            check.say(check.number, at,
                      "%s does not fit its width: its line end is not at its place", flaw.field);
            return;
        case RecordFlaw::BeyondMemory:
            check.say(check.number, at, "%s holds %lld, more than its field keeps", flaw.field,
                      flaw.value);
            return;
        case RecordFlaw::NotItsNumber:
            check.say(check.number, at, "%s holds %lld, not the record's own number", flaw.field,
                      flaw.value);
            return;
    }
}

bool IsHole(const char* bytes, std::size_t size) {
    // Records as written begin with a printable character.
    if (size == 0 || bytes[0] != 0) return false;
    // Compares each byte with the one after it: as the first is zero, all being equal means all
    // are zero. The ranges overlap, which memcmp allows because it only reads.
    return std::memcmp(bytes, bytes + 1, size - 1) == 0;
}

// The length a file of whole records has: a record's bytes after every
// stride, and then either nothing (the last record) or its gap.
void CheckLength(FileCheck& check, std::int64_t size, int content, int stride, std::int32_t base,
                 std::int32_t lastNumber) {
    // With content 10 and stride 12, 22 bytes give (22 + 2) / 12 = 2 records and a fitting length
    // of 12 + 10 = 22. At 25 bytes it is still 2 records and 22, so the length is a finding,
    // placed at record base + 2, byte 24.
    const std::int64_t records = (size + stride - content) / stride;
    const std::int64_t fitting = records == 0 ? 0 : (records - 1) * stride + content;
    if (size == 0) {
        check.say(base, 0, "the file is empty: the base record is missing");
    } else if (size != fitting) {
        const std::int64_t last = size / stride;
        check.say(static_cast<std::int32_t>(base + last), last * stride,
                  "the file's length %lld does not fit records of %d bytes %d apart",
                  static_cast<long long>(size), content, stride);
    }
    // A separate test, so a file can have both a bad length and too many records. With base 1 and
    // last number 99, 100 records end at number 100, and the finding names record 100 at byte 99 *
    // stride.
    if (records > 0 && base + records - 1 > lastNumber)
        check.say(lastNumber + 1, static_cast<std::int64_t>(lastNumber + 1 - base) * stride,
                  "the file holds records past %ld", static_cast<long>(lastNumber));
}

void CheckWorkOrder(void* context, const WorkOrderBytes& record) {
    FileCheck& check = *static_cast<FileCheck*>(context);
    ++check.records;
    if (record.bytes.size() < static_cast<std::size_t>(kWorkOrderContent))
        return;  // the length says it
    // Must come before the flaw search, which would otherwise be run over the zeros of a record
    // that is to be counted, not listed.
    if (IsHole(record.bytes.data(), record.bytes.size())) {
        ++check.holes;
        return;
    }
    check.number = record.number;
    check.offset = record.offset;
    FindWorkOrderFlaws(record.bytes, record.number, SayFlaw, &check);
}

// Needs the layout set in the FileCheck, as CheckInvoices does; it is null for work orders.
void CheckInvoice(void* context, const InvoiceBytes& record) {
    FileCheck& check = *static_cast<FileCheck*>(context);
    ++check.records;
    const InvoiceLayout& layout = *check.layout;
    // A record cut short by the end of the file is left to CheckLength, so the flaw search gets
    // whole records only.
    if (record.size < static_cast<std::size_t>(layout.recordLength)) return;
    if (IsHole(record.bytes, record.size)) {
        ++check.holes;
        return;
    }
    check.number = record.number;
    check.offset = record.offset;
    FindInvoiceRecordFlaws(layout, record.bytes, record.number, SayFlaw, &check);
}

void Summarise(const FileCheck& check) {
    std::printf("%s: %ld records, %ld in holes, %ld findings\n", check.file, check.records,
                check.holes, check.findings);
}

// A file the system cannot read is no finding about its records: the check
// could not be made, so it is named with the reason and the tool ends with
// exit 2. A file it can read that holds no records it knows is a finding.
struct CheckResult {
    long findings = 0;
    bool unreadable = false;
};

// Goes to standard error, apart from the listing, and does not stop the checks of the other files.
void SayUnreadable(CheckResult& result, const char* text) {
    std::fprintf(stderr, "wrench check: %s\n", text);
    result.unreadable = true;
}

void CheckWorkOrders(CheckResult& result) {
    FileCheck check{kWorkOrderFile};
    std::int64_t size = 0;
    WorkOrderProblem problem;
    char text[96];
    if (!ReadEveryWorkOrderRecord(CheckWorkOrder, &check, size, problem)) {
        DescribeWorkOrderProblem(problem, text, sizeof text);
        // Findings already printed for this file stay in the listing, but it gets no summary and
        // adds nothing to the total; the exit status is 2 anyway.
        if (problem.error != 0) return SayUnreadable(result, text);
        check.say(kFirstWorkOrder, 0, "%s", text);
    } else {
        CheckLength(check, size, kWorkOrderContent, kWorkOrderStride, kFirstWorkOrder,
                    kLastWorkOrder);
        std::int32_t last = 0;
        // An empty file has been reported by CheckLength, so its tail is not tried as well.
        if (size > 0 && !ReadLastWorkOrderNumber(last, problem)) {
            DescribeWorkOrderProblem(problem, text, sizeof text);
            if (problem.error != 0) return SayUnreadable(result, text);
            // Names the record that holds the last byte, hence size - 1: with a stride of 100, a
            // 200-byte file ends in record base + 1, where size / stride would name the one after
            // it.
            check.say(static_cast<std::int32_t>(kFirstWorkOrder + (size - 1) / kWorkOrderStride),
                      size < kWorkOrderNumberWidth ? 0 : size - kWorkOrderNumberWidth,
                      "the last %d bytes are not a work-order number", kWorkOrderNumberWidth);
        }
    }
    Summarise(check);
    result.findings += check.findings;
}

void CheckInvoices(const InvoiceLayout& layout, CheckResult& result) {
    FileCheck check{layout.fileName, &layout};
    std::int64_t size = 0;
    FileProblem problem;
    if (!ReadEveryInvoiceRecord(layout, CheckInvoice, &check, size, problem)) {
        if (problem.error != 0) return SayUnreadable(result, problem.text);
        check.say(layout.base, 0, "%s", problem.text);
    } else {
        CheckLength(check, size, layout.recordLength, layout.recordLength, layout.base,
                    kLastInvoiceNumber);
        std::int32_t last = 0;
        // Places and words the finding only; ReadLastInvoiceNumber does the reading. A 207-byte
        // file is reported at byte 200, one shorter than 7 bytes at byte 0.
        constexpr int kTail = 7;
        if (size > 0 && !ReadLastInvoiceNumber(layout, last, problem)) {
            if (problem.error != 0) return SayUnreadable(result, problem.text);
            check.say(static_cast<std::int32_t>(layout.base + (size - 1) / layout.recordLength),
                      size < kTail ? 0 : size - kTail, "the last %d bytes are not a %s number",
                      kTail, layout.kind);
        }
    }
    Summarise(check);
    result.findings += check.findings;
}

}  // namespace

int RunCheckTool(int argc, char** argv) {
    ToolArguments arguments;
    if (const int status = ReadToolArguments("check", {}, kCheckUsage, argc, argv, arguments);
        status != kGoOn)
        return status;
    std::string directory;
    if (const std::string problem = TheOneDirectory(arguments, directory); !problem.empty())
        return ToolUsageError("check", problem.c_str());
    // The checks below are given no directory, so this has to succeed before them.
    if (!EnterInstallation("check", directory)) return 2;
    CheckResult result;
    CheckWorkOrders(result);
    CheckInvoices(kServiceInvoiceLayout, result);
    CheckInvoices(kStandaloneInvoiceLayout, result);
    // A listing that was lost is no answer, clean or not.
    if (!FinishStandardOutput("check") || result.unreadable) return 2;
    // Output is finished before the unreadable flag is looked at, so the listing is completed even
    // when the status will be 2. Only a full listing of files that could all be read gets as far
    // as 0 or 1.
    return result.findings == 0 ? 0 : 1;
}

}  // namespace wrench::app
