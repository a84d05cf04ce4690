// SPDX-License-Identifier: Apache-2.0
// Opening files by name: an existing file is found without regard to the
// case of its name, a new one gets the name as given, and only regular files
// are opened, at once, never waiting on a FIFO or a device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using platform::FileError;
using testing::Compile;
using testing::FormHarness;
using testing::WriteFile;

// What the file opened by this name holds, or "(FAILED)".
std::string ContentOpenedAs(platform::Files& files, const char* name) {
    const platform::FileResult opened = files.openRead(name);
    // Failed is kept apart from other errors, so a name that fails for a different reason does not
    // pass as a missing file.
    if (!opened.ok()) return opened.error == FileError::Failed ? "(FAILED)" : "(OTHER ERROR)";
    char buffer[64] = {};
    // Reads at most 63 bytes, which is enough for the short contents used here. The handle is
    // closed before the result is looked at, so a failed read does not leave it open.
    const platform::FileResult got = files.read(opened.value, buffer, sizeof buffer - 1);
    files.close(opened.value);
    return got.ok() ? std::string(buffer, static_cast<std::size_t>(got.value)) : "(READ ERROR)";
}

class FileNames : public ::testing::Test {
  protected:
    // The directory comes first, so it is there before the files layer is built. interrupts has to
    // precede files, which is constructed from it.
    testing::TemporaryDirectory directory;
    platform::Interrupts interrupts;
    platform::Files files{interrupts};
};

TEST_F(FileNames, AnExistingFileIsFoundWithoutRegardToCaseTheExactNameFirst) {
    WriteFile("small.aid", "lower");
    WriteFile("Mixed.Aid", "mixed");
    // Pairs that differ only in case need a file system that tells them apart; otherwise the
    // second write would replace the first. For TWICE.AID there is no exact match, and "Twice.Aid"
    // wins because 'T' (0x54) sorts before 't' (0x74).
    WriteFile("BOTH.AID", "exact");
    WriteFile("both.aid", "other");
    WriteFile("Twice.Aid", "first in byte order");
    WriteFile("twice.aid", "second");
    std::filesystem::create_directory("sub");
    WriteFile("sub/deep.aid", "deep");
    struct Case {
        const char* name;
        const char* content;
    };
    const Case cases[] = {
        {"SMALL.AID", "lower"},
        {"mixed.aid", "mixed"},
        {"BOTH.AID", "exact"},
        {"both.aid", "other"},
        {"TWICE.AID", "first in byte order"},
        {"sub/DEEP.AID", "deep"},
        {"./SMALL.AID", "lower"},
        // The directories of a name are taken as given; only its last part is looked up.
        {"SUB/DEEP.AID", "(FAILED)"},
        {"SMALL.AI", "(FAILED)"},
        {"SMALL.AIDX", "(FAILED)"},
        {"NONE.AID", "(FAILED)"},
    };
    for (const Case& c : cases) EXPECT_EQ(ContentOpenedAs(files, c.name), c.content) << c.name;
    // A full path follows the same rule: the directories have to match exactly, and the last part
    // is found without regard to case.
    const std::string absolute = std::filesystem::absolute("sub").string() + "/DEEP.AID";
    EXPECT_EQ(ContentOpenedAs(files, absolute.c_str()), "deep");
}

TEST_F(FileNames, ANewFileGetsItsNameAsGivenAndRemoveFindsAFileAsOpenDoes) {
    WriteFile("new.txt", "kept");
    // Creating does not look for a name that differs in case, so new.txt is neither reused nor
    // emptied and both files exist side by side.
    const platform::FileResult created = files.create("NEW.TXT");
    ASSERT_TRUE(created.ok());
    files.close(created.value);
    EXPECT_TRUE(std::filesystem::is_regular_file("NEW.TXT"));
    EXPECT_EQ(ContentOpenedAs(files, "new.txt"), "kept");

    WriteFile("gone.dat", "x");
    // No file has exactly this name, so gone.dat is the one removed. In the next step NEW.TXT does
    // exist and is taken before new.txt.
    files.remove("GONE.DAT");
    EXPECT_FALSE(std::filesystem::exists("gone.dat"));
    files.remove("NEW.TXT");
    EXPECT_TRUE(std::filesystem::exists("new.txt")) << "the exact name goes first";
    EXPECT_FALSE(std::filesystem::exists("NEW.TXT"));
}

TEST_F(FileNames, WhatIsNoRegularFileFailsAtOnceLikeAMissingFile) {
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang the test here. pipe.lbr is in lower case so that it is reached through the lookup that
    // ignores case.
    ASSERT_EQ(mkfifo("PIPE.AID", 0600), 0);
    ASSERT_EQ(mkfifo("pipe.lbr", 0600), 0);
    std::filesystem::create_directory("FOLDER.AID");
    // The link leads to a device, so what counts is the kind of file behind the name and not the
    // link itself.
    std::filesystem::create_symlink("/dev/null", "NULL.AID");
    for (const char* name : {"PIPE.AID", "PIPE.LBR", "FOLDER.AID", "NULL.AID"})
        EXPECT_EQ(ContentOpenedAs(files, name), "(FAILED)") << name;
    // A FIFO without a reader must not pass for a drive that is not ready.
    for (const char* name : {"PIPE.AID", "FOLDER.AID", "NULL.AID"})
        EXPECT_EQ(files.create(name).error, FileError::Failed) << name;
    // The failed create must not have replaced the FIFO by a regular file.
    EXPECT_EQ(std::filesystem::status("PIPE.AID").type(), std::filesystem::file_type::fifo);
}

// A library of one member, LIB.AID, showing "LIB".
testing::Bytes OneMemberLibrary() {
    return testing::Library({{"LIB.AID", Compile("form 1 size 3x1\npicture\nLIB\nend picture\n")}});
}

TEST_F(FileNames, FormsAndLibrariesNamedInLowerCaseOnDiskAreFound) {
    WriteFile("small.aid", Compile("form 1 size 5x1\npicture\nSMALL\nend picture\n"));
    WriteFile("graphics.lbr", OneMemberLibrary());
    FormHarness h;
    EXPECT_EQ(h.send("USE,SMALL.AID,RC"), "200\r");
    EXPECT_EQ(h.row(0).substr(0, 5), "SMALL");
    EXPECT_EQ(h.send("LIBR,GRAPHICS.LBR,RC"), "200\r");
    // There is no file LIB.AID on disk, so the form can come just from the library opened before.
    EXPECT_EQ(h.send("USE,LIB.AID,RC"), "200\r");
    EXPECT_EQ(h.row(0).substr(0, 3), "LIB");
}

TEST_F(FileNames, AFifoOrAFolderNamedAsAFormOrALibraryIsNotFound) {
    ASSERT_EQ(mkfifo("PIPE.AID", 0600), 0);
    ASSERT_EQ(mkfifo("PIPE.LBR", 0600), 0);
    std::filesystem::create_directory("FOLDER.AID");
    FormHarness h;
    for (const char* command :
         {"USE,PIPE.AID,RC", "MERG,PIPE.AID,RC", "LIBR,PIPE.LBR,RC", "USE,FOLDER.AID,RC"})
        EXPECT_EQ(h.send(command), "201\r") << command;
    h.forget();
    // Without RC the same failure is not in the reply, which is a plain "00"; it is told by the
    // message instead.
    EXPECT_EQ(h.send("USE,PIPE.AID"), "00");
    EXPECT_EQ(h.message(), "FILE NOT FOUND");
}

std::string WindowForm(const std::string& text, int row) {
    // The row number also names the field, so window 2 sits in row 2 and has field F2. That lets a
    // test tell which level is loaded.
    return "form 3 at " + std::to_string(row) + ",1 size 10x1\npicture\n" + text +
           "\nend picture\nfield F" + std::to_string(row) + " alpha left 2 at " +
           std::to_string(row) + ",20\n";
}

TEST_F(FileNames, AFifoAsTheNextSaveFileRefusesTheOpenAndOneAsTheLevelBelowLosesIt) {
    for (int k = 1; k <= 3; ++k)
        WriteFile(std::string("W").append(std::to_string(k)).append(".AID"),
                  Compile(WindowForm("WINDOW", k)));
    // Opening a second window saves the first one to WIN-A.$HS. With a FIFO in that place the save
    // fails, so the open is refused and the one existing level stays.
    ASSERT_EQ(mkfifo("WIN-A.$HS", 0600), 0);
    FormHarness h;
    h.send("OPEN,W1.AID");
    EXPECT_EQ(h.send("OPEN,W2.AID,RC"), "201\r") << "the save file cannot be made";
    EXPECT_EQ(h.runtime().windows().levels(), 1);
    std::filesystem::remove("WIN-A.$HS");

    EXPECT_EQ(h.send("OPEN,W2.AID,RC"), "200\r");
    EXPECT_EQ(h.send("OPEN,W3.AID,RC"), "200\r");
    // Opening W3 saved the level of W2 in WIN-B.$HS. With a FIFO put in its place the close cannot
    // read that level back, so the count drops from 3 to 0 instead of 2.
    std::filesystem::remove("WIN-B.$HS");
    ASSERT_EQ(mkfifo("WIN-B.$HS", 0600), 0);
    h.forget();
    EXPECT_EQ(h.send("CLOS"), "00");
    EXPECT_EQ(h.message(), "FILE NOT FOUND");
    EXPECT_EQ(h.runtime().windows().levels(), 0) << "the levels below are lost";
}

TEST_F(FileNames, ASaveFileRenamedToLowerCaseIsReadBackAndRemoved) {
    for (int k = 1; k <= 3; ++k)
        WriteFile(std::string("W").append(std::to_string(k)).append(".AID"),
                  Compile(WindowForm("WINDOW", k)));
    FormHarness h;
    h.send("OPEN,W1.AID");
    h.send("OPEN,W2.AID");
    h.send("OPEN,W3.AID");
    // The close asks for WIN-B.$HS and has to find the renamed file both for reading and for
    // removing. F2 belongs to the second window, so finding it shows that this level was restored.
    std::filesystem::rename("WIN-B.$HS", "win-b.$hs");
    EXPECT_EQ(h.send("CLOS"), "00");
    EXPECT_EQ(h.runtime().windows().levels(), 2);
    EXPECT_TRUE(h.keyboard.messages.empty());
    EXPECT_FALSE(std::filesystem::exists("win-b.$hs")) << "read back whole, then removed";
    EXPECT_NE(h.field("F2"), nullptr);
}

}  // namespace
}  // namespace wrench
