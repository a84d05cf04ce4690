// SPDX-License-Identifier: Apache-2.0
// The start of wrench after a crash: a save stopped between its record's
// write and the journal's removal is undone before anything is read, and
// row 25 says so.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/common/record_journal.h"
#include "app/common/record_journal_seam.h"
#include "app/shell/installation.h"
#include "app/workorders/work_order_file.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stops the process just before the record is flushed: it is written whole,
// and its journal is still there.
void StopBeforeTheRecordsFlush(void*, const wrench::app::JournalStep& step) {
    if (step.boundary == wrench::app::JournalBoundary::SyncRecord) ::_exit(9);
}

TEST(StartAfterACrash, ASaveCutShortIsUndoneAndRow25SaysSo) {
    char pattern[] = "/tmp/wrench-crash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path work = pattern, shop = work / "shop";
    std::string error;
    ASSERT_TRUE(wrench::app::MakeInstallation(shop.string(), true, error)) << error;
    const std::string before = Text(shop / "wo.dat");

    const pid_t saver = ::fork();
    if (saver == 0) {
        if (::chdir(shop.c_str()) != 0) ::_exit(1);
        wrench::app::SetJournalStepHook(StopBeforeTheRecordsFlush, nullptr);
        wrench::app::WorkOrder order;
        order.clearFields();
        order.number = 10002;
        order.set(wrench::app::kWoName, "HALF SAVED");
        wrench::app::WorkOrderProblem problem;
        ::_exit(wrench::app::WriteWorkOrder(order, problem) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(saver, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 9);
    ASSERT_NE(Text(shop / "wo.dat"), before);
    ASSERT_TRUE(fs::exists(shop / "wo.dat-journal"));

    // No keys: the run ends at the message, which the screen dump shows.
    std::ofstream(work / "none.keys").flush();
    const std::string screen = (work / "screen").string(), keys = (work / "none.keys").string();
    const char* argv[] = {WRENCH_PROGRAM, shop.c_str(),   "--headless",   "--keys",
                          keys.c_str(),   "--screen-out", screen.c_str(), nullptr};
    pid_t run = 0;
    ASSERT_EQ(
        ::posix_spawn(&run, WRENCH_PROGRAM, nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    ::waitpid(run, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(Text(screen).find("A save cut short was undone in wo.dat"), std::string::npos)
        << Text(screen);
    EXPECT_TRUE(Text(shop / "wo.dat") == before);
    EXPECT_FALSE(fs::exists(shop / "wo.dat-journal"));
    fs::remove_all(work);
}

}  // namespace
