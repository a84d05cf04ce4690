// SPDX-License-Identifier: Apache-2.0
// The undo journal under crashes: a save is stopped in a child process just
// before each system call that writes or flushes (and, for each write, after
// half its bytes), then the roll-back runs, itself stopped at each of its
// own boundaries once; whatever the stop, the file ends wholly old or wholly
// new and no journal is left. Also the writers' failures and the lock.
#include "app/common/record_journal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "app/common/installation_lock.h"
#include "app/common/record_journal_seam.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_record.h"
#include "app/workorders/work_order_file.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using app::JournalBoundary;
using app::kServiceInvoiceLayout;
using app::kStandaloneInvoiceLayout;

std::string Text(const std::string& name) {
    const testing::Bytes bytes = testing::ReadFile(name);
    return {bytes.begin(), bytes.end()};
}

bool Exists(const std::string& name) {
    return std::filesystem::exists(name);
}

// Where a child was stopped, and how.
struct Stop {
    int at = 0;         // the boundary counted from 0
    bool torn = false;  // a write puts out half its bytes first
    int seen = 0;
};

constexpr int kFinished = 0;
constexpr int kFailed = 1;
constexpr int kStoppedBase = 100;  // + the boundary's kind

void StopHere(void* context, const app::JournalStep& step) {
    Stop& stop = *static_cast<Stop*>(context);
    if (stop.seen++ != stop.at) return;
    // Half the record, as a cut write leaves it; the stop comes whatever it wrote.
    if (stop.torn && step.bytes != nullptr && step.size > 1 &&
        ::pwrite(step.fd, step.bytes, step.size / 2, step.offset) < 0)
        ::_exit(kStoppedBase - 1);
    ::_exit(kStoppedBase + static_cast<int>(step.boundary));
}

// Runs work in a child stopped at stop; its exit status.
int RunStopped(const std::function<bool()>& work, Stop stop) {
    const pid_t child = ::fork();
    if (child == 0) {
        app::SetJournalStepHook(StopHere, &stop);
        ::_exit(work() ? kFinished : kFailed);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The boundaries that put out bytes, where a stop may tear them.
bool Writes(int status) {
    const auto boundary = static_cast<JournalBoundary>(status - kStoppedBase);
    return boundary == JournalBoundary::WriteJournal || boundary == JournalBoundary::WriteRecord ||
           boundary == JournalBoundary::RestoreRecord;
}

bool RollBackAll() {
    app::JournalReport report;
    return app::RollBackJournals(".", report);
}

// Work order N with a name, to be saved.
bool SaveWorkOrder(std::int32_t number, const char* name) {
    app::WorkOrder order;
    order.clearFields();
    order.number = number;
    order.set(app::kWoName, name);
    app::WorkOrderProblem problem;
    return app::WriteWorkOrder(order, problem);
}

bool SaveInvoice(const app::InvoiceLayout& layout, std::int32_t number, const char* name) {
    app::InvoiceRecord record(layout);
    record.clear();
    record.number = number;
    record.setPadded(0, name);
    record.setValue(0, 7);
    app::FileProblem problem;
    return app::WriteInvoice(record, problem);
}

std::string WorkOrderFileTo(int last) {
    std::string file;
    for (int n = 10000; n <= last; ++n) {
        if (n > 10000) file += std::string(13, '\r');
        file += std::string(825, static_cast<char>('a' + n % 26)) + std::to_string(n);
    }
    return file;
}

// Rolls back what a stopped save left, stopping the roll-back at each of its
// boundaries (whole and torn) before a roll-back that runs through: each
// time the file must be expected and no journal left. The stops made.
int ExpectEveryRollBackGives(const char* file, const std::string& expected) {
    const std::string journal = std::string(file) + app::kJournalSuffix;
    const std::string stopped = Text(file);
    const bool hadJournal = Exists(journal);
    const std::string journalBytes = hadJournal ? Text(journal) : "";
    int stops = 0;
    for (int back = 0; back < 32; ++back) {
        for (const bool torn : {false, true}) {
            testing::WriteFile(file, stopped);
            if (hadJournal) testing::WriteFile(journal, journalBytes);
            const int rolled = RunStopped(RollBackAll, {back, torn});
            EXPECT_NE(rolled, kFailed);
            EXPECT_TRUE(RollBackAll());
            EXPECT_TRUE(Text(file) == expected) << "roll-back stopped at " << back;
            EXPECT_FALSE(Exists(journal));
            if (rolled == kFinished) return stops;
            ++stops;
            if (!Writes(rolled)) break;
        }
    }
    ADD_FAILURE() << "the roll-back never ended";
    return stops;
}

struct CrashCase {
    const char* what;
    const char* file;
    std::string before;
    std::function<bool()> save;
    std::size_t offset;  // of the record saved
    std::size_t size;
};

std::string InvoiceFileOf(const app::InvoiceLayout& layout, int records) {
    std::string file;
    for (int i = 0; i < records; ++i)
        file += std::string(static_cast<std::size_t>(layout.recordLength) - 7,
                            static_cast<char>('A' + i)) +
                std::to_string(layout.base + i) + "\r\n";
    return file;
}

TEST(RecordJournal, ASaveStoppedAtAnyWriteOrFlushLeavesTheRecordWhollyOldOrWhollyNew) {
    const app::InvoiceLayout& service = kServiceInvoiceLayout;
    const app::InvoiceLayout& standalone = kStandaloneInvoiceLayout;
    const auto serviceSize = static_cast<std::size_t>(service.recordLength);
    const auto standaloneSize = static_cast<std::size_t>(standalone.recordLength);
    const CrashCase cases[] = {
        {"wo.dat, a record overwritten", "wo.dat", WorkOrderFileTo(10004),
         [] { return SaveWorkOrder(10002, "NEW NAME"); }, 2 * 843, 830},
        {"wo.dat, extended past a gap", "wo.dat", WorkOrderFileTo(10004),
         [] { return SaveWorkOrder(10007, "NEW NAME"); }, 7 * 843, 830},
        {"inv.dat, a record overwritten", "inv.dat", InvoiceFileOf(service, 4),
         [&] { return SaveInvoice(service, 60002, "NEW NAME"); }, 2 * serviceSize, serviceSize},
        {"40000.dat, extended by the next record", "40000.dat", InvoiceFileOf(standalone, 3),
         [&] { return SaveInvoice(standalone, 40003, "NEW NAME"); }, 3 * standaloneSize,
         standaloneSize},
    };
    int saveStops = 0, rollBackStops = 0;
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TemporaryDirectory directory;
        const auto reset = [&] {
            testing::WriteFile(c.file, c.before);
            std::filesystem::remove(std::string(c.file) + app::kJournalSuffix);
        };
        reset();
        ASSERT_TRUE(c.save());
        const std::string after = Text(c.file);
        // The save changes its record and nothing else.
        ASSERT_GE(after.size(), c.offset + c.size);
        std::string outside = after;
        outside.erase(c.offset, c.size);
        std::string expectedOutside = c.before;
        expectedOutside.resize(std::max(c.before.size(), c.offset), '\0');
        if (expectedOutside.size() > c.offset) expectedOutside.erase(c.offset, c.size);
        ASSERT_EQ(outside, expectedOutside);
        ASSERT_NE(after.substr(c.offset, c.size),
                  c.before.substr(std::min(c.offset, c.before.size()), c.size));

        bool removed = false;  // the journal's removal was passed: the save holds
        int boundaries = -1;
        for (int at = 0; at < 32; ++at) {
            reset();
            const int status = RunStopped(c.save, {at, false});
            if (status == kFinished) {
                boundaries = at;
                EXPECT_EQ(Text(c.file), after);
                break;
            }
            ASSERT_GE(status, kStoppedBase) << at;
            const auto boundary = static_cast<JournalBoundary>(status - kStoppedBase);
            for (const bool torn : {false, true}) {
                reset();
                ASSERT_EQ(RunStopped(c.save, {at, torn}), status);
                ++saveStops;
                rollBackStops += ExpectEveryRollBackGives(c.file, removed ? after : c.before);
                if (!Writes(status)) break;
            }
            if (boundary == JournalBoundary::RemoveJournal) removed = true;
        }
        // Journal made, written, flushed, its entry flushed; the record
        // written and flushed; the journal removed and that flushed.
        EXPECT_EQ(boundaries, 8);
    }
    std::printf("stopped %d saves and %d roll-backs\n", saveStops, rollBackStops);
}

// A record file that may grow only to limit bytes: a write across the limit
// is cut short there. What went out is taken back at once.
TEST(RecordJournal, AWriteCutShortIsUndoneAtOnceAndLeavesNoJournal) {
    struct ShortCase {
        const char* file;
        std::string before;
        std::function<bool()> save;
    };
    const ShortCase cases[] = {
        {"wo.dat", WorkOrderFileTo(10001), [] { return SaveWorkOrder(10002, "NEW"); }},
        {"inv.dat", InvoiceFileOf(kServiceInvoiceLayout, 2),
         [] { return SaveInvoice(kServiceInvoiceLayout, 60002, "NEW"); }},
    };
    for (const ShortCase& c : cases) {
        testing::TemporaryDirectory directory;
        testing::WriteFile(c.file, c.before);
        // The limit falls inside the record, which extends the file.
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = c.before.size() + 100;
            const rlimit lowered{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &lowered);
            ::_exit(c.save() ? kFinished : kFailed);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), kFailed) << c.file;
        EXPECT_TRUE(Text(c.file) == c.before) << c.file;
        EXPECT_FALSE(Exists(std::string(c.file) + app::kJournalSuffix));
    }
}

// The lock belongs to the process that took it: a second taker is refused
// while it lives, and a kill lets it go though the lock file stays.
TEST(InstallationLock, IsHeldByOneProcessAtATimeAndGoesWithItsProcess) {
    testing::TemporaryDirectory directory;
    EXPECT_EQ(app::InstallationInUse("."), app::InstallationUse::Free);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        app::InstallationLock lock;
        const char taken = lock.take(".") == app::InstallationLock::Outcome::Taken ? 'y' : 'n';
        if (::write(ready[1], &taken, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    EXPECT_EQ(app::InstallationInUse("."), app::InstallationUse::InUse);
    app::InstallationLock second;
    EXPECT_EQ(second.take("."), app::InstallationLock::Outcome::InUse);
    EXPECT_FALSE(second.held());

    // A tool's recovery leaves the running program's journal alone.
    testing::WriteFile("wo.dat", WorkOrderFileTo(10001));
    testing::WriteFile("wo.dat-journal", std::string("WRENCHJ1 torn"));
    app::RecoveryReport report;
    EXPECT_TRUE(app::RecoverInstallation(".", report));
    EXPECT_TRUE(report.inUse);
    EXPECT_TRUE(Exists("wo.dat-journal"));

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(Exists(app::kLockFile));
    EXPECT_EQ(app::InstallationInUse("."), app::InstallationUse::Free);
    // Free again: the recovery removes the incomplete journal and nothing else.
    EXPECT_TRUE(app::RecoverInstallation(".", report));
    EXPECT_FALSE(report.inUse);
    EXPECT_EQ(report.discarded, 1);
    EXPECT_FALSE(Exists("wo.dat-journal"));
    EXPECT_TRUE(Text("wo.dat") == WorkOrderFileTo(10001));
    EXPECT_EQ(second.take("."), app::InstallationLock::Outcome::Taken);
    // Within one process too, a second lock of the same installation is refused.
    app::InstallationLock third;
    EXPECT_EQ(third.take("."), app::InstallationLock::Outcome::InUse);
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
}  // namespace wrench
