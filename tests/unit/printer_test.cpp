// SPDX-License-Identifier: Apache-2.0
// The printer stream's destinations: a file, a command, the spool folder.
#include "platform/printer/printer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

namespace fs = std::filesystem;
using testing::WriteFile;

// Every byte that could be mistaken for text handling: CR LF, NUL, form feed, high bytes.
// Line ends of both kinds, a NUL, a form feed and a byte above 7Fh.
const std::string kJob = std::string("head\r\n") + '\0' + "mid\n\f\xFF";

std::string Contents(const fs::path& path) {
    const testing::Bytes bytes = testing::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

std::unique_ptr<platform::Printer> Open(std::string_view destination) {
    std::string error;
    std::unique_ptr<platform::Printer> printer = platform::OpenPrinter(destination, error);
    EXPECT_NE(printer, nullptr) << error;
    return printer;
}

// Sends one job; its error, empty when it went out.
std::string Print(platform::Printer& printer, const std::string& job) {
    printer.write(job.data(), job.size());
    std::string error;
    const bool sent = printer.flush(error);
    EXPECT_EQ(sent, error.empty()) << error;
    return sent ? "" : error;
}

TEST(Printer, AFileDestinationGetsEachJobAppendedUnchanged) {
    testing::TemporaryDirectory folder;
    WriteFile("out.prn", "old\n");
    const auto printer = Open("out.prn");
    EXPECT_EQ(Print(*printer, kJob), "");
    printer->write("second");
    printer->write(" job\r\n");
    EXPECT_EQ(Print(*printer, ""), "");
    EXPECT_EQ(Contents("out.prn"), "old\n" + kJob + "second job\r\n");

    // An empty job sends nothing: not even an empty file is made.
    const auto idle = Open("never.prn");
    EXPECT_EQ(Print(*idle, ""), "");
    EXPECT_FALSE(fs::exists("never.prn"));
}

TEST(Printer, AJobAFileCannotTakeWholeIsCutOffAgainAndTheNextOneFollowsTheLastWholeJob) {
    testing::TemporaryDirectory folder;
    WriteFile("out.prn", "old\n");
    const auto printer = Open("out.prn");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4 + 3;  // room for three bytes of the job
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = Print(*printer, kJob);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_NE(error.find("out.prn: File too large"), std::string::npos) << error;
    EXPECT_EQ(Contents("out.prn"), "old\n");
    EXPECT_EQ(Print(*printer, "next\n"), "");
    EXPECT_EQ(Contents("out.prn"), "old\nnext\n");
}

TEST(Printer, AFileDestinationIsTakenFromTheDirectoryItWasOpenedInAndItsFailuresAreNamed) {
    testing::TemporaryDirectory folder;
    const fs::path home = fs::current_path();
    const auto printer = Open("out.prn");
    fs::create_directory("elsewhere");
    fs::current_path("elsewhere");
    EXPECT_EQ(Print(*printer, kJob), "");
    EXPECT_EQ(Contents(home / "out.prn"), kJob);
    EXPECT_FALSE(fs::exists("out.prn"));

    fs::create_directory("taken.prn");
    std::string error;
    EXPECT_EQ(platform::OpenPrinter("missing/out.prn", error), nullptr);
    EXPECT_EQ(error,
              (fs::current_path() / "missing/out.prn").string() + ": No such file or directory");
    EXPECT_EQ(platform::OpenPrinter("taken.prn", error), nullptr);
    EXPECT_EQ(error, (fs::current_path() / "taken.prn").string() + ": Is a directory");

    // The file taken away between jobs: the flush says why, and the job is dropped.
    const auto later = Open("later.prn");
    fs::create_directory("later.prn");
    EXPECT_EQ(Print(*later, kJob),
              (fs::current_path() / "later.prn").string() + ": Is a directory");
    EXPECT_EQ(Print(*later, ""), "");
}

struct SpoolRecord {
    std::vector<std::string> jobs;
    static void Note(void* context, const char* path) {
        static_cast<SpoolRecord*>(context)->jobs.push_back(path);
    }
};

TEST(Printer, TheSpoolFolderIsMadeWhenMissingAndNumbersJobsFrom0001) {
    testing::TemporaryDirectory folder;
    const auto printer = Open("");
    SpoolRecord record;
    platform::SetSpoolHook(*printer, &SpoolRecord::Note, &record);
    EXPECT_EQ(Print(*printer, ""), "");
    EXPECT_FALSE(fs::exists("print"));
    EXPECT_EQ(Print(*printer, kJob), "");
    EXPECT_EQ(Print(*printer, "two"), "");
    EXPECT_EQ(Contents("print/0001.prn"), kJob);
    EXPECT_EQ(Contents("print/0002.prn"), "two");
    const fs::path spool = fs::current_path() / "print";
    EXPECT_EQ(record.jobs, (std::vector<std::string>{(spool / "0001.prn").string(),
                                                     (spool / "0002.prn").string()}));
}

TEST(Printer, SpoolNumbersGoOnAfterTheHighestJobAlreadyThere) {
    testing::TemporaryDirectory folder;
    fs::create_directory("print");
    for (const char* name : {"print/0001.prn", "print/0007.prn", "print/0009.pdf",
                             "print/notes.txt", "print/99.prn"}) {
        WriteFile(name, "x");
    }
    const auto printer = Open("");
    EXPECT_EQ(Print(*printer, kJob), "");
    EXPECT_EQ(Contents("print/0010.prn"), kJob);
    EXPECT_EQ(Contents("print/0007.prn"), "x");
    EXPECT_FALSE(fs::exists("print/0002.prn"));
}

TEST(Printer, ACommandGetsEachJobOnItsInputAndItsWordsAreNeverGivenToAShell) {
    testing::TemporaryDirectory folder;
    const auto printer = Open("|  tee   -a copy.txt");
    EXPECT_EQ(Print(*printer, kJob), "");
    EXPECT_EQ(Print(*printer, "again"), "");
    EXPECT_EQ(Contents("copy.txt"), kJob + "again");

    // Without a shell, '>' and ';' are words like any other: tee writes files of those names.
    const auto plain = Open("|tee made;echo > other.txt");
    EXPECT_EQ(Print(*plain, "job"), "");
    EXPECT_EQ(Contents("made;echo"), "job");
    EXPECT_EQ(Contents(">"), "job");
    EXPECT_EQ(Contents("other.txt"), "job");
    EXPECT_FALSE(fs::exists("made"));
}

TEST(Printer, ACommandThatFailsOrCannotStartFailsTheFlushWithItsReason) {
    testing::TemporaryDirectory folder;
    const auto failing = Open("|false");
    EXPECT_EQ(Print(*failing, kJob), "printer command \"false\" ended with status 1");
    EXPECT_EQ(Print(*failing, ""), "");  // the failed job was dropped

    const auto missing = Open("|wrench-no-such-printer-command -x");
    EXPECT_EQ(Print(*missing, kJob),
              "printer command \"wrench-no-such-printer-command\" could not start: No such file or "
              "directory");

    // A command that ends without reading a large job neither ends this program nor fails.
    const auto deaf = Open("|true");
    EXPECT_EQ(Print(*deaf, std::string(1 << 20, 'x')), "");

    std::string error;
    for (const char* nothing : {"|", "|  \t "}) {
        EXPECT_EQ(platform::OpenPrinter(nothing, error), nullptr) << nothing;
        EXPECT_EQ(error, "no printer command after '|'");
    }
}

}  // namespace
}  // namespace wrench
