#include "app/workorders/call_reports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/common/session.h"
#include "app/workorders/text_format.h"
#include "app/workorders/work_order_file.h"
#include "app/workorders/work_order_flows.h"
#include "platform/printer/printer.h"

namespace wrench::app {

namespace {

constexpr int kMostColumns = 4;

struct CallReport {
    const char* file;
    const char* heading[3];
    const char* line;
    int columnCount;  // after the number
    WorkOrderField columns[kMostColumns];
};

enum ReportIndex { kAssigned, kCompleted, kOpen, kReportCount };

// In the order their headings are written.
constexpr CallReport kCallReports[kReportCount] = {
    {"assigned.rep",
     {"\n\t\t\tReport of Assigned Calls\n\n",
      "Order  Status   Date               Tech         Customer Name\n",
      "-----  ------   ----               ----         -------------\n"},
     "%ld\t%s\t%s\t%s\t%s\n",
     4,
     {kWoClass, kWoDate, kWoTech, kWoName}},
    {"complete.rep",
     {"\n\t\t\tReport of Completed Calls\n\n",
      "Order  Status   Date               Tech         Customer Name\n",
      "-----  ------   ----               ----         -------------\n"},
     "%ld\t%s\t%s\t%s\t%s\n",
     4,
     {kWoClass, kWoDate, kWoTech, kWoName}},
    {"open.rep",
     {"\n\t\t\tReport of Open Calls\n\n", "Order  Status   Date            Customer Name\n",
      "-----  ------   ----            -------------\n"},
     "%ld\t%s\t%s\t%s\n",
     3,
     {kWoClass, kWoDate, kWoName}},
};

// Upper case only: "a" and "c" are open calls.
ReportIndex ReportFor(const TextField& status) {
    if (status.length > 0 && status.text[0] == 'A') return kAssigned;
    if (status.length > 0 && status.text[0] == 'C') return kCompleted;
    return kOpen;
}

// A report file written as a text stream writes it ("\n" stored as CR LF),
// gathered in memory and appended to the file a large piece at a time: the
// same bytes as appending each line by itself, and only one report open at
// a time.
class ReportAppender {
  public:
    void start(const char* file) { file_ = file; }

    void put(const char* bytes, std::size_t size) {
        while (size > 0) {
            const void* lineEnd = std::memchr(bytes, '\n', size);
            const std::size_t run =
                lineEnd == nullptr
                    ? size
                    : static_cast<std::size_t>(static_cast<const char*>(lineEnd) - bytes);
            putRaw(bytes, run);
            if (lineEnd == nullptr) return;
            putRaw("\r\n", 2);
            bytes += run + 1;
            size -= run + 1;
        }
    }

    // Appends what is gathered; false (the reason in error()) once a write
    // has failed, after which nothing more is written.
    bool flush() {
        if (error_ == 0 && used_ > 0) append();
        used_ = 0;
        return error_ == 0;
    }
    int error() const { return error_; }
    const char* file() const { return file_; }

  private:
    static constexpr std::size_t kSize = 64 * 1024;

    void putRaw(const char* bytes, std::size_t size) {
        while (size > 0) {
            if (used_ == kSize) flush();
            const std::size_t room = kSize - used_;
            const std::size_t take = size < room ? size : room;
            std::memcpy(buffer_ + used_, bytes, take);
            used_ += take;
            bytes += take;
            size -= take;
        }
    }

    void append() {
        const int fd = ::open(file_, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t n = ::write(fd, buffer_ + done, used_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : ENOSPC;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0 && error_ == 0) error_ = errno;
    }

    const char* file_ = "";
    char buffer_[kSize];
    std::size_t used_ = 0;
    int error_ = 0;
};

struct ReportSet {
    ReportAppender reports[kReportCount];
};

void TakeLine(void* context, std::int32_t number, const WorkOrder& order) {
    ReportSet& set = *static_cast<ReportSet*>(context);
    const ReportIndex index = ReportFor(order.fields[kWoClass]);
    const CallReport& report = kCallReports[index];
    FormatValue values[1 + kMostColumns];
    values[0].number = number;
    for (int i = 0; i < report.columnCount; ++i)
        values[1 + i].text = PrintedText(order.fields[report.columns[i]]);
    WriteFormatted(set.reports[index], report.line,
                   std::span<const FormatValue>(values, 1 + report.columnCount));
}

}  // namespace

bool WriteServiceCallReports(char* problem, std::size_t size) {
    // About 200 KB, for the length of the build only.
    const std::unique_ptr<ReportSet> set = std::make_unique<ReportSet>();
    for (int i = 0; i < kReportCount; ++i) {
        ReportAppender& report = set->reports[i];
        report.start(kCallReports[i].file);
        for (const char* line : kCallReports[i].heading) report.put(line, std::strlen(line));
    }
    WorkOrderProblem scanProblem;
    const bool scanned = ScanWorkOrders(TakeLine, set.get(), scanProblem);
    bool written = true;
    for (ReportAppender& report : set->reports) {
        if (report.flush()) continue;
        if (written)
            std::snprintf(problem, size, "%s could not be written: %s", report.file(),
                          std::strerror(report.error()));
        written = false;
    }
    if (!scanned) DescribeWorkOrderProblem(scanProblem, problem, size);
    return scanned && written;
}

void BuildServiceCallReports(Session& session) {
    session.runCommandLine("del *.rep");
    char problem[81];
    if (!WriteServiceCallReports(problem, sizeof problem)) session.showProblem(problem);
}

ReportAnswer ShowReport(Session& session, const char* file) {
    session.runCommandLine("cls");
    session.writeOut("\n\n\n\n\n\n\n\n\n\nScreen or Printer (S/P)?  ");
    const int answer = session.readIn();
    if (answer != StandardInput::kEndOfInput) session.readIn();  // normally the end of the line
    char line[128];
    switch (answer) {
        case 'S':
        case 's':
            session.runCommandLine("cls");
            std::snprintf(line, sizeof line, "type %s|more", file);
            session.runCommandLine(line);
            session.runCommandLine("pause");
            return ReportAnswer::Screen;
        case 'P':
        case 'p':
            session.runCommandLine("cls");
            std::snprintf(line, sizeof line, "type %s > prn", file);
            session.runCommandLine(line);
            session.printer().write("\f", 1);
            session.endPrintJob();
            return ReportAnswer::Printer;
        default:
            return ReportAnswer::Other;
    }
}

}  // namespace wrench::app
