// SPDX-License-Identifier: Apache-2.0
// wo.dat and the work-order steps in process: the next number, where a
// record is written and how it is read back, writes that fail, the look-up's
// refusals, the invoice offer's place in the flow, and the reports of files
// with holes.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/common/report_display.h"
#include "app/workorders/call_reports.h"
#include "app/workorders/work_order_file.h"
#include "app/workorders/work_order_flows.h"
#include "tests/support/app_harness.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using app::WorkOrderFault;
using testing::AppHarness;

constexpr std::size_t kStride = 843;

std::string Text(const std::string& name) {
    const testing::Bytes bytes = testing::ReadFile(name);
    return {bytes.begin(), bytes.end()};
}

// A record of 830 bytes: name, then 794 bytes of filler, then the number.
std::string Record(const std::string& name, int number) {
    std::string record = name + std::string(825 - name.size(), '.');
    return record + std::to_string(number);
}

// Records from 10000 to last, each placed at its stride, the last ending the file.
std::string File(int last) {
    std::string file;
    for (int n = 10000; n <= last; ++n) {
        if (n > 10000) file += std::string(13, '\0');
        file += Record(std::string("R").append(std::to_string(n)), n);
    }
    return file;
}

struct TailCase {
    std::string file;
    WorkOrderFault fault;
    std::int32_t next;
};

TEST(WorkOrderFile, TheNextNumberFollowsTheLastFiveBytesWhenTheyAreAWorkOrderNumber) {
    const std::string body(825, ' ');
    const TailCase cases[] = {
        {body + "10000", WorkOrderFault::None, 10001},
        {File(10007), WorkOrderFault::None, 10008},
        {body + "99998", WorkOrderFault::None, 99999},
        {body + "99999", WorkOrderFault::Full, 0},
        {body + "1000x", WorkOrderFault::NoLastNumber, 0},
        {body + " 9999", WorkOrderFault::NoLastNumber, 0},
        {body + "   12", WorkOrderFault::NoLastNumber, 0},
        {body + "1 000", WorkOrderFault::NoLastNumber, 0},
        {body + "+1000", WorkOrderFault::NoLastNumber, 0},
        {body + "     ", WorkOrderFault::NoLastNumber, 0},
        {"1000", WorkOrderFault::NoLastNumber, 0},
        {"", WorkOrderFault::NoLastNumber, 0},
    };
    for (const TailCase& c : cases) {
        testing::TemporaryDirectory directory;
        testing::WriteFile("wo.dat", c.file);
        app::WorkOrder order;
        order.number = 4;
        order.set(app::kWoName, "kept?");
        app::WorkOrderProblem problem;
        const std::string tail = c.file.substr(c.file.size() < 5 ? 0 : c.file.size() - 5);
        EXPECT_EQ(app::TakeNextWorkOrderNumber(order, problem), c.fault == WorkOrderFault::None)
            << tail;
        EXPECT_EQ(problem.fault, c.fault) << tail;
        EXPECT_EQ(order.number, c.fault == WorkOrderFault::None ? c.next : 4) << tail;
        EXPECT_EQ(order.fields[app::kWoName].view(), std::string(30, ' ')) << tail;
        // Taken again without a write: the same number.
        if (c.fault == WorkOrderFault::None) {
            app::TakeNextWorkOrderNumber(order, problem);
            EXPECT_EQ(order.number, c.next) << tail;
        }
        EXPECT_EQ(Text("wo.dat"), c.file) << tail;
    }
}

TEST(WorkOrderFile, WithoutARegularWoDatNothingIsReadOrWrittenOrMade) {
    testing::TemporaryDirectory directory;
    app::WorkOrder order;
    order.clearFields();
    order.number = 10001;
    app::WorkOrderProblem problem;
    EXPECT_FALSE(app::TakeNextWorkOrderNumber(order, problem));
    EXPECT_EQ(problem.fault, WorkOrderFault::CannotOpen);
    EXPECT_FALSE(app::ReadWorkOrder(10001, order, problem));
    EXPECT_FALSE(app::WriteWorkOrder(order, problem));
    EXPECT_EQ(problem.fault, WorkOrderFault::CannotOpen);
    EXPECT_FALSE(std::filesystem::exists("wo.dat"));
    char text[81];
    app::DescribeWorkOrderProblem(problem, text, sizeof text);
    EXPECT_STREQ(text, "wo.dat cannot be opened: No such file or directory");

    std::filesystem::create_directory("wo.dat");
    EXPECT_FALSE(app::WriteWorkOrder(order, problem));
    EXPECT_FALSE(app::ReadWorkOrder(10001, order, problem));
    EXPECT_EQ(problem.fault, WorkOrderFault::NotAFile);
    EXPECT_FALSE(app::ScanWorkOrders([](void*, const app::ScannedWorkOrder&) {}, nullptr, problem));
    EXPECT_EQ(problem.fault, WorkOrderFault::NotAFile);
}

TEST(WorkOrderFile, ARecordIsWrittenAtItsNumbersPlaceAndNowhereElse) {
    testing::TemporaryDirectory directory;
    // The file ends at 7 * 843 + 830 = 6731: record 10008 goes at 6744 and
    // the 13 bytes between are left as the file system supplies them.
    const std::string seven = File(10007);
    ASSERT_EQ(seven.size(), 6731U);
    testing::WriteFile("wo.dat", seven);
    app::WorkOrder order;
    order.clearFields();
    order.set(app::kWoName, "Eight");
    order.number = 10008;
    app::WorkOrderProblem problem;
    ASSERT_TRUE(app::WriteWorkOrder(order, problem));
    std::string file = Text("wo.dat");
    ASSERT_EQ(file.size(), 7574U);
    EXPECT_EQ(file.substr(0, 6731), seven);
    EXPECT_EQ(file.substr(6731, 13), std::string(13, '\0'));
    EXPECT_EQ(file.substr(6744), "Eight" + std::string(820, ' ') + "10008");

    // A rewrite changes its own 830 bytes only; the gap after it stays.
    const std::string before = file;
    order.set(app::kWoName, "Third");
    order.number = 10003;
    ASSERT_TRUE(app::WriteWorkOrder(order, problem));
    file = Text("wo.dat");
    std::string expected = before;
    expected.replace(3 * kStride, 830, "Third" + std::string(820, ' ') + "10003");
    EXPECT_EQ(file, expected);

    // Numbers the layout cannot hold are never written.
    for (std::int32_t number : {0, -1, 9999, 100000, 123456}) {
        order.number = number;
        EXPECT_FALSE(app::WriteWorkOrder(order, problem)) << number;
        EXPECT_EQ(problem.fault, WorkOrderFault::NotSavable) << number;
    }
    EXPECT_EQ(Text("wo.dat"), expected);
}

// While it lives, files may grow only to limit bytes: a write that starts
// past the limit fails (EFBIG), one across it is cut short there.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{limit, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

struct FailedWriteCase {
    rlim_t limit;
    WorkOrderFault fault;
    const char* message;
};

TEST(WorkOrderFile, AFailedOrShortWriteIsReportedAndNeverTakenForASave) {
    const FailedWriteCase cases[] = {
        {830, WorkOrderFault::WriteFailed, "Work order 10001 was not saved: File too large"},
        {843 + 100, WorkOrderFault::ShortWrite,
         "Work order 10001 was not saved: only 100 of its 830 bytes were written"},
    };
    for (const FailedWriteCase& c : cases) {
        testing::TemporaryDirectory directory;
        testing::WriteFile("wo.dat", File(10000));
        app::WorkOrder order;
        order.clearFields();
        order.number = 10001;
        app::WorkOrderProblem problem;
        bool saved = true;
        {
            FileSizeLimit limit(c.limit);
            saved = app::WriteWorkOrder(order, problem);
        }
        EXPECT_FALSE(saved) << c.limit;
        EXPECT_EQ(problem.fault, c.fault) << c.limit;
        char text[81];
        app::DescribeWorkOrderProblem(problem, text, sizeof text);
        EXPECT_STREQ(text, c.message);
    }
}

TEST(WorkOrderFile, FieldsAreReadByWidthUpToALineEndAndRecordsPastTheEndReadAsTheyWere) {
    testing::TemporaryDirectory directory;
    // Record 10001 has a line end in NAME, so CLASS and what follows begin
    // right after it; record 10002 is cut short inside ADDR.
    std::string file = File(10000) + std::string(13, '\0');
    file += "Line\nAB1/2/2026 rest of the record";
    file.resize(2 * kStride, '-');
    file += std::string(30, 'N') + "C" + "12/31/26" + "Half an addr";
    testing::WriteFile("wo.dat", file);

    app::WorkOrder order;
    order.clearFields();
    order.number = 7;
    app::WorkOrderProblem problem;
    ASSERT_TRUE(app::ReadWorkOrder(10001, order, problem));
    EXPECT_EQ(order.fields[app::kWoName].view(), "Line\n");
    EXPECT_EQ(order.fields[app::kWoClass].view(), "A");
    EXPECT_EQ(order.fields[app::kWoDate].view(), "B1/2/202");
    EXPECT_EQ(order.number, 7) << "the read leaves the number alone";

    order.clearFields();
    ASSERT_TRUE(app::ReadWorkOrder(10002, order, problem));
    EXPECT_EQ(order.fields[app::kWoClass].view(), "C");
    EXPECT_EQ(order.fields[app::kWoAddress].view(), "Half an addr");
    EXPECT_EQ(order.fields[app::kWoPhone].view(), std::string(16, ' '));
    EXPECT_EQ(order.fields[app::kWoSol4].view(), std::string(63, ' '));

    // Far past the end: every field as it was.
    order.clearFields();
    order.set(app::kWoTech, "KEPT");
    ASSERT_TRUE(app::ReadWorkOrder(99999, order, problem));
    EXPECT_EQ(order.fields[app::kWoTech].view(), "KEPT");
    EXPECT_EQ(order.fields[app::kWoName].view(), std::string(30, ' '));
    EXPECT_EQ(Text("wo.dat"), file);
}

TEST(ServiceCallReports, HolesAreLeftOutAndABaseRecordAloneGivesHeadingsOnly) {
    const std::string openHeading =
        "\r\n\t\t\tReport of Open Calls\r\n\r\n"
        "Order  Status   Date            Customer Name\r\n"
        "-----  ------   ----            -------------\r\n";
    const std::string columns =
        "Order  Status   Date               Tech         Customer Name\r\n"
        "-----  ------   ----               ----         -------------\r\n";
    testing::TemporaryDirectory directory;
    testing::WriteFile("wo.dat", File(10000));
    char problem[81] = {};
    ASSERT_TRUE(app::WriteServiceCallReports(problem, sizeof problem)) << problem;
    EXPECT_EQ(Text("open.rep"), openHeading);
    EXPECT_EQ(Text("assigned.rep"), "\r\n\t\t\tReport of Assigned Calls\r\n\r\n" + columns);
    EXPECT_EQ(Text("complete.rep"), "\r\n\t\t\tReport of Completed Calls\r\n\r\n" + columns);

    // Record 10003 written past the end leaves 10002 a hole of zeros, never
    // written: it is left out. A NAME with a line end is listed as read.
    std::string file = File(10000) + std::string(13, '\0');
    file += "Line\nAB1/2/2026" + std::string(810, '-') + "10001";
    file += std::string(kStride + 13, '\0');
    file += Record("Third", 10003);
    testing::WriteFile("wo.dat", file);
    for (const char* name : {"open.rep", "assigned.rep", "complete.rep"})
        std::filesystem::remove(name);
    ASSERT_TRUE(app::WriteServiceCallReports(problem, sizeof problem)) << problem;
    EXPECT_EQ(Text("assigned.rep"), "\r\n\t\t\tReport of Assigned Calls\r\n\r\n" + columns +
                                        "10001\tA\tB1/2/202\t" + std::string(8, '-') +
                                        "\tLine\r\n\r\n");
    EXPECT_EQ(Text("open.rep"),
              openHeading + "10003\t.\t........\tThird" + std::string(25, '.') + "\r\n");
}

// What appending each line by itself to a text file gives: "%s" up to the
// first NUL, every line end stored as CR LF.
std::string AsTextFile(const std::string& text) {
    std::string stored;
    for (char c : text) {
        if (c == '\n') stored += '\r';
        stored += c;
    }
    return stored;
}

std::string UpToNul(const std::string& field) {
    return field.substr(0, field.find('\0'));
}

TEST(ServiceCallReports, ALargeFileGivesTheSameBytesAsAppendingEachLineByItself) {
    testing::TemporaryDirectory directory;
    constexpr int kLast = 30000;  // each report far longer than any buffer of the build
    const char kClasses[] = {' ', 'O', 'A', 'a', 'C', 'c'};
    std::string file = File(10000);
    std::string open =
        "\n\t\t\tReport of Open Calls\n\n"
        "Order  Status   Date            Customer Name\n"
        "-----  ------   ----            -------------\n";
    const std::string columns =
        "Order  Status   Date               Tech         Customer Name\n"
        "-----  ------   ----               ----         -------------\n";
    std::string assigned = "\n\t\t\tReport of Assigned Calls\n\n" + columns;
    std::string completed = "\n\t\t\tReport of Completed Calls\n\n" + columns;
    for (int n = 10001; n <= kLast; ++n) {
        std::string name = ("Customer " + std::to_string(n)).append(30, ' ').substr(0, 30);
        std::string date = "03/14/26";
        std::string tech = n % 3 == 0 ? "DAVE    " : "        ";
        if (n % 7 == 0) date[3] = '\0';   // cut short where "%s" prints it
        if (n % 13 == 0) tech[4] = '\n';  // a line end in the last field read
        const char status = kClasses[n % 6];
        std::string record = name;
        record.append(1, status).append(date).append(30 + 16 + 45 + 22 + 12, '-').append(tech);
        record.append(825 - record.size(), ' ').append(std::to_string(n));
        file.append(13, '\0').append(record);
        // The fields as the read takes them: TECH ends after its line end.
        const std::string readTech = n % 13 == 0 ? tech.substr(0, 5) : tech;
        const std::string number = std::to_string(n);
        if (status == 'A' || status == 'C') {
            (status == 'A' ? assigned : completed)
                .append(number)
                .append("\t")
                .append(1, status)
                .append("\t")
                .append(UpToNul(date))
                .append("\t")
                .append(readTech)
                .append("\t")
                .append(name)
                .append("\n");
        } else {
            open.append(number)
                .append("\t")
                .append(1, status)
                .append("\t")
                .append(UpToNul(date))
                .append("\t")
                .append(name)
                .append("\n");
        }
    }
    testing::WriteFile("wo.dat", file);
    char problem[81] = {};
    ASSERT_TRUE(app::WriteServiceCallReports(problem, sizeof problem)) << problem;
    EXPECT_EQ(Text("open.rep"), AsTextFile(open));
    EXPECT_EQ(Text("assigned.rep"), AsTextFile(assigned));
    EXPECT_EQ(Text("complete.rep"), AsTextFile(completed));
    EXPECT_GT(Text("open.rep").size(), 600000U);
}

// Lists that could not be read whole are not put in place, and nothing is
// left beside them.
TEST(ServiceCallReports, WithoutWoDatNoReportIsPutInPlaceAndTheBuildSaysWhy) {
    testing::TemporaryDirectory directory;
    char problem[81] = {};
    EXPECT_FALSE(app::WriteServiceCallReports(problem, sizeof problem));
    EXPECT_STREQ(problem, "wo.dat cannot be opened: No such file or directory");
    EXPECT_TRUE(std::filesystem::is_empty("."));
}

// The work-order steps on the program's own forms.
struct WorkOrderSteps : ::testing::Test {
    testing::TemporaryDirectory directory;
    AppHarness h;
    app::WorkOrder order;

    void loadForms() {
        std::filesystem::copy_file(std::string(WRENCH_BUILT_FORMS_DIR) + "/GRAPHICS.LBR",
                                   "GRAPHICS.LBR");
        h.send("LIBRARY,GRAPHICS.LBR");
    }
    // What row 25 said last while a key was awaited.
    std::string messageRow() const { return h.seenOnRow25; }
};

// Stands in for the invoice flows: counts its calls and answers as told.
struct OfferSpy {
    int calls = 0;
    bool take = false;
    std::string nameAtCall;  // what wo.dat held for 10001 when the offer came

    app::InvoiceOffer offer() {
        return {[](void* context, app::Session&, const app::WorkOrder&) {
                    auto& spy = *static_cast<OfferSpy*>(context);
                    ++spy.calls;
                    spy.nameAtCall = Text("wo.dat").substr(kStride, 3);
                    return spy.take;
                },
                this};
    }
};

TEST_F(WorkOrderSteps, ALookUpNumberOutsideTheLayoutIsRefusedAndTheFlowEnds) {
    // A look-up form wider than the program's, so that any number can come back.
    testing::WriteFile("WOREAD.AID",
                       testing::Compile("form 3 size 20x1\npicture\nNumber\nend picture\n"
                                        "field WOREAD real right 8 at 1,10 digits=7\n"));
    testing::WriteFile("wo.dat", File(10001));
    using Flow = void (*)(app::Session&, app::WorkOrder&);
    const Flow flows[] = {
        [](app::Session& s, app::WorkOrder& o) { app::RunEditWorkOrder(s, o, {}); },
        app::RunViewWorkOrder,
    };
    for (Flow flow : flows) {
        for (std::int32_t number : {-5, 0, 9999, 100000, 123456}) {
            order.number = number;
            order.set(app::kWoName, "stale");
            // No VEL11.AID here: a flow that went on would wait for another key.
            h.keys("{FK0}{IDLE}x");
            flow(h.session, order);
            EXPECT_EQ(messageRow(),
                      std::to_string(number) +
                          " is not a work-order number: they run from 10000 to 99999");
            EXPECT_EQ(order.number, number);
            EXPECT_EQ(order.fields[app::kWoName].view(), std::string(30, ' '));
        }
    }
    EXPECT_EQ(Text("wo.dat"), File(10001));
}

TEST_F(WorkOrderSteps, WithoutWoDatEveryStepSaysSoOnRow25AndWritesNothing) {
    loadForms();
    h.keys("{IDLE}x");
    app::RunNewWorkOrder(h.session, order, {});
    EXPECT_EQ(messageRow(), "wo.dat cannot be opened: No such file or directory");
    // 10002 typed over the 10001 shown: the read fails and 10001 stays.
    order.number = 10001;
    h.keys("10002{FK0}{IDLE}x");
    app::RunEditWorkOrder(h.session, order, {});
    EXPECT_EQ(messageRow(), "wo.dat cannot be opened: No such file or directory");
    EXPECT_EQ(order.number, 10001);
    h.keys("{IDLE}x");
    app::BuildServiceCallReports(h.session);
    EXPECT_EQ(messageRow(), "wo.dat cannot be opened: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists("wo.dat"));
}

struct OfferCase {
    char status;  // the CLASS of the record edited
    const char* form;
    bool take;
    int calls;
    bool printed;
};

TEST_F(WorkOrderSteps, TheInvoiceOfferComesAfterTheSaveOfACompletedCallOnly) {
    loadForms();
    // A new name accepted with F10, or Esc, which keeps the record as read:
    // the form would make a small "c" a capital.
    const char* const renamed = "Zed{CEN}{FK0}";
    const OfferCase cases[] = {
        {'C', renamed, true, 1, false}, {'C', renamed, false, 1, true},
        {'c', "{ESC}", false, 0, true}, {'A', renamed, false, 0, true},
        {' ', renamed, false, 0, true},
    };
    for (const OfferCase& c : cases) {
        // Blank but for a name (a record all blank was never written) and
        // its CLASS, so that the form shows it without complaint.
        std::string record(830, ' ');
        record.replace(0, 4, "Adam");
        record[30] = c.status;
        record.replace(825, 5, "10001");
        testing::WriteFile("wo.dat", File(10000) + std::string(13, '\0') + record);
        h.printer.jobs.clear();
        OfferSpy spy;
        spy.take = c.take;
        order.number = 10001;
        // The look-up, the form, the save and the print question.
        h.keys(std::string("{FK0}") + c.form + "y{RET}y{RET}");
        app::RunEditWorkOrder(h.session, order, spy.offer());
        EXPECT_EQ(spy.calls, c.calls) << c.status;
        if (spy.calls > 0) {
            EXPECT_EQ(spy.nameAtCall, "Zed") << "saved before the offer";
        }
        EXPECT_EQ(h.printer.jobs.size(), c.printed ? 1U : 0U) << c.status;
        EXPECT_EQ(Text("wo.dat")[kStride + 30], c.status);
    }
}

TEST_F(WorkOrderSteps, ASaveThatFailsIsShownAndEndsTheFlowBeforeTheOfferAndThePrintout) {
    loadForms();
    testing::WriteFile("wo.dat", File(10000));
    OfferSpy spy;
    h.keys("{BAT}C{FK0}y{RET}{IDLE}x");
    {
        FileSizeLimit limit(900);
        app::RunNewWorkOrder(h.session, order, spy.offer());
    }
    EXPECT_EQ(messageRow(),
              "Work order 10001 was not saved: only 57 of its 830 bytes were written");
    EXPECT_EQ(spy.calls, 0);
    EXPECT_TRUE(h.printer.jobs.empty());
}

TEST_F(WorkOrderSteps, TheReportDisplayTakesTheEndOfTheInputAsNeitherScreenNorPrinter) {
    testing::WriteFile("open.rep", std::string("\r\n\t\t\tReport of Open Calls\r\n"));
    h.keys("\x04");
    EXPECT_EQ(app::ShowReport(h.session, "open.rep"), app::ReportAnswer::Other);
    EXPECT_TRUE(h.printer.jobs.empty());
    EXPECT_EQ(h.rowText(10).substr(0, 26), "Screen or Printer (S/P)?  ");
}

}  // namespace
}  // namespace wrench
