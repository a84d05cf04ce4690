#include "app/invoices/invoice_reports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/common/session.h"
#include "app/invoices/invoice_amounts.h"
#include "app/invoices/invoices.h"

namespace wrench::app {

namespace {

// A report file opened for appending as a text stream: each "\n" goes out
// as CR LF. Lines gather in a buffer and are appended a buffer at a time,
// so the files end the same as appending every line by itself.
class ReportFile {
  public:
    explicit ReportFile(const char* name) : name_(name) {}
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[256];  // the longest line: a number, two dates, an amount and a name
        va_list arguments;
        va_start(arguments, format);
        const int length = std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        const std::size_t size = length < 0 ? 0
                                 : static_cast<std::size_t>(length) < sizeof text
                                     ? static_cast<std::size_t>(length)
                                     : sizeof text - 1;
        // Every byte may double; make room for that before translating.
        if (used_ + 2 * size > sizeof buffer_) flush();
        for (std::size_t i = 0; i < size; ++i) {
            if (text[i] == '\n') buffer_[used_++] = '\r';
            buffer_[used_++] = text[i];
        }
    }

    // Appends what has gathered; false once any append failed (and nothing
    // more is appended then).
    bool flush() {
        if (!failed_ && used_ > 0) failed_ = !append();
        used_ = 0;
        return !failed_;
    }

    const char* name() const { return name_; }
    int error() const { return error_; }

  private:
    // One append of the buffer; false with error_ set when it failed.
    bool append() {
        const int fd = ::open(name_, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            error_ = errno;
            return false;
        }
        std::size_t written = 0;
        while (written < used_) {
            const ssize_t n = ::write(fd, buffer_ + written, used_ - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : ENOSPC;
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0 && error_ == 0) error_ = errno;
        return error_ == 0;
    }

    const char* name_;
    bool failed_ = false;
    int error_ = 0;
    std::size_t used_ = 0;
    char buffer_[64 * 1024];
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

// The fields a report line takes, for either kind.
struct ReportFields {
    const InvoiceLayout& layout;
    int status;
    int completed;
    int invoiced;
    int paidOn;
    int name;
};
constexpr ReportFields kReportKinds[] = {
    {kStandaloneInvoiceLayout, standalone::Status, standalone::CompDate, standalone::InvDate,
     standalone::PdDate, standalone::BillName},
    {kServiceInvoiceLayout, service::Status, service::CompDate, service::InvDate, service::PdDate,
     service::BillName},
};

// Lists one kind; its open balances add up in total. False when the scan
// could not go on (said already).
bool ListKind(const ReportFields& kind, ReportFile& open, ReportFile& paid, float& total,
              const ReportProblems& problems) {
    InvoiceScan scan(kind.layout);
    FileProblem problem;
    if (!scan.open(problem)) {
        Say(problems, "%s", problem.text);
        return false;
    }
    InvoiceRecord record(kind.layout);
    while (scan.next(record, problem)) {
        const auto text = [&](int field) { return record.text(field).text; };
        const long number = record.number;
        // Only a capital O is open; a blank, a new invoice's, counts as paid.
        if (record.text(kind.status).text[0] == 'O') {
            const float balance = ComputeAmounts(record).balance;
            open.put("%ld   %s  %s      %8.2f   %s\n", number, text(kind.completed),
                     text(kind.invoiced), static_cast<double>(balance), text(kind.name));
            total = static_cast<float>(static_cast<double>(balance) + total);
        } else {
            paid.put("%ld   %s  %s  %s   %s\n", number, text(kind.completed), text(kind.invoiced),
                     text(kind.paidOn), text(kind.name));
        }
    }
    if (problem.text[0] != 0) {
        Say(problems, "%s", problem.text);
        return false;
    }
    return true;
}

}  // namespace

void WriteInvoiceReports(const ReportProblems& problems) {
    // Both open totals start at 0 in every build.
    float totals[std::size(kReportKinds)] = {};
    ReportFile open(kOpenInvoicesReport);
    ReportFile paid(kPaidInvoicesReport);
    open.put("\n\t\t\tReport of Open Invoices\n\n");
    open.put("Inv No  Compl Dt  Invce Dt    Balance Due  Customer Name\n");
    open.put("------  --------  --------    -----------  -------------\n");
    paid.put("\n\t\t\tReport of Paid Invoices\n\n");
    paid.put("Inv No  Compl Dt  Invce Dt  Date Pd   Customer Name\n");
    paid.put("------  --------  --------  --------  -------------\n");
    for (std::size_t i = 0; i < std::size(kReportKinds); ++i)
        ListKind(kReportKinds[i], open, paid, totals[i], problems);
    // The service total plus the stand-alone total, in double precision.
    open.put("\n\tTotal Accounts Receivable =  $%11.2f\n\n\n",
             static_cast<double>(totals[1]) + static_cast<double>(totals[0]));
    for (ReportFile* file : {&open, &paid}) {
        if (!file->flush())
            Say(problems, "%s cannot be written: %s", file->name(), std::strerror(file->error()));
    }
}

void BuildInvoiceReports(Session& session) {
    session.runCommandLine("del *.inv");
    WriteInvoiceReports(
        {[](void* context, const char* text) { static_cast<Session*>(context)->showProblem(text); },
         &session});
}

}  // namespace wrench::app
