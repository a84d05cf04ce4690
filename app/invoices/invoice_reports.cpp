// SPDX-License-Identifier: Apache-2.0
#include "app/invoices/invoice_reports.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/common/report_file.h"
#include "app/common/session.h"
#include "app/invoices/invoice_amounts.h"
#include "app/invoices/invoices.h"
#include "platform/files.h"

namespace wrench::app {

namespace {

// A report file written as a text stream writes it: each "\n" goes out as
// CR LF. The lines of invoices are put together here, as their formats
// would print them, straight into the report's buffer (report_file.h),
// which builds the file whole.
class ReportFile {
  public:
    explicit ReportFile(const char* name) : writer_(name, kBufferSize) { room(); }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // A heading or the total line.
    void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[kLongestLine];
        va_list arguments;
        va_start(arguments, format);
        const int length = std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        room();
        if (length > 0) bytes(text, std::min(static_cast<std::size_t>(length), sizeof text - 1));
    }

    // Makes room for the longest line.
    void room() {
        writer_.used(used_);
        buffer_ = writer_.room(2 * kLongestLine);
        used_ = 0;
    }
    void bytes(const char* text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (text[i] == '\n') buffer_[used_++] = '\r';
            buffer_[used_++] = text[i];
        }
    }
    void literal(std::string_view text) { bytes(text.data(), text.size()); }
    // A text field as "%s" prints it: up to its first NUL.
    void field(const InvoiceFields::Text& text) {
        int i = 0;
        for (; i < text.length && text.at[i] != 0; ++i) {
            if (text.at[i] == '\n') buffer_[used_++] = '\r';
            buffer_[used_++] = text.at[i];
        }
        if (i == text.length && text.lineEnd) literal("\n");
    }
    void number(long value) {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        unsigned long rest =
            negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[n++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (negative) digits[n++] = '-';
        while (n > 0) buffer_[used_++] = digits[--n];
    }
    void amount(std::int64_t cents, int width) {
        used_ += static_cast<std::size_t>(FormatCents(cents, width, buffer_ + used_));
    }

    // Puts the whole report at its place; false when any write failed.
    bool finish() {
        writer_.used(used_);
        used_ = 0;
        return writer_.finish();
    }

    const char* name() const { return writer_.name(); }
    int error() const { return writer_.error(); }

  private:
    // A number, two dates, an amount and a name, each of which may double.
    static constexpr std::size_t kLongestLine = 256;
    static constexpr std::size_t kBufferSize = 64 * 1024;

    ReportWriter writer_;
    char* buffer_ = nullptr;  // room for the line being put together
    std::size_t used_ = 0;
};

void Say(const ReportProblems& problems, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void Say(const ReportProblems& problems, const char* format, ...) {
    if (problems.say == nullptr) return;
    char text[81];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    problems.say(problems.context, text);
}

// A place of NULs and blanks with every number 0 was never written: a hole,
// no invoice.
// The numbers are read only for a place whose text is blank.
bool NeverWritten(const InvoiceLayout& layout, const InvoiceScan& scan, InvoiceFields& fields) {
    for (int f = 0; f < static_cast<int>(layout.text.size()); ++f) {
        const InvoiceFields::Text text = fields.text(f);
        const std::string_view value(text.at, static_cast<std::size_t>(text.length));
        if (text.lineEnd || !HoldsNothingWritten(value)) return false;
    }
    scan.readNumbers(fields);
    const std::int32_t* values = fields.values;
    return std::all_of(values, values + layout.numbers.size() - 1,
                       [](std::int32_t v) { return v == 0; });
}

// Lists one kind; its open balances add up in total. False, with why in
// problem, when the scan could not go on.
bool ListKind(const InvoiceLayout& layout, ReportFile& open, ReportFile& paid,
              ReceivableTotal& total, FileProblem& problem) {
    const TextRoles& kind = layout.textRoles;
    InvoiceScan scan(layout);
    if (!scan.open(problem)) return false;
    InvoiceFields fields;
    std::int32_t number = 0;
    // A paid invoice's line takes no number: they are read for the open ones.
    while (scan.nextText(fields, number, problem)) {
        if (NeverWritten(layout, scan, fields)) continue;
        if (IsOpenInvoice(layout, fields)) {
            scan.readNumbers(fields);
            const std::int64_t balance = ComputeAmounts(layout, fields.values).balance;
            // "%ld   %s  %s      %8.2f   %s\n"
            open.room();
            open.number(number);
            open.literal("   ");
            open.field(fields.text(kind.completedDate));
            open.literal("  ");
            open.field(fields.text(kind.invoiceDate));
            open.literal("      ");
            open.amount(balance, 8);
            open.literal("   ");
            open.field(fields.text(kind.billName));
            open.literal("\n");
            total.add(balance);
        } else {
            // "%ld   %s  %s  %s   %s\n"
            paid.room();
            paid.number(number);
            paid.literal("   ");
            paid.field(fields.text(kind.completedDate));
            paid.literal("  ");
            paid.field(fields.text(kind.invoiceDate));
            paid.literal("  ");
            paid.field(fields.text(kind.paidDate));
            paid.literal("   ");
            paid.field(fields.text(kind.billName));
            paid.literal("\n");
        }
    }
    return problem.text[0] == 0;
}

// Builds both reports and puts each at its place; a file that cannot be
// scanned puts neither there (a list without its invoices, and a total
// without their balances, would look whole). The first problem met, or "".
void BuildBoth(char (&said)[81]) {
    // Both open totals start at 0 in every build.
    ReceivableTotal total;
    ReportFile open(kOpenInvoicesReport);
    ReportFile paid(kPaidInvoicesReport);
    open.put("\n\t\t\tReport of Open Invoices\n\n");
    open.put("Inv No  Compl Dt  Invce Dt    Balance Due  Customer Name\n");
    open.put("------  --------  --------    -----------  -------------\n");
    paid.put("\n\t\t\tReport of Paid Invoices\n\n");
    paid.put("Inv No  Compl Dt  Invce Dt  Date Pd   Customer Name\n");
    paid.put("------  --------  --------  --------  -------------\n");
    // Stand-alone invoices first, as the report has always listed them.
    for (const InvoiceLayout* layout : kInvoiceLayouts) {
        FileProblem problem;
        if (!ListKind(*layout, open, paid, total, problem)) {
            std::snprintf(said, sizeof said, "%s", problem.text);
            return;
        }
    }
    char amount[48];
    amount[FormatCents(total.cents, 11, amount)] = 0;
    open.put("\n\tTotal Accounts Receivable =  $%s\n\n\n", amount);
    for (ReportFile* file : {&open, &paid}) {
        if (!file->finish() && said[0] == '\0')
            std::snprintf(said, sizeof said, "%s cannot be written: %s", file->name(),
                          platform::HostFileReason(file->error()));
    }
}

}  // namespace

bool IsOpenInvoice(const InvoiceLayout& layout, const InvoiceFields& fields) {
    // Only a capital O is open; a blank, a new invoice's, counts as paid.
    const InvoiceFields::Text status = fields.text(layout.textRoles.status);
    return status.length > 0 && status.at[0] == 'O';
}

void WriteInvoiceReports(const ReportProblems& problems) {
    char said[81] = {};
    BuildBoth(said);
    // Said once the reports' files are closed or taken back: the message
    // waits for a key.
    if (said[0] != '\0') Say(problems, "%s", said);
}

void BuildInvoiceReports(Session& session) {
    session.runCommandLine("del *.inv");
    WriteInvoiceReports(
        {[](void* context, const char* text) { static_cast<Session*>(context)->showProblem(text); },
         &session});
}

}  // namespace wrench::app
