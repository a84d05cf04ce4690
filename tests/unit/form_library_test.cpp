// SPDX-License-Identifier: Apache-2.0
// Form libraries: "LIBR" and "MEMO", finding members by base name, the
// guards that keep the runtime off a handle that is no longer its library,
// and reading members from the open library file or from memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using testing::Bytes;
using testing::Compile;
using testing::FormHarness;
using testing::HexFixture;
using testing::WriteFile;

// Drives form requests through a headless runtime and checks where a form is read from: a library
// member in the open file, the library held in memory, or the form's own file. Each test starts in
// a fresh directory holding GRAPHICS.LBR with two members. A request ending in RC gets its result
// as a reply such as "200\r" or "201\r"; without RC the reply is "00" and a failure shows a
// message instead. Members are built in declaration order, so the directory is current before the
// harness exists and is removed after it.
class FormLibrary : public ::testing::Test {
  protected:
    FormLibrary() {
        main_ =
            Compile("form 3 size 4x1\npicture\nMAIN\nend picture\nfield M alpha left 4 at 2,1\n");
        other_ = Compile("form 1 size 5x1\npicture\nOTHER\nend picture\n");
        WriteFile("GRAPHICS.LBR",
                  testing::Library({{"MAIN.AID", main_}, {"TWELVECHARS1", other_}}));
    }

    // Seeking by 0 from the current place reports the offset without moving it, so the check does
    // not disturb what it measures.
    long libraryPosition() { return lseek(h.runtime().library().fileHandle(), 0, SEEK_CUR); }

    testing::TemporaryDirectory directory;
    FormHarness h;
    Bytes main_;
    Bytes other_;
};

TEST_F(FormLibrary, AMemberIsReadFromTheLibraryAndTheFileIsBackAtItsStart) {
    // The long spelling LIBRARY is accepted as LIBR is.
    EXPECT_EQ(h.send("LIBRARY,GRAPHICS.LBR,RC"), "200\r");
    ASSERT_TRUE(h.runtime().library().fileOpen());
    EXPECT_EQ(h.send("USE,MAIN.AID,RC"), "200\r") << "no file MAIN.AID exists";
    EXPECT_EQ(h.row(0).substr(0, 4), "MAIN");
    EXPECT_NE(h.field("M"), nullptr);
    // The offset has to return to 0 after each lookup, because the next command takes any other
    // offset as a sign that the handle is no longer its library.
    EXPECT_EQ(libraryPosition(), 0);
    EXPECT_EQ(h.send("USE,TWELVECHARS1,RC"), "200\r") << "a type 1 member, too";
    EXPECT_EQ(libraryPosition(), 0);
}

TEST_F(FormLibrary, AFormThatIsNoMemberIsReadFromItsOwnFileWhileTheLibraryStaysOpen) {
    WriteFile("OWN.AID", Compile("form 1 size 3x1\npicture\nOWN\nend picture\n"));
    h.send("LIBR,GRAPHICS.LBR");
    EXPECT_EQ(h.send("USE,OWN.AID,RC"), "200\r");
    EXPECT_EQ(h.row(0).substr(0, 3), "OWN");
    EXPECT_TRUE(h.runtime().library().fileOpen());
    // Neither a member nor a file has this name, and that failure must not cost the open library.
    EXPECT_EQ(h.send("USE,NONE.AID,RC"), "201\r");
    EXPECT_TRUE(h.runtime().library().fileOpen());
}

TEST_F(FormLibrary, ANameWithDriveAndDirectoriesFindsTheMemberOfItsLastPart) {
    h.send("LIBR,GRAPHICS.LBR");
    EXPECT_EQ(h.send("USE,C:\\FORMS\\MAIN.AID,RC"), "200\r");
    EXPECT_EQ(h.row(0).substr(0, 4), "MAIN");
    // Only 12 characters are compared: a longer name finds the 12-character member.
    EXPECT_EQ(h.send("USE,TWELVECHARS1.AID,RC"), "200\r");
    EXPECT_EQ(h.row(0).substr(0, 5), "OTHER");
    // Both names are shorter than 12 characters, so they are compared whole: neither a shortened
    // nor a lengthened MAIN.AID matches, and no file of either name exists to fall back on.
    for (const char* near : {"USE,MAIN.AI,RC", "USE,MAIN.AIDS,RC"})
        EXPECT_EQ(h.send(near), "201\r") << near;
}

TEST_F(FormLibrary, AFileThatIsNoLibraryIsRefusedAndClosed) {
    WriteFile("TEXT.LBR", testing::ReadFile(testing::FixturePath("not_a_library.txt")));
    WriteFile("BIX.LBR", HexFixture("library_without_bib.hex"));
    for (const char* name : {"TEXT.LBR", "BIX.LBR"}) {
        FormHarness fresh;
        // Taken while no library is open. Getting the same number after the refusal shows that the
        // descriptor itself was released, which fileOpen() alone would not prove.
        const int free = testing::LowestFreeDescriptor();
        EXPECT_EQ(fresh.send(std::string("LIBR,") + name + ",RC"), "202\r") << name;
        EXPECT_EQ(fresh.chirps(), 1) << "one chirp instead of two";
        EXPECT_TRUE(fresh.keyboard.messages.empty());
        EXPECT_FALSE(fresh.runtime().library().fileOpen());
        EXPECT_EQ(testing::LowestFreeDescriptor(), free);
        // Clears the messages and the chirp count, so that the two chirps below belong to the
        // second request alone.
        fresh.forget();
        EXPECT_EQ(fresh.send(std::string("LIBR,") + name), "00");
        EXPECT_EQ(fresh.message(), "INCORRECT FILE TYPE");
        EXPECT_EQ(fresh.chirps(), 2);
    }
}

TEST_F(FormLibrary, OpeningALibraryThatCannotBeOpenedAnswersDigit1) {
    EXPECT_EQ(h.send("LIBR,NONE.LBR,RC"), "201\r");
    EXPECT_TRUE(h.keyboard.messages.empty());
    EXPECT_EQ(h.send("LIBR,NONE.LBR"), "00");
    EXPECT_EQ(h.message(), "FILE NOT FOUND");
}

TEST_F(FormLibrary, LibrWithNoNameClosesTheLibrary) {
    // The file draws FILE where the member of the same name draws MAIN, so row 0 tells which of
    // the two was read.
    WriteFile("MAIN.AID", Compile("form 1 size 4x1\npicture\nFILE\nend picture\n"));
    h.send("LIBR,GRAPHICS.LBR");
    // Measured with the library open. If the library holds descriptor 3, this is 4, and it drops
    // to 3 once the library is closed.
    const int free = testing::LowestFreeDescriptor();
    // The return-code argument is only recognised behind a name: this one is the name.
    EXPECT_EQ(h.send("LIBR,RC"), "00");
    EXPECT_EQ(h.message(), "FILE NOT FOUND");
    EXPECT_EQ(testing::LowestFreeDescriptor(), free - 1)
        << "the library was closed before the new one failed";
    h.send("LIBR,GRAPHICS.LBR");
    EXPECT_EQ(h.send("LIBR"), "00");
    EXPECT_FALSE(h.runtime().library().fileOpen());
    EXPECT_EQ(h.send("USE,MAIN.AID,RC"), "200\r");
    EXPECT_EQ(h.row(0).substr(0, 4), "FILE") << "the form's own file now";
}

TEST_F(FormLibrary, MemoAnswers5AndLeavesNoLibraryOpen) {
    // A library is opened first to show that a failing MEMO closes it too. No memory has been
    // reserved, hence the 5.
    h.send("LIBR,GRAPHICS.LBR");
    EXPECT_EQ(h.send("MEMO,GRAPHICS.LBR,RC"), "205\r");
    EXPECT_FALSE(h.runtime().library().fileOpen());
    EXPECT_FALSE(h.runtime().library().heldInMemory());
    EXPECT_EQ(h.chirps(), 0);
    EXPECT_EQ(h.send("MEMO,GRAPHICS.LBR"), "00");
    EXPECT_EQ(h.message(), "MEMORY SPACE RESERVED FOR LIBRARY IS INSUFFICIENT");
    EXPECT_EQ(h.chirps(), 1);
    // With the library gone and no MAIN.AID in the directory, there is nowhere left to find the
    // form.
    EXPECT_EQ(h.send("USE,MAIN.AID,RC"), "201\r");
}

TEST_F(FormLibrary, WithMemoryReservedALibraryThatFitsIsReadFromMemory) {
    std::vector<std::uint8_t> memory(8192);
    h.runtime().library().reserveMemory(memory.data(), memory.size());
    EXPECT_EQ(h.send("MEMO,GRAPHICS.LBR,RC"), "200\r");
    EXPECT_TRUE(h.runtime().library().heldInMemory());
    EXPECT_FALSE(h.runtime().library().fileOpen());
    std::remove("GRAPHICS.LBR");
    EXPECT_EQ(h.send("USE,MAIN.AID,RC"), "200\r") << "read from memory: the file is gone";
    EXPECT_NE(h.field("M"), nullptr);
    EXPECT_EQ(h.send("LIBR"), "00") << "LIBR leaves memory alone";
    EXPECT_EQ(h.send("USE,TWELVECHARS1,RC"), "200\r");

    FormHarness small;
    // The file was removed above and must exist again, so that the answer is about the 64 bytes
    // being too few and not about a missing file.
    WriteFile("GRAPHICS.LBR", testing::Library({{"MAIN.AID", main_}}));
    std::vector<std::uint8_t> tooSmall(64);
    small.runtime().library().reserveMemory(tooSmall.data(), tooSmall.size());
    EXPECT_EQ(small.send("MEMO,GRAPHICS.LBR,RC"), "205\r");
    EXPECT_FALSE(small.runtime().library().heldInMemory());
}

TEST_F(FormLibrary, AHandleThatIsNoLongerTheLibraryIsForgottenNotReadOrClosed) {
    WriteFile("MAIN.AID", Compile("form 1 size 4x1\npicture\nFILE\nend picture\n"));
    WriteFile("DATA.TXT", std::string("some data of the application"));
    h.send("LIBR,GRAPHICS.LBR");
    const int handle = h.runtime().library().fileHandle();
    // The application closes the handle and opens a file that receives it.
    close(handle);
    // POSIX open returns the lowest free descriptor, normally the one just closed. The assertion
    // stops the test if it is another, since the rest would then prove nothing.
    const int reused = open("DATA.TXT", O_RDONLY);
    ASSERT_EQ(reused, handle);
    // An offset other than 0 gives the change away before anything is read, and 5 is easy to
    // recognise afterwards if it was left alone.
    lseek(reused, 5, SEEK_SET);
    EXPECT_EQ(h.send("USE,MAIN.AID,RC"), "200\r");
    EXPECT_EQ(h.row(0).substr(0, 4), "FILE");
    EXPECT_FALSE(h.runtime().library().fileOpen());
    EXPECT_EQ(lseek(reused, 0, SEEK_CUR), 5) << "not read, not moved";
    EXPECT_EQ(h.send("LIBR"), "00");
    // F_GETFD gives 0 for an open descriptor without the close-on-exec flag and -1 for a closed
    // one.
    EXPECT_EQ(fcntl(reused, F_GETFD), 0) << "not closed";
    close(reused);
}

TEST_F(FormLibrary, AReusedHandleAtItsStartIsReadOnceAndPutBack) {
    WriteFile("MAIN.AID", Compile("form 1 size 4x1\npicture\nFILE\nend picture\n"));
    WriteFile("DATA.TXT", std::string("some data of the application"));
    h.send("LIBR,GRAPHICS.LBR");
    const int handle = h.runtime().library().fileHandle();
    close(handle);
    const int reused = open("DATA.TXT", O_RDONLY);
    ASSERT_EQ(reused, handle);
    // The new file stands at offset 0, just as the library would, so the position cannot tell them
    // apart and the content has to.
    EXPECT_EQ(h.send("USE,MAIN.AID,RC"), "200\r");
    EXPECT_EQ(lseek(reused, 0, SEEK_CUR), 0);
    EXPECT_FALSE(h.runtime().library().fileOpen());
    EXPECT_EQ(fcntl(reused, F_GETFD), 0) << "not closed";
    close(reused);
}

TEST_F(FormLibrary, ADirectoryWithoutItsEndEntryFindsNothingAndTheFormFileIsOpened) {
    WriteFile("ODD.LBR", HexFixture("directory_without_end.hex"));
    WriteFile("MAIN.AID", Compile("form 1 size 4x1\npicture\nFILE\nend picture\n"));
    // LIBR accepts the file; the missing end entry only matters once a name is looked up.
    EXPECT_EQ(h.send("LIBR,ODD.LBR,RC"), "200\r");
    EXPECT_EQ(h.send("USE,MAIN.AID,RC"), "200\r");
    EXPECT_EQ(h.row(0).substr(0, 4), "FILE");
}

TEST_F(FormLibrary, AMemberPastTheEndOfTheFileIsNoFormAndTheLibraryStaysUsable) {
    WriteFile("FAR.LBR", HexFixture("member_past_end.hex"));
    EXPECT_EQ(h.send("LIBR,FAR.LBR,RC"), "200\r");
    // The name is found in the directory, so the answer is 202 for a bad form, not 201 for a
    // missing one.
    EXPECT_EQ(h.send("USE,FAR.AID,RC"), "202\r");
    EXPECT_EQ(libraryPosition(), 0);
    EXPECT_TRUE(h.runtime().library().fileOpen());
    // The refused form must leave the variable space intact.
    EXPECT_TRUE(h.variables().wellFormed());
}

TEST_F(FormLibrary, APositionOf0IsNoMember) {
    WriteFile("ZERO.LBR", HexFixture("member_position_zero.hex"));
    WriteFile("ZERO.AID", Compile("form 1 size 4x1\npicture\nFILE\nend picture\n"));
    h.send("LIBR,ZERO.LBR");
    // An entry with position 0 counts as not found, so the form's own file is opened, unlike a
    // position past the end, which is refused.
    EXPECT_EQ(h.send("USE,ZERO.AID,RC"), "200\r");
    EXPECT_EQ(h.row(0).substr(0, 4), "FILE");
}

TEST_F(FormLibrary, ALibraryMovedFromItsStartBetweenCommandsIsForgottenSilently) {
    WriteFile("MAIN.AID", Compile("form 1 size 4x1\npicture\nFILE\nend picture\n"));
    h.send("LIBR,GRAPHICS.LBR");
    // The handle still belongs to the library here; the moved offset alone is enough for the
    // runtime to give it up.
    lseek(h.runtime().library().fileHandle(), 10, SEEK_SET);
    EXPECT_EQ(h.send("USE,MAIN.AID,RC"), "200\r");
    EXPECT_EQ(h.row(0).substr(0, 4), "FILE");
    EXPECT_EQ(h.chirps(), 0);
    EXPECT_FALSE(h.runtime().library().fileOpen());
}

}  // namespace
}  // namespace wrench
