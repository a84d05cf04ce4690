// SPDX-License-Identifier: Apache-2.0
// What the shop tools write and where: "wrench export -o" and "wrench print
// -o" write only to a regular file or a new name, never through a link, over
// a FIFO or a device, and never over a file of an installation; "wrench
// check" says when its listing could not be written; and a lock file that is
// no regular file is refused, never waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/installation.h"
#include "tests/support/program_runs.h"
#include "tool_runs.h"

namespace {

namespace fs = std::filesystem;
namespace app = wrench::app;
using wrench::testing::KindAt;
using wrench::testing::ReadAll;
using wrench::testing::RunTool;
using wrench::testing::ToolRun;
using wrench::testing::WriteAll;

class ToolOutputs : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/wrench-outputs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        work_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(work_);
        std::string error;
        ASSERT_TRUE(app::MakeInstallation("shop", true, error)) << error;
        WriteAll("job.prn", "JOB SHEET\r\n\tWork order 7\r\n");
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(work_);
    }

    ToolRun Wrench(std::vector<std::string> words, const std::string& out = "") {
        words.insert(words.begin(), WRENCH_PROGRAM);
        return RunTool(words, work_, out);
    }

    fs::path work_, previous_;
};

// Something other than a regular file at a name, made by the test.
struct Standing {
    const char* name;
    const char* kind;  // as KindAt says it
    const char* said;  // as a refusal names it
    void (*make)(const fs::path& at);
};

void MakeFifo(const fs::path& at) {
    ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
}
void MakeLinkToNewName(const fs::path& at) {
    fs::create_symlink(fs::absolute("target-new"), at);
}
void MakeLinkToAFile(const fs::path& at) {
    WriteAll("target-file", "kept");
    fs::create_symlink(fs::absolute("target-file"), at);
}
void MakeFolder(const fs::path& at) {
    fs::create_directory(at);
}
// A node of the null device: only where the test may make one (as root).
void MakeDevice(const fs::path& at) {
    if (::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) WriteAll(at, "");
}

constexpr Standing kStanding[] = {
    {"a FIFO", "fifo", "a FIFO", MakeFifo},
    {"a link to a name not there", "link", "a symbolic link", MakeLinkToNewName},
    {"a link to a file", "link", "a symbolic link", MakeLinkToAFile},
    {"a folder", "folder", "a folder", MakeFolder},
    {"a device", "device", "a device", MakeDevice},
};

// Neither tool replaces what stands at its output's name unless it is a
// regular file: exit 2, one line, and the thing (and a link's target) as it was.
TEST_F(ToolOutputs, ExportAndPrintReplaceNothingButARegularFile) {
    for (const Standing& standing : kStanding) {
        for (const bool print : {false, true}) {
            SCOPED_TRACE(std::string(print ? "print" : "export") + " to " + standing.name);
            fs::create_directory("out");
            const fs::path at = "out/file";
            standing.make(at);
            const std::string kind = KindAt(at);
            if (std::string(standing.kind) == "device" && kind != "device") {
                fs::remove_all("out");
                continue;  // no device node may be made here
            }
            const ToolRun run = print ? Wrench({"print", "job.prn", "-o", at})
                                      : Wrench({"export", "shop", "workorders", "-o", at});
            EXPECT_FALSE(run.blocked);
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(
                run.err.find(at.string() + (kind == "folder" ? ": Is a directory"
                                                             : std::string(" is ") + standing.said +
                                                                   ", not a regular file")),
                std::string::npos)
                << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
            EXPECT_EQ(KindAt(at), kind);
            EXPECT_FALSE(fs::exists("target-new"));
            if (fs::exists("target-file")) {
                EXPECT_EQ(ReadAll("target-file"), "kept");
            }
            EXPECT_EQ(std::distance(fs::directory_iterator("out"), fs::directory_iterator()), 1)
                << "a temporary file stayed";
            fs::remove_all("out");
            fs::remove("target-file");
        }
    }
}

// The files of an installation: a tool's output never takes their place,
// whatever their case, whether they are there or not.
TEST_F(ToolOutputs, ExportAndPrintNeverWriteOverAFileOfAnInstallation) {
    std::string error;
    ASSERT_TRUE(app::MakeInstallation("other", false, error)) << error;
    const char* const names[] = {
        "wo.dat",      "inv.dat",      "40000.dat",      "co_info.dat",     "GRAPHICS.LBR",
        "readme.txt",  ".wrench-lock", "wo.dat-journal", "inv.dat-journal", "40000.dat-journal",
        "open.inv",    "paid.inv",     "open.rep",       "assigned.rep",    "complete.rep",
        "CO_INFO.DAT", "Graphics.lbr",
    };
    WriteAll("shop/open.rep", "the open calls\r\n");
    WriteAll("shop/.wrench-lock", "");
    for (const char* folder : {"shop", "other"}) {
        for (const char* name : names) {
            for (const bool print : {false, true}) {
                const fs::path at = fs::path(folder) / name;
                SCOPED_TRACE(std::string(print ? "print to " : "export to ") + at.string());
                const bool there = fs::exists(at);
                const std::string before = there ? ReadAll(at) : "";
                const ToolRun run = print ? Wrench({"print", "job.prn", "-o", at})
                                          : Wrench({"export", "shop", "service", "-o", at});
                EXPECT_EQ(run.status, 2);
                EXPECT_NE(run.err.find("is a file of the installation"), std::string::npos)
                    << run.err;
                EXPECT_EQ(fs::exists(at), there);
                if (there) {
                    EXPECT_TRUE(ReadAll(at) == before);
                }
            }
        }
    }
    // Any other name there, new or a regular file, takes the output.
    for (const char* name : {"shop/service.csv", "shop/readme.txt.bak"}) {
        EXPECT_EQ(Wrench({"export", "shop", "service", "-o", name}).status, 0) << name;
        EXPECT_EQ(Wrench({"export", "shop", "service", "-o", name}).status, 0) << name;
        EXPECT_EQ(Wrench({"print", "job.prn", "-o", name}).status, 0) << name;
    }
}

TEST_F(ToolOutputs, CheckSaysWhenItsListingCannotBeWritten) {
    const ToolRun run = Wrench({"check", "shop"}, "/dev/full");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "wrench check: standard output cannot be written: No space left on device\n");
    EXPECT_EQ(Wrench({"check", "shop"}).status, 0);
}

// A lock file that is no regular file is refused, never opened to wait on
// and never followed: the tools that only read say why and go on, the
// program and the tools that write refuse.
TEST_F(ToolOutputs, ALockFileThatIsNoRegularFileIsRefusedNeverWaitedOn) {
    const std::string lock = "shop/.wrench-lock";
    struct Tool {
        std::vector<std::string> words;
        int status;
    };
    const Tool tools[] = {
        {{"check", "shop"}, 0},
        {{"find", "shop", "park"}, 0},
        {{"export", "shop", "workorders"}, 0},
        {{"aging", "shop", "--as-of", "12/31/2026"}, 0},
        {{"backup", "shop", "--to", "copy"}, 2},
        {{"restore", "shop", "shop"}, 2},
        {{"shop", "--headless", "--keys", "job.prn"}, 2},
    };
    for (const Standing& standing : kStanding) {
        standing.make(lock);
        const std::string kind = KindAt(lock);
        if (kind != standing.kind) {
            fs::remove_all(lock);
            continue;
        }
        for (const Tool& tool : tools) {
            SCOPED_TRACE(tool.words[0] + " with " + standing.name + " as its lock file");
            const ToolRun run = Wrench(tool.words);
            EXPECT_FALSE(run.blocked) << "it waited on the lock file";
            EXPECT_EQ(run.status, tool.status) << run.err;
            if (tool.words[0] != "shop") {
                EXPECT_NE(run.err.find(".wrench-lock is " + std::string(standing.said) +
                                       ", not a regular file"),
                          std::string::npos)
                    << run.err;
            }
            EXPECT_EQ(KindAt(lock), kind);
            EXPECT_FALSE(fs::exists("target-new"));
            EXPECT_FALSE(fs::exists("copy"));
        }
        fs::remove_all(lock);
        fs::remove("target-file");
    }
}

}  // namespace
