// SPDX-License-Identifier: Apache-2.0
// The records' one writer at the edges of its files: a new record never
// goes over one already stored, whatever the file's last number says, and
// what stands at a journal's name is never followed or waited on unless it
// is a regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "app/common/record_journal.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_record.h"
#include "app/workorders/work_order_file.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

namespace fs = std::filesystem;

std::string Text(const std::string& name) {
    const testing::Bytes bytes = testing::ReadFile(name);
    return {bytes.begin(), bytes.end()};
}

// Overwrites the file's last bytes with tail, as a damaged copy might hold.
void EndWith(const std::string& name, const std::string& tail) {
    std::string bytes = Text(name);
    bytes.replace(bytes.size() - tail.size(), tail.size(), tail);
    testing::WriteFile(name, bytes);
}

// Takes the next number of one kind of record, names it and saves it as a
// new record (or as an edit); the message of a refusal, or "" when saved.
struct RecordKind {
    const char* file;
    std::int32_t base;
    std::string damagedTail;  // the file's last number put back to base
    std::function<bool(std::int32_t number, bool asNew, std::string& said)> save;
    std::function<std::int32_t()> next;
};

bool SaveWorkOrder(std::int32_t number, bool asNew, std::string& said) {
    app::WorkOrder order;
    order.clearFields();
    order.number = number;
    order.set(app::kWoName, "TYPED AGAIN");
    app::WorkOrderProblem problem;
    const bool saved =
        asNew ? app::WriteNewWorkOrder(order, problem) : app::WriteWorkOrder(order, problem);
    char text[81] = {};
    if (problem.fault != app::WorkOrderFault::None)
        app::DescribeWorkOrderProblem(problem, text, sizeof text);
    said = text;
    return saved;
}

bool SaveInvoice(const app::InvoiceLayout& layout, std::int32_t number, bool asNew,
                 std::string& said) {
    app::InvoiceRecord record(layout);
    record.clear();
    record.number = number;
    record.setPadded(0, "TYPED AGAIN");
    app::FileProblem problem;
    const bool saved =
        asNew ? app::WriteNewInvoice(record, problem) : app::WriteInvoice(record, problem);
    said = problem.text;
    return saved;
}

std::int32_t NextWorkOrder() {
    app::WorkOrder order;
    app::WorkOrderProblem problem;
    return app::TakeNextWorkOrderNumber(order, problem) ? order.number : 0;
}

std::int32_t NextInvoice(const app::InvoiceLayout& layout) {
    app::InvoiceRecord record(layout);
    app::FileProblem problem;
    return app::TakeNextInvoiceNumber(record, problem) ? record.number : 0;
}

std::vector<RecordKind> Kinds() {
    const app::InvoiceLayout& service = app::kServiceInvoiceLayout;
    const app::InvoiceLayout& standalone = app::kStandaloneInvoiceLayout;
    return {
        {"wo.dat", 10000, "10000", SaveWorkOrder, NextWorkOrder},
        {"inv.dat", 60000, "60000\r\n",
         [&](std::int32_t n, bool asNew, std::string& said) {
             return SaveInvoice(service, n, asNew, said);
         },
         [&] { return NextInvoice(service); }},
        {"40000.dat", 40000, "40000\r\n",
         [&](std::int32_t n, bool asNew, std::string& said) {
             return SaveInvoice(standalone, n, asNew, said);
         },
         [&] { return NextInvoice(standalone); }},
    };
}

// Records base to base + 3 as the writer lays them out.
void FourRecords(const RecordKind& kind) {
    testing::WriteFile(kind.file, "");
    std::string said;
    for (std::int32_t n = kind.base; n <= kind.base + 3; ++n)
        ASSERT_TRUE(kind.save(n, false, said)) << kind.file << " " << n << ": " << said;
}

TEST(RecordWriter, ANewRecordNeverGoesOverAStoredOneWhenTheFilesLastNumberIsDamaged) {
    for (const RecordKind& kind : Kinds()) {
        SCOPED_TRACE(kind.file);
        testing::TemporaryDirectory directory;
        FourRecords(kind);
        EndWith(kind.file, kind.damagedTail);
        const std::string damaged = Text(kind.file);

        // The damaged end gives the number of a stored record: refused, said, nothing written.
        const std::int32_t next = kind.next();
        ASSERT_EQ(next, kind.base + 1);
        std::string said;
        EXPECT_FALSE(kind.save(next, true, said));
        EXPECT_EQ(said, "Not saved: " + std::to_string(next) + " is already in " + kind.file +
                            "; its end is damaged: run wrench check");
        EXPECT_LE(said.size(), 79U) << "row 25 shows 79 characters";
        EXPECT_TRUE(Text(kind.file) == damaged);
        EXPECT_FALSE(fs::exists(std::string(kind.file) + app::kJournalSuffix));

        // An edit replaces its own record as before.
        EXPECT_TRUE(kind.save(next, false, said)) << said;
        EXPECT_EQ(said, "");
    }
}

TEST(RecordWriter, ANewRecordTakesThePlacePastTheEndOrAGapOfNulsAndBlanks) {
    for (const RecordKind& kind : Kinds()) {
        SCOPED_TRACE(kind.file);
        testing::TemporaryDirectory directory;
        FourRecords(kind);
        std::string said;
        // Past the end: the next number as the whole file gives it.
        ASSERT_EQ(kind.next(), kind.base + 4);
        EXPECT_TRUE(kind.save(kind.base + 4, true, said)) << said;
        // An edit past a gap leaves base + 5 to the file system's NULs.
        ASSERT_TRUE(kind.save(kind.base + 6, false, said)) << said;
        const std::string before = Text(kind.file);
        EXPECT_TRUE(kind.save(kind.base + 5, true, said)) << said;
        EXPECT_EQ(said, "");
        EXPECT_EQ(Text(kind.file).size(), before.size());
        EXPECT_FALSE(Text(kind.file) == before);
    }
}

// Runs work in a child process; false when it did not end by itself. An
// open or a read that waited for a FIFO's other end would never end: the
// watchdog turns that into a failure instead of a suite that hangs.
bool EndsWithoutWaiting(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct JournalNameCase {
    const char* what;
    std::function<void(const std::string& name)> make;
    const char* reason;
};

TEST(RecordJournal, ALinkOrAFifoAtAJournalsNameIsRefusedAtTheStartAndAtASaveNeverFollowed) {
    const JournalNameCase cases[] = {
        {"a symbolic link to a file",
         [](const std::string& name) { fs::create_symlink("aim", name); }, "a symbolic link"},
        {"a dangling symbolic link",
         [](const std::string& name) { fs::create_symlink("nowhere", name); }, "a symbolic link"},
        {"a FIFO", [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); },
         "not a regular file"},
    };
    for (const JournalNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TemporaryDirectory directory;
        std::string said;
        testing::WriteFile("wo.dat", "");
        ASSERT_TRUE(SaveWorkOrder(10000, false, said)) << said;
        const std::string before = Text("wo.dat");
        testing::WriteFile("aim", "not a journal");
        c.make("wo.dat-journal");

        // Both in a child first: neither may wait on what stands there.
        ASSERT_TRUE(EndsWithoutWaiting([] {
            app::JournalReport report;
            (void)app::RollBackJournals(".", report);
            std::string ignored;
            (void)SaveWorkOrder(10001, true, ignored);
        }));

        app::JournalReport report;
        EXPECT_FALSE(app::RollBackJournals(".", report));
        EXPECT_STREQ(report.text,
                     (std::string("wo.dat-journal could not be rolled back: ") + c.reason).c_str());
        EXPECT_FALSE(SaveWorkOrder(10001, true, said));
        EXPECT_EQ(said,
                  std::string("Work order 10001 not saved: its undo journal failed: ") + c.reason);
        // Nothing was followed or replaced: the name, its aim and wo.dat are as they were.
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status("wo.dat-journal")) ||
                    fs::is_fifo(fs::symlink_status("wo.dat-journal")));
        EXPECT_EQ(Text("aim"), "not a journal");
        EXPECT_FALSE(fs::exists("nowhere"));
        EXPECT_TRUE(Text("wo.dat") == before);
    }
}

}  // namespace
}  // namespace wrench
