// SPDX-License-Identifier: Apache-2.0
#include "app/workorders/call_reports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "app/common/file_names.h"
#include "app/common/report_file.h"
#include "app/common/session.h"
#include "app/common/text_format.h"
#include "app/workorders/work_order_file.h"
#include "app/workorders/work_order_flows.h"
#include "platform/files.h"
#include "platform/printer/printer.h"

namespace wrench::app {

namespace {

constexpr int kMostColumns = 4;

// A format for a report file, whose line ends are stored as CR LF.
consteval FormatPlan InTextFile(const char* format) {
    return FormatPlan(format, LineEnds::CrLf);
}

struct CallReport {
    const char* file;
    FormatPlan heading[3];
    FormatPlan line;
    int columnCount;  // after the number
    WorkOrderField columns[kMostColumns];
};

enum ReportIndex { kAssigned, kCompleted, kOpen, kReportCount };

// In the order their headings are written.
constexpr CallReport kCallReports[kReportCount] = {
    {kAssignedCallsReport,
     {InTextFile("\n\t\t\tReport of Assigned Calls\n\n"),
      InTextFile("Order  Status   Date               Tech         Customer Name\n"),
      InTextFile("-----  ------   ----               ----         -------------\n")},
     InTextFile("%ld\t%s\t%s\t%s\t%s\n"),
     4,
     {kWoClass, kWoDate, kWoTech, kWoName}},
    {kCompletedCallsReport,
     {InTextFile("\n\t\t\tReport of Completed Calls\n\n"),
      InTextFile("Order  Status   Date               Tech         Customer Name\n"),
      InTextFile("-----  ------   ----               ----         -------------\n")},
     InTextFile("%ld\t%s\t%s\t%s\t%s\n"),
     4,
     {kWoClass, kWoDate, kWoTech, kWoName}},
    {kOpenCallsReport,
     {InTextFile("\n\t\t\tReport of Open Calls\n\n"),
      InTextFile("Order  Status   Date            Customer Name\n"),
      InTextFile("-----  ------   ----            -------------\n")},
     InTextFile("%ld\t%s\t%s\t%s\n"),
     3,
     {kWoClass, kWoDate, kWoName}},
};

// Upper case only: "a" and "c" are open calls.
ReportIndex ReportFor(std::string_view status) {
    if (status.starts_with('A')) return kAssigned;
    if (status.starts_with('C')) return kCompleted;
    return kOpen;
}

// A report file as a text stream writes it, as the sink of its plans: the
// plans' literals come with their line ends as CR LF already, a "%s" value
// is cut at its NUL and its line ends stored as CR LF. The lines go
// straight into the report's buffer (report_file.h), which builds the file
// whole.
class ReportAppender {
  public:
    void start(const char* file) { writer_ = std::make_unique<ReportWriter>(file, kSize); }

    // Makes room for one line or heading; plain says that the values to
    // come need no cutting and hold no line end.
    void startLine(bool plain) {
        writer_->used(used_);
        buffer_ = writer_->room(kLineRoom);
        used_ = 0;
        plain_ = plain;
    }

    void put(const char* bytes, std::size_t size) {
        if (size == 1) {  // the tabs between the columns
            buffer_[used_++] = *bytes;
            return;
        }
        std::memcpy(buffer_ + used_, bytes, size);
        used_ += size;
    }

    void putText(std::string_view text) {
        if (plain_) {
            put(text.data(), text.size());
            return;
        }
        text = PrintedText(text);
        for (;;) {
            const std::size_t lineEnd = text.find('\n');
            put(text.data(), lineEnd == std::string_view::npos ? text.size() : lineEnd);
            if (lineEnd == std::string_view::npos) return;
            put("\r\n", 2);
            text.remove_prefix(lineEnd + 1);
        }
    }

    // Puts the whole report at its place; false (the reason in error())
    // when any write failed.
    bool finish() {
        writer_->used(used_);
        used_ = 0;
        return writer_->finish();
    }
    int error() const { return writer_->error(); }
    const char* file() const { return writer_->name(); }

  private:
    // A line takes at most a plan's literals, a number's 20 digits and each
    // value twice over (its line ends stored as CR LF).
    static constexpr std::size_t kLineRoom =
        FormatPlan::kMostLiteralBytes + 20 + 2 * kMostColumns * kLongestTextField;
    static constexpr std::size_t kSize = 256 * 1024;

    std::unique_ptr<ReportWriter> writer_;
    char* buffer_ = nullptr;  // room for the line being put together
    std::size_t used_ = 0;
    bool plain_ = false;
};

struct ReportSet {
    ReportAppender reports[kReportCount];
};

// A hole of NULs and blanks (a place never written) is no call.
bool NeverWritten(const ScannedWorkOrder& record) {
    return std::all_of(std::begin(record.fields), std::end(record.fields), HoldsNothingWritten);
}

void TakeLine(void* context, const ScannedWorkOrder& record) {
    if (NeverWritten(record)) return;
    ReportSet& set = *static_cast<ReportSet*>(context);
    const ReportIndex index = ReportFor(record.fields[kWoClass]);
    const CallReport& report = kCallReports[index];
    FormatValue values[1 + kMostColumns];
    values[0].number = record.number;
    for (int i = 0; i < report.columnCount; ++i)
        values[1 + i].text = record.fields[report.columns[i]];
    ReportAppender& appender = set.reports[index];
    appender.startLine(record.plain);
    report.line.write(appender, std::span<const FormatValue>(values, 1 + report.columnCount));
}

}  // namespace

bool WriteServiceCallReports(char* problem, std::size_t size) {
    // The reports' buffers take about 800 KB, for the length of the build only.
    const std::unique_ptr<ReportSet> set = std::make_unique<ReportSet>();
    for (int i = 0; i < kReportCount; ++i) {
        ReportAppender& report = set->reports[i];
        report.start(kCallReports[i].file);
        for (const FormatPlan& line : kCallReports[i].heading) {
            report.startLine(true);
            line.write(report, {});
        }
    }
    WorkOrderProblem scanProblem;
    // A scan cut short would make lists that look whole: none is put in
    // place, and the files they were built in go with the set.
    if (!ScanWorkOrders(TakeLine, set.get(), scanProblem)) {
        DescribeWorkOrderProblem(scanProblem, problem, size);
        return false;
    }
    bool written = true;
    for (ReportAppender& report : set->reports) {
        if (report.finish()) continue;
        if (written)
            std::snprintf(problem, size, "%s could not be written: %s", report.file(),
                          platform::HostFileReason(report.error()));
        written = false;
    }
    return written;
}

void BuildServiceCallReports(Session& session) {
    session.runCommandLine("del *.rep");
    char problem[81];
    if (!WriteServiceCallReports(problem, sizeof problem)) session.showProblem(problem);
}

}  // namespace wrench::app
