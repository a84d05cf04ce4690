// SPDX-License-Identifier: Apache-2.0
// "wrench backup" and "wrench restore" hold the installation as the program
// does: each is stopped at every step it takes (the step hook, in a child
// process) and, there, the installation's lock is tried from here, the
// program is started on it and a second restore and a backup are tried; every
// one must be refused, and the tool must end as if nobody had tried. A FIFO
// where they read must be refused without waiting on it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/common/installation_lock.h"
#include "app/shell/installation.h"
#include "app/tools/backup_seam.h"
#include "app/tools/backup_tool.h"
#include "app/tools/shop_tool.h"
#include "tests/support/program_runs.h"
#include "tool_runs.h"

namespace {

namespace fs = std::filesystem;
namespace app = wrench::app;
using wrench::testing::KindAt;
using wrench::testing::ReadAll;
using wrench::testing::RunTool;
using wrench::testing::ToolRun;

constexpr const char* kDataFiles[] = {"wo.dat", "inv.dat", "40000.dat", "co_info.dat"};

// What the child stopped at, sent up a pipe.
struct StepReport {
    app::BackupStep step;
    char file[16];
};

struct StepPipes {
    int report[2];  // child -> test
    int go[2];      // test -> child
};

void ReportAndWait(void* context, app::BackupStep step, const char* file) {
    const StepPipes& pipes = *static_cast<StepPipes*>(context);
    StepReport report{step, {}};
    std::snprintf(report.file, sizeof report.file, "%s", file);
    if (::write(pipes.report[1], &report, sizeof report) != sizeof report) ::_exit(90);
    char go = 0;
    if (::read(pipes.go[0], &go, 1) != 1) ::_exit(91);
}

const char* StepName(app::BackupStep step) {
    switch (step) {
        case app::BackupStep::Held:
            return "held";
        case app::BackupStep::Copied:
            return "copied";
        case app::BackupStep::Verified:
            return "verified";
        case app::BackupStep::Staged:
            return "staged";
        case app::BackupStep::Replaced:
            return "replaced";
        case app::BackupStep::Done:
            return "done";
    }
    return "?";
}

// Every name under folder with a hash of its bytes, for "nothing changed".
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code failed;
    for (const auto& entry : fs::recursive_directory_iterator(folder, failed)) {
        std::string line = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file())
            line += " " + std::to_string(std::hash<std::string>()(ReadAll(entry.path())));
        names.insert(line);
    }
    return names;
}

class HeldInstallation : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/wrench-hold-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        work_ = pattern;
        shop_ = work_ / "shop";
        std::string error;
        // Backup a is of the demo installation; the shop then holds the
        // record files of an empty one, which backup b keeps.
        ASSERT_TRUE(app::MakeInstallation(shop_.string(), true, error)) << error;
        ASSERT_EQ(Wrench({"backup", shop_, work_ / "a"}, "--to").status, 0);
        ASSERT_TRUE(app::MakeInstallation((work_ / "empty").string(), false, error)) << error;
        for (const char* name : {"wo.dat", "inv.dat", "40000.dat"})
            fs::copy_file(work_ / "empty" / name, shop_ / name,
                          fs::copy_options::overwrite_existing);
        ASSERT_EQ(Wrench({"backup", shop_, work_ / "b"}, "--to").status, 0);
        wrench::testing::WriteAll(work_ / "quit.keys", "xx{FK0}5");
    }
    void TearDown() override { fs::remove_all(work_); }

    // "wrench WORDS..." with option (when given) before the last word.
    ToolRun Wrench(std::vector<std::string> words, const std::string& option = "") {
        if (!option.empty()) words.insert(words.end() - 1, option);
        words.insert(words.begin(), WRENCH_PROGRAM);
        return RunTool(words, work_);
    }

    using AtStep = std::function<void(pid_t tool, const StepReport& step)>;

    // Runs tool (backup or restore) in a child stopped at every step, and at
    // each one does what atStep does (by default, tries what must be refused
    // while it holds the installation). The steps seen; status is the
    // tool's exit status.
    std::vector<std::string> RunStoppedAtEveryStep(app::ShopTool tool,
                                                   std::vector<std::string> words, int& status,
                                                   const AtStep& atStep = {}) {
        StepPipes pipes{};
        EXPECT_EQ(::pipe(pipes.report), 0);
        EXPECT_EQ(::pipe(pipes.go), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipes.report[0]);
            ::close(pipes.go[1]);
            const int out = ::open((work_ / "child.out").c_str(), O_WRONLY | O_CREAT, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            app::SetBackupStepHook(ReportAndWait, &pipes);
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            const int result = tool(static_cast<int>(argv.size()), argv.data());
            std::fflush(stdout);
            ::_exit(result);
        }
        ::close(pipes.report[1]);
        ::close(pipes.go[0]);
        std::vector<std::string> seen;
        StepReport report{};
        while (::read(pipes.report[0], &report, sizeof report) == sizeof report) {
            const std::string step = std::string(StepName(report.step)) + " " + report.file;
            seen.push_back(step);
            SCOPED_TRACE("stopped at " + step);
            if (atStep)
                atStep(child, report);
            else
                TryWhatMustBeRefused(child, report);
            const char go = 'g';
            EXPECT_EQ(::write(pipes.go[1], &go, 1), 1);
        }
        ::close(pipes.report[0]);
        ::close(pipes.go[1]);
        int waited = 0;
        ::waitpid(child, &waited, 0);
        status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
        return seen;
    }

    void TryWhatMustBeRefused(pid_t holder, const StepReport& report) {
        app::InstallationLock probe;
        EXPECT_EQ(probe.take(shop_.c_str()), app::InstallationLock::Outcome::InUse);
        probe.release();

        const std::set<std::string> before = Listing(shop_);
        const ToolRun program =
            Wrench({shop_, "--headless", "--keys", (work_ / "quit.keys").string()});
        EXPECT_EQ(program.status, 2) << program.err;
        EXPECT_NE(program.err.find("is in use by another wrench"), std::string::npos)
            << program.err;
        const ToolRun second = Wrench({"restore", shop_, work_ / "b"});
        EXPECT_EQ(second.status, 2) << second.out;
        EXPECT_NE(second.err.find("is in use by another wrench; end that one first"),
                  std::string::npos)
            << second.err;
        const fs::path probeFolder = work_ / "probe";
        const ToolRun backup = Wrench({"backup", shop_, probeFolder}, "--to");
        EXPECT_EQ(backup.status, 2) << backup.out;
        EXPECT_NE(backup.err.find("is in use by another wrench; end that one first"),
                  std::string::npos)
            << backup.err;
        EXPECT_FALSE(fs::exists(probeFolder));
        fs::remove_all(probeFolder);
        EXPECT_EQ(Listing(shop_), before) << "a refused run changed the installation";

        // A staged file's name is its restore's own.
        if (report.step == app::BackupStep::Staged) {
            for (const auto& entry : fs::directory_iterator(shop_)) {
                const std::string name = entry.path().filename().string();
                if (!name.ends_with(".restoring")) continue;
                EXPECT_NE(name.find("." + std::to_string(holder) + "-"), std::string::npos) << name;
            }
        }
    }

    fs::path work_, shop_;
};

TEST_F(HeldInstallation, RestoreHoldsItFromItsFirstCheckToItsLastRename) {
    int status = -1;
    const std::vector<std::string> seen =
        RunStoppedAtEveryStep(app::RunRestoreTool, {shop_, work_ / "a"}, status);
    EXPECT_EQ(status, 0) << ReadAll(work_ / "child.out");
    const std::vector<std::string> expected = {"held ",
                                               "verified ",
                                               "copied wo.dat",
                                               "copied inv.dat",
                                               "copied 40000.dat",
                                               "copied co_info.dat",
                                               "staged wo.dat",
                                               "staged inv.dat",
                                               "staged 40000.dat",
                                               "staged co_info.dat",
                                               "replaced wo.dat",
                                               "replaced inv.dat",
                                               "replaced 40000.dat",
                                               "replaced co_info.dat",
                                               "done "};
    EXPECT_EQ(seen, expected);
    for (const char* name : kDataFiles)
        EXPECT_TRUE(ReadAll(shop_ / name) == ReadAll(work_ / "a" / name)) << name;
    for (const auto& entry : fs::directory_iterator(shop_))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".restoring")) << entry.path();
}

// A restore that fails once it has staged files takes them all back, and
// the leftovers of a restore cut short (a kill, a crash) go with the next.
TEST_F(HeldInstallation, RestoreLeavesNoStagedFileWhenItFailsAndClearsWhatOneCutShortLeft) {
    const char* const leftovers[] = {".wo.dat.restoring", ".inv.dat.4242-0.restoring",
                                     ".co_info.dat.17-3.restoring"};
    const char* const others[] = {".wo.dat.notes.restoring", "wo.dat.1-1.restoring",
                                  ".other.dat.1-1.restoring"};
    for (const char* name : leftovers) wrench::testing::WriteAll(shop_ / name, "left");
    for (const char* name : others) wrench::testing::WriteAll(shop_ / name, "mine");

    // The backup changes under it once wo.dat is staged.
    int status = -1;
    RunStoppedAtEveryStep(
        app::RunRestoreTool, {shop_, work_ / "a"}, status, [&](pid_t, const StepReport& step) {
            if (step.step == app::BackupStep::Staged && std::string(step.file) == "wo.dat")
                wrench::testing::WriteAll(work_ / "a" / "inv.dat", "changed");
        });
    EXPECT_EQ(status, 2);
    EXPECT_NE(ReadAll(work_ / "child.out").find("a/inv.dat changed after it was verified"),
              std::string::npos)
        << ReadAll(work_ / "child.out");
    std::set<std::string> staged;
    for (const auto& entry : fs::directory_iterator(shop_)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".restoring")) staged.insert(name);
    }
    EXPECT_EQ(staged, std::set<std::string>(std::begin(others), std::end(others)));
    for (const char* name : others) EXPECT_EQ(ReadAll(shop_ / name), "mine") << name;
    for (const char* name : kDataFiles)
        EXPECT_TRUE(ReadAll(shop_ / name) == ReadAll(work_ / "b" / name)) << name;
}

TEST_F(HeldInstallation, BackupHoldsItWhileItCopies) {
    int status = -1;
    const fs::path copy = work_ / "c";
    const std::vector<std::string> seen =
        RunStoppedAtEveryStep(app::RunBackupTool, {shop_, "--to", copy}, status);
    EXPECT_EQ(status, 0) << ReadAll(work_ / "child.out");
    const std::vector<std::string> expected = {
        "held ", "copied wo.dat", "copied inv.dat", "copied 40000.dat", "copied co_info.dat",
        "done "};
    EXPECT_EQ(seen, expected);
    for (const char* name : kDataFiles)
        EXPECT_TRUE(ReadAll(shop_ / name) == ReadAll(copy / name)) << name;
    EXPECT_TRUE(ReadAll(copy / "SHA256SUMS") == ReadAll(work_ / "b" / "SHA256SUMS"));
}

// While another process holds the installation (the program, or a backup or
// restore), neither tool starts, and neither changes a thing.
TEST_F(HeldInstallation, BackupAndRestoreAreRefusedWhileAnotherHoldsItAndChangeNothing) {
    app::InstallationLock held;
    ASSERT_EQ(held.take(shop_.c_str()), app::InstallationLock::Outcome::Taken);
    struct Case {
        std::vector<std::string> words;
        const char* says;
    };
    const Case cases[] = {
        {{"backup", shop_, "--to", work_ / "c"}, "; nothing copied"},
        {{"backup", shop_}, "; nothing copied"},
        {{"restore", shop_, work_ / "a"}, "; nothing restored"},
    };
    const std::set<std::string> before = Listing(shop_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words.back());
        const ToolRun run = Wrench(c.words);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_EQ(run.err, "wrench " + c.words[0] + ": " + shop_.string() +
                               " is in use by another wrench; end that one first" + c.says + "\n");
        EXPECT_EQ(Listing(shop_), before);
        EXPECT_FALSE(fs::exists(work_ / "c"));
        fs::remove_all(work_ / "c");
    }
}

// A FIFO where backup or restore reads is refused at once, never waited on,
// and nothing half-made stays.
TEST_F(HeldInstallation, AFifoWhereBackupOrRestoreReadsIsRefusedWithoutWaitingOnIt) {
    struct Case {
        const char* name;
        const char* fifo;  // under the work folder
        std::vector<std::string> words;
        const char* says;
    };
    const Case cases[] = {
        {"backup of a FIFO co_info.dat",
         "shop/co_info.dat",
         {"backup", "shop", "--to", "c"},
         "co_info.dat: not a regular file"},
        {"backup into the default folder",
         "shop/co_info.dat",
         {"backup", "shop"},
         "co_info.dat: not a regular file"},
        {"restore of a FIFO co_info.dat",
         "a/co_info.dat",
         {"restore", "shop", "a"},
         "a/co_info.dat: not a regular file; nothing restored"},
        {"restore with a FIFO SHA256SUMS",
         "a/SHA256SUMS",
         {"restore", "shop", "a"},
         "a/SHA256SUMS: not a regular file; nothing restored"},
        {"restore over a FIFO co_info.dat",
         "shop/co_info.dat",
         {"restore", "shop", "a"},
         "co_info.dat: not a regular file"},
    };
    const fs::path previous = fs::current_path();
    fs::current_path(work_);
    fs::create_directory(shop_ / "backups");  // as a backup into it leaves it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path fifo = work_ / c.fifo;
        const fs::path kept = work_ / "kept";
        fs::rename(fifo, kept);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        const std::set<std::string> before = Listing(shop_);
        const ToolRun run = Wrench(c.words);
        EXPECT_FALSE(run.blocked) << "it waited on the FIFO";
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(Listing(shop_), before);
        EXPECT_FALSE(fs::exists(work_ / "c"));
        EXPECT_EQ(KindAt(fifo), "fifo");
        fs::remove_all(work_ / "c");
        fs::remove(fifo);
        fs::rename(kept, fifo);
    }
    fs::current_path(previous);
}

}  // namespace
