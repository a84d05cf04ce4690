// SPDX-License-Identifier: Apache-2.0
// Window levels: "OPEN" and "CLOS", the covered level held at the start of
// the VariableSpace, the deeper ones in the save files "WIN-A.$HS" to
// "WIN-Y.$HS", the 26-level limit, "USE" with windows open, and every way a
// push or a pop can be refused or lose its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/screen/words.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using platform::FileOp;
using platform::ScreenCell;
using testing::Bytes;
using testing::Compile;
using testing::FormHarness;
using testing::ReadFile;
using testing::WriteFile;

// Two bytes for each cell, the character and its attribute.
constexpr int kScreenBytes = 2 * platform::kMaxCells;

// Two decimal digits with a leading zero, for 0 to 99: 7 gives "07".
std::string Two(int n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// The name of window form k and of its field: "W01" to "W26". Built whole,
// since GCC 12 at -O2 warns falsely (-Wrestrict) on "W" + std::string.
std::string WindowName(int k) {
    return {'W', static_cast<char>('0' + k / 10), static_cast<char>('0' + k % 10)};
}

// The first line and rows - 1 lines of "." between the picture's markers: 3 rows give the text and
// two dots.
std::string Picture(int rows, const std::string& first) {
    std::string picture = "picture\n" + first + "\n";
    for (int r = 1; r < rows; ++r) picture += ".\n";
    return picture + "end picture\n";
}

// A full-screen base form with two fields.
std::string BaseSource() {
    return "form 3 at 1,1 size 80x24\n" + Picture(24, "BASE FORM") +
           "field BASE1 alpha left 5 at 3,5\nfield BASE2 alpha left 5 at 10,20\n";
}

// Window k: "WINDOW kk" on row 5 from column 10, and the field Wkk.
std::string WindowSource(int k) {
    return "form 3 at 5,10 size 20x3\n" + Picture(3, "WINDOW " + Two(k)) + "field " +
           WindowName(k) + " alpha left 5 at 6,12\n";
}

// A form of count one-entry fields named prefix1, prefix2, ...
std::string EntriesSource(const std::string& prefix, int count) {
    // All the fields share one cell, so a form can hold hundreds of entries on a picture of a
    // single row.
    std::string source = "form 3 at 1,1 size 8x1\n" + Picture(1, prefix);
    for (int i = 1; i <= count; ++i)
        source += "field " + prefix + std::to_string(i) + " alpha left 1 at 1,1\n";
    return source;
}

// The save file written when level count is opened: 2 gives A, 26 gives Y. Not to be called below
// 2, since the first window writes no file.
std::string FileFor(int count) {
    return std::string("WIN-") + static_cast<char>('A' + count - 2) + ".$HS";
}

// The letters of the save files present, in order.
std::string SaveFileLetters() {
    std::string letters;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 9 && name.rfind("WIN-", 0) == 0 && name.substr(5) == ".$HS")
            letters.push_back(name[4]);
    }
    // A directory is listed in no particular order, so the letters are sorted before they are
    // compared.
    std::sort(letters.begin(), letters.end());
    return letters;
}

// The letters that must be there while count levels are open.
std::string LettersFor(int count) {
    std::string letters;
    // Empty for 0 and 1 levels, as the loop starts at 2; 3 levels give "AB".
    for (int c = 2; c <= count; ++c) letters.push_back(static_cast<char>('A' + c - 2));
    return letters;
}

// The names of everything in the current directory, sorted so that two listings can be compared
// whole.
std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Bytes SpaceBytes(FormHarness& h) {
    const std::uint8_t* bytes = h.variables().bytes();
    // One byte more than kVariableSpaceSize is taken, so a change at that last offset shows up
    // too.
    return Bytes(bytes, bytes + runtime::kVariableSpaceSize + 1);
}

// What a push saves of the level under the top: the space up to the current block.
Bytes StateBelow(FormHarness& h) {
    const std::uint8_t* bytes = h.variables().bytes();
    // Empty when no window is open, because the current block then starts at 0.
    return Bytes(bytes, bytes + h.variables().blockStart());
}

// Takes rows * 80 cells in storage order, whatever the mode. At 40 columns, 12 of these rows are
// 960 cells, or 24 rows of the screen.
Bytes Rows(FormHarness& h, int rows) {
    Bytes bytes;
    for (int i = 0; i < rows * 80; ++i) {
        bytes.push_back(h.console.cells()[i].character);
        bytes.push_back(h.console.cells()[i].attribute);
    }
    return bytes;
}

Bytes Screen(FormHarness& h) {
    return Rows(h, 25);
}

// Makes the nth operation of one kind fail with an errno.
class FailOnce final : public platform::FaultPlan {
  public:
    // Counting starts at 1, so an nth of 0 fails nothing.
    FailOnce(FileOp op, int nth, int error) : op_(op), nth_(nth), error_(error) {}
    // Only operations of the chosen kind are counted, since && stops before ++seen_ for the
    // others. The count runs on past nth, so a retry of the failed operation goes through.
    int faultFor(FileOp op) override { return op == op_ && ++seen_ == nth_ ? error_ : 0; }

  private:
    FileOp op_;
    int nth_;
    int error_;
    int seen_ = 0;
};

// Each test starts with a base form and 26 window forms on disk and a runtime that has loaded none
// of them. The directory is declared before the harness, so it is there first and outlives it.
class Windows : public ::testing::Test {
  protected:
    Windows() {
        WriteFile("BASE.AID", Compile(BaseSource()));
        for (int k = 1; k <= 26; ++k) WriteFile(WindowName(k) + ".AID", Compile(WindowSource(k)));
    }

    int levels() { return h.runtime().windows().levels(); }
    // The window stack's own check of its levels against the space and the save files. The tests
    // call it after each change, the refused ones included.
    bool consistent() {
        return h.runtime().windows().consistent(h.variables(), h.files, kScreenBytes);
    }
    // With ",RC" in extra the reply carries the return code. Without it the reply is "00" even for
    // a refused open, so a test that needs the outcome has to ask for it.
    std::string open(int k, const std::string& extra = "") {
        return h.send("OPEN," + WindowName(k) + ".AID" + extra);
    }
    runtime::InputState& input() { return h.runtime().input(); }

    testing::TemporaryDirectory directory;
    FormHarness h;
};

TEST_F(Windows, CloseWithNoWindowOpenSaysSoAndChangesNothing) {
    h.send("USE,BASE.AID");
    // Any value but 0, so that a refused close which resets the position would be noticed.
    input().currentFieldPosition = 320;
    const Bytes space = SpaceBytes(h);
    EXPECT_EQ(h.send("CLOS"), "00");
    EXPECT_EQ(h.message(), "NO WINDOW OPEN");
    EXPECT_EQ(h.chirps(), 1);
    EXPECT_EQ(levels(), 0);
    EXPECT_EQ(SpaceBytes(h), space);
    EXPECT_EQ(input().currentFieldPosition, 320);

    // A second runtime that has loaded no form at all, unlike the one above.
    FormHarness fresh;
    EXPECT_EQ(fresh.send("CLOS"), "00") << "right after start-up";
    EXPECT_EQ(fresh.message(), "NO WINDOW OPEN");
}

TEST_F(Windows, TheCoveredLevelStandsAtTheStartOfTheSpaceLaidOutAsSaved) {
    h.send("USE,BASE.AID");
    h.send("FIRS,BASE2");
    const std::uint16_t position = input().currentFieldPosition;
    ASSERT_NE(position, 0);
    // Two fields make a block of 5 + 2 * 18 = 41 bytes. The field position is then expected at 41,
    // a zero word at 43, the screen from 45, and the window's block at 45 + 4000 = 4045.
    const int length = h.variables().block().length();
    const Bytes baseBlock(h.variables().bytes(), h.variables().bytes() + length);
    const Bytes screen = Screen(h);

    EXPECT_EQ(open(1, ",RC"), "200\r");
    // The layout expected from the start of the space is the block, the position word, a zero
    // word, the screen's cells, and then the new current block.
    const std::uint8_t* bytes = h.variables().bytes();
    EXPECT_EQ(Bytes(bytes, bytes + length), baseBlock) << "the block exactly as it was";
    EXPECT_EQ(runtime::ReadWord(bytes + length), position);
    EXPECT_EQ(runtime::ReadWord(bytes + length + 2), 0);
    EXPECT_EQ(Bytes(bytes + length + 4, bytes + length + 4 + kScreenBytes), screen);
    const int windowStart = length + 4 + kScreenBytes;
    EXPECT_EQ(h.variables().blockStart(), windowStart);
    // A block carries in its first word the offset it stood at while it was current.
    EXPECT_EQ(runtime::ReadWord(bytes + windowStart), windowStart) << "the window's own address";
    EXPECT_EQ(h.variables().block().entryCount(), 1);
    EXPECT_EQ(input().currentFieldPosition, 0);

    // The second window covers the first: its block moves to the start and
    // keeps the own address it had as the current block.
    const Bytes base = StateBelow(h);
    EXPECT_EQ(open(2), "00");
    // The first window's block now stands at 0, yet its first word still names the place it was
    // built at. That word changes only when the level becomes current again.
    EXPECT_EQ(runtime::ReadWord(h.variables().bytes()), windowStart);
    EXPECT_EQ(ReadFile(FileFor(2)), base) << "the base level's state, byte for byte";
    EXPECT_TRUE(consistent());
}

TEST_F(Windows, SaveFilesAToYAreWrittenReadBackAndDeletedAtTheRightCounts) {
    const std::vector<std::string> fixtures = Listing();
    h.send("USE,BASE.AID");
    for (int count = 1; count <= 26; ++count) {
        // Taken before the open, as the open moves these bytes to the save file and puts the
        // current level in their place.
        const Bytes below = StateBelow(h);
        EXPECT_EQ(open(count, ",RC"), "200\r") << count;
        EXPECT_EQ(levels(), count);
        EXPECT_EQ(SaveFileLetters(), LettersFor(count)) << count;
        // The first open only covers the base inside the space. From the second on, the level
        // already covered has to make room and goes to a file.
        if (count >= 2) {
            EXPECT_EQ(ReadFile(FileFor(count)), below) << count;
        }
        EXPECT_TRUE(consistent()) << count;
    }
    // Nothing but the save files has been written, and all of them here.
    std::vector<std::string> expected = fixtures;
    // Compared as a complete listing, so a stray temporary file would fail the test as well.
    for (char letter : LettersFor(26)) expected.push_back(std::string("WIN-") + letter + ".$HS");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);

    // The way back: each close makes the covered level current and reads the one under it from its
    // file, which then goes. Closing level 26 uses Y and leaves A to X.
    for (int count = 26; count >= 1; --count) {
        EXPECT_EQ(h.send("CLOS"), "00") << count;
        EXPECT_EQ(levels(), count - 1);
        EXPECT_EQ(SaveFileLetters(), LettersFor(count - 1)) << count;
        // The level expected on top once window count is closed: the base after the last close,
        // otherwise window count - 1.
        const std::string below = count == 1 ? "BASE1" : WindowName(count - 1);
        EXPECT_NE(h.field(below.c_str()), nullptr) << count;
        EXPECT_EQ(h.field(WindowName(count).c_str()), nullptr) << count;
        // Row 5 and column 10 of the form are row 4 and offset 9 here, where both count from 0.
        EXPECT_EQ(h.row(count == 1 ? 0 : 4).substr(count == 1 ? 0 : 9, 9),
                  count == 1 ? "BASE FORM" : "WINDOW " + Two(count - 1));
        EXPECT_TRUE(consistent()) << count;
    }
    EXPECT_EQ(h.chirps(), 0);
    EXPECT_EQ(Listing(), fixtures);
}

TEST_F(Windows, TheTwentySeventhOpenLoadsOntoTheTwentySixthLevelAndCloseBringsBackThe25th) {
    WriteFile("OTHER.AID", Compile(EntriesSource("OTHER", 1)));
    h.send("USE,BASE.AID");
    for (int count = 1; count <= 26; ++count) open(count);
    ASSERT_EQ(levels(), 26);
    // The 25th level is the covered one in the space; these bytes must survive an open that pushes
    // nothing.
    const Bytes below = StateBelow(h);
    h.forget();

    // At the limit only the push is left out. The form is still loaded, over the table of the 26th
    // window, so the code is one of success.
    EXPECT_EQ(h.send("OPEN,OTHER.AID,RC"), "200\r");
    EXPECT_EQ(h.message(), "NUMBER OF WINDOWS IS LIMITED TO 26") << "shown with the return code";
    EXPECT_EQ(h.chirps(), 1);
    EXPECT_EQ(levels(), 26);
    EXPECT_NE(h.field("OTHER1"), nullptr) << "the new form replaces the 26th window's";
    EXPECT_EQ(h.field("W26"), nullptr);
    EXPECT_EQ(StateBelow(h), below) << "the 25th level is not touched";
    EXPECT_EQ(SaveFileLetters(), LettersFor(26));
    EXPECT_TRUE(consistent());

    // One close drops the 26th level together with the form loaded onto it. The extra open added
    // no level, so it needs no close of its own.
    EXPECT_EQ(h.send("CLOS"), "00");
    EXPECT_EQ(levels(), 25);
    EXPECT_NE(h.field("W25"), nullptr);
    EXPECT_EQ(h.row(4).substr(9, 9), "WINDOW 25");
    EXPECT_EQ(SaveFileLetters(), LettersFor(25));
    EXPECT_TRUE(consistent());
}

TEST_F(Windows, UseWithWindowsOpenLeavesTheirFilesAndALaterOpenOverwritesThem) {
    h.send("USE,BASE.AID");
    for (int count = 1; count <= 3; ++count) open(count);
    const Bytes fileA = ReadFile(FileFor(2));
    const Bytes fileB = ReadFile(FileFor(3));

    // Drops all three levels at once without reading or deleting their files, which stay behind as
    // they were.
    EXPECT_EQ(h.send("USE,BASE.AID,RC"), "200\r");
    EXPECT_EQ(levels(), 0);
    EXPECT_EQ(h.variables().blockStart(), 0);
    EXPECT_EQ(SaveFileLetters(), "AB");
    EXPECT_EQ(ReadFile(FileFor(2)), fileA);
    EXPECT_TRUE(consistent());
    EXPECT_EQ(h.send("CLOS"), "00");
    EXPECT_EQ(h.message(), "NO WINDOW OPEN");

    // Puts a text on the base screen, so the state saved next differs from the one already in file
    // A.
    h.send("MESS,after use");
    open(5);
    EXPECT_EQ(ReadFile(FileFor(2)), fileA) << "the first window writes nothing";
    const Bytes below = StateBelow(h);
    // The second open counts as level 2 again and therefore writes letter A, whatever the number
    // of the form.
    open(6);
    EXPECT_EQ(ReadFile(FileFor(2)), below) << "the second overwrites the file with letter A";
    EXPECT_NE(below, fileA);
    EXPECT_EQ(ReadFile(FileFor(3)), fileB) << "B is left as it was";
    EXPECT_TRUE(consistent());
    h.send("CLOS");
    // The first of the two closes reads A back and deletes it; the second needs no file. B belongs
    // to no open level any more and stays.
    h.send("CLOS");
    EXPECT_NE(h.row(24).find("after use"), std::string::npos);
    EXPECT_EQ(SaveFileLetters(), "B");
}

TEST_F(Windows, AFailedUseWithWindowsOpenLeavesTheLevelUnderTheTopAsTheBase) {
    h.send("USE,BASE.AID");
    open(1);
    open(2);
    // The levels are given up although no form is found. The start of the space then holds the
    // block of W01, the level that W02 covered, and that becomes the base.
    EXPECT_EQ(h.send("USE,NONE.AID,RC"), "201\r");
    EXPECT_EQ(levels(), 0);
    EXPECT_NE(h.field("W01"), nullptr) << "the table of the level under the top";
    EXPECT_TRUE(consistent()) << "its own address is now the start";
    // Opening and closing a window over the new base shows that it can be covered and brought back
    // like one loaded by "USE".
    open(3);
    EXPECT_EQ(h.send("CLOS"), "00");
    EXPECT_NE(h.field("W01"), nullptr);
    EXPECT_EQ(h.variables().blockStart(), 0);
    EXPECT_TRUE(consistent());
}

TEST_F(Windows, SaveOpenRestShowsTheScreenBeforeTheWindowWhileItStaysOpen) {
    h.send("USE,BASE.AID");
    const Bytes before = Screen(h);
    h.send("SAVE");
    open(1);
    EXPECT_NE(Screen(h), before);
    // Only the cells come back; the number of levels and the field table are not part of what
    // "SAVE" keeps.
    EXPECT_EQ(h.send("REST"), "00");
    EXPECT_EQ(Screen(h), before);
    EXPECT_EQ(levels(), 1);
    EXPECT_NE(h.field("W01"), nullptr) << "the fields stay the window's";
    EXPECT_EQ(h.field("BASE1"), nullptr);
}

TEST_F(Windows, CloseBringsBackTheFieldsTheScreenAndTheFieldPositionOfEachLevel) {
    h.send("USE,BASE.AID");
    h.send("FIRS,BASE2");
    // Both lists are indexed by level, with the base at 0 and window k at k, so closing window k
    // must bring back entry k - 1.
    std::vector<std::uint16_t> positions = {input().currentFieldPosition};
    std::vector<Bytes> screens = {Screen(h)};
    for (int k = 1; k <= 3; ++k) {
        open(k);
        EXPECT_EQ(input().currentFieldPosition, 0);
        h.send("FIRS," + WindowName(k));
        positions.push_back(input().currentFieldPosition);
        // Taken after "FIRS" and right before the next open, so it is the very screen which that
        // open saves.
        screens.push_back(Screen(h));
    }
    ASSERT_NE(positions[0], 0);
    ASSERT_NE(positions[1], 0);
    for (int k = 3; k >= 1; --k) {
        h.send("FIRS");
        EXPECT_EQ(h.send("CLOS"), "00");
        // The position saved with the level below, not the one that "FIRS" has just left for
        // window k.
        EXPECT_EQ(input().currentFieldPosition, positions[k - 1]) << k;
        EXPECT_EQ(Screen(h), screens[k - 1]) << k;
        const std::string field = k == 1 ? "BASE2" : WindowName(k - 1);
        EXPECT_NE(h.field(field.c_str()), nullptr) << k;
        EXPECT_EQ(h.field(WindowName(k).c_str()), nullptr) << k;
    }
    EXPECT_EQ(h.chirps(), 0);
}

// The mode changed between "OPEN" and "CLOS": the saved screen puts back
// the cells it holds, and the rest of the screen stays as it is.
TEST_F(Windows, AScreenSavedInAnotherModePutsBackTheCellsItHolds) {
    h.send("USE,BASE.AID");
    const Bytes wide = Screen(h);
    open(1);
    h.send("MODE,1");
    EXPECT_EQ(h.send("CLOS"), "00");
    ASSERT_EQ(h.console.columns(), 40);
    // The first 1000 cells of the 80-column screen, now 25 rows of 40.
    EXPECT_EQ(Rows(h, 12), Bytes(wide.begin(), wide.begin() + 2 * 12 * 80));
    EXPECT_NE(h.field("BASE1"), nullptr);

    h.send("MESS,narrow");
    // 13 rows of 80 are 1040 cells, enough to hold the 1000 cells of the narrow screen. Only those
    // first 2000 bytes are compared below.
    const Bytes narrow = Rows(h, 13);
    open(2);
    h.send("MODE,0");
    h.send("MESS,wide");
    // Taken before the close: the cells beyond the first 1000, with the text on the bottom row
    // among them, must still look like this afterwards.
    const Bytes after = Screen(h);
    EXPECT_EQ(h.send("CLOS"), "00");
    const Bytes restored = Screen(h);
    // The saved narrow screen fills only the first 1000 cells, now the upper half of the wide one.
    EXPECT_EQ(Bytes(restored.begin(), restored.begin() + 2000),
              Bytes(narrow.begin(), narrow.begin() + 2000));
    EXPECT_EQ(Bytes(restored.begin() + 2000, restored.end()),
              Bytes(after.begin() + 2000, after.end()));
    EXPECT_EQ(levels(), 0);
}

TEST_F(Windows, MergeOnAWindowAddsToItsLevelAndCloseDropsBoth) {
    h.send("USE,BASE.AID");
    open(1);
    // Adds entries to the table on top without pushing a level, so a single close takes away the
    // fields of both forms.
    EXPECT_EQ(h.send("MERG,W02.AID,RC"), "200\r");
    EXPECT_EQ(levels(), 1);
    EXPECT_NE(h.field("W01"), nullptr);
    EXPECT_NE(h.field("W02"), nullptr);
    h.send("CLOS");
    EXPECT_EQ(h.field("W02"), nullptr);
    EXPECT_NE(h.field("BASE1"), nullptr);
    EXPECT_TRUE(consistent());
}

// The base block is 5 + 18 n bytes: with n + m entries above 227 a level and
// a new form of m entries no longer fit behind the 4004 bytes of the save.
TEST_F(Windows, AnOpenThatDoesNotFitIsRefusedWithSpaceFullAndChangesNothing) {
    struct Case {
        int depth;  // levels open under the big block
        const char* form;
        bool fits;
    };
    // The big form has 200 entries: with 27 more the sum is 227 and fits, with 28 it is 228 and
    // does not. The limit is the same at depth 1, because the base moves to a file and only the
    // big block stays below the new one.
    for (const Case c : {Case{0, "E27.AID", true}, Case{0, "E28.AID", false},
                         Case{1, "E27.AID", true}, Case{1, "E28.AID", false}}) {
        // Each case works in a directory of its own, so the save file of one cannot turn up in the
        // listing of the next.
        testing::TemporaryDirectory fresh;
        WriteFile("BASE.AID", Compile(BaseSource()));
        WriteFile("BIG.AID", Compile(EntriesSource("F", 200)));
        WriteFile(c.form, Compile(EntriesSource("E", c.fits ? 27 : 28)));
        FormHarness t;
        t.send(c.depth == 0 ? "USE,BIG.AID" : "USE,BASE.AID");
        if (c.depth == 1) t.send("OPEN,BIG.AID");
        t.send("FIRS,F7");
        runtime::InputState& state = t.runtime().input();
        // This entry and the quota below are values that a successful open would reset to -1 and
        // 0, so finding them kept shows that the refusal came first.
        state.currentFieldEntry = 3;
        state.timedKeyQuota = 7;
        const std::uint16_t position = state.currentFieldPosition;
        const Bytes space = SpaceBytes(t);
        const Bytes screen = Screen(t);
        const std::vector<std::string> files = Listing();
        // Read before the command, since the big form is the base in two cases and a window in the
        // others.
        const int depth = t.runtime().windows().levels();
        t.forget();

        const std::string reply = t.send(std::string("OPEN,") + c.form + ",RC");
        const auto& windows = t.runtime().windows();
        EXPECT_TRUE(windows.consistent(t.variables(), t.files, kScreenBytes));
        if (c.fits) {
            EXPECT_EQ(reply, "200\r") << c.depth << c.form;
            EXPECT_EQ(windows.levels(), depth + 1);
            EXPECT_NE(t.field("E27"), nullptr);
            EXPECT_EQ(t.chirps(), 0);
            // The checks below are for a refusal, where nothing may have changed.
            continue;
        }
        EXPECT_EQ(reply, "202\r") << "a refused window is no success";
        EXPECT_EQ(t.message(), "VARIABLE ALLOCATION SPACE FULL") << c.depth;
        EXPECT_EQ(t.chirps(), 1);
        EXPECT_EQ(windows.levels(), depth);
        EXPECT_EQ(SpaceBytes(t), space) << "not a byte of the space changed";
        EXPECT_EQ(Screen(t), screen);
        // At depth 1 a push would write file A, so the room has to be checked before the file is
        // made.
        EXPECT_EQ(Listing(), files) << "no save file made";
        EXPECT_EQ(state.currentFieldPosition, position);
        EXPECT_EQ(state.currentFieldEntry, 3);
        EXPECT_EQ(state.timedKeyQuota, 7);
    }
}

TEST_F(Windows, AnOpenWhoseSaveFileCannotBeMadeIsRefusedAsAWhole) {
    // One disk error during the push, and what the caller and the screen should see of it.
    struct Case {
        FileOp op;
        int error;
        const char* keys;  // answers to the displays
        bool returnCode;
        const char* reply;
        const char* shown;    // the first display that waited for a key
        const char* onRow25;  // what the message row holds afterwards, "" for as before
    };
    // EACCES and EFBIG count as an illegal directory, which is displayed with or without the
    // return code. EIO is left to the caller when a code is asked for and goes to row 25
    // otherwise. ENOMEDIUM asks for a key, and Esc gives up.
    const Case cases[] = {
        {FileOp::Create, EACCES, "", true, "201\r", "ILLEGAL DIRECTORY (OPTION R=)", ""},
        {FileOp::Create, EACCES, "", false, "00", "ILLEGAL DIRECTORY (OPTION R=)", ""},
        {FileOp::Create, EIO, "", true, "203\r", "", ""},
        {FileOp::Create, EIO, "", false, "00", "", "UNRECOVERABLE DISK READ ERROR"},
        {FileOp::Write, EIO, "", true, "203\r", "", ""},
        {FileOp::Write, EFBIG, "", true, "201\r", "ILLEGAL DIRECTORY (OPTION R=)", ""},
        {FileOp::Write, ENOMEDIUM, "\x1b", true, "204\r",
         "VERIFY DISK AND DRIVE; strike any key when ready ([Esc]=QUIT)", ""},
    };
    for (const Case& c : cases) {
        FormHarness t;
        t.send("USE,BASE.AID");
        // The first window needs no save file, so the fault can only strike when a second one is
        // opened.
        t.send("OPEN,W01.AID");
        t.send("FIRS,W01");
        const Bytes space = SpaceBytes(t);
        // Leaves out row 25, where an error text may appear; that row is checked by itself.
        const Bytes screen = Rows(t, 24);
        const std::string row25 = t.row(24);
        const std::uint16_t position = t.runtime().input().currentFieldPosition;
        t.forget();
        t.keyboard.keys = c.keys;
        FailOnce fault(c.op, 1, c.error);
        t.files.setFaultPlan(&fault);
        const std::string reply = t.send(std::string("OPEN,W02.AID") + (c.returnCode ? ",RC" : ""));
        // The plan lives on the stack of this loop, so it is taken out before the case ends, and
        // the open further down runs without faults.
        t.files.setFaultPlan(nullptr);

        const std::string what = std::to_string(static_cast<int>(c.op)) + "/" +
                                 std::to_string(c.error) + (c.returnCode ? " RC" : "");
        EXPECT_EQ(reply, c.reply) << what;
        EXPECT_EQ(t.message(), c.shown) << what;
        EXPECT_EQ(t.runtime().windows().levels(), 1) << what;
        EXPECT_EQ(SpaceBytes(t), space) << what;
        EXPECT_EQ(Rows(t, 24), screen) << what << ": nothing drawn";
        if (*c.onRow25 == 0) {
            EXPECT_EQ(t.row(24), row25) << what;
        } else {
            EXPECT_NE(t.row(24).find(c.onRow25), std::string::npos) << what;
        }
        EXPECT_EQ(t.runtime().input().currentFieldPosition, position) << what;
        // When the write fails, the file has already been created, so the refusal has to delete it
        // again.
        EXPECT_EQ(SaveFileLetters(), "") << what << ": no file, not even a part of one";
        EXPECT_TRUE(t.runtime().windows().consistent(t.variables(), t.files, kScreenBytes));

        EXPECT_EQ(t.send("OPEN,W02.AID,RC"), "200\r") << what << ": the next one goes through";
        EXPECT_EQ(SaveFileLetters(), "A");
        // The cases share one directory, and the next one expects to find no save file.
        std::filesystem::remove(FileFor(2));
    }
}

TEST_F(Windows, ACloseThatCannotReadTheLevelBelowKeepsTheOneAboveItAndDropsTheRest) {
    // One way to make the level under the covered one unreadable, by spoiling its file or by a
    // disk error, and what a close makes of it.
    struct Case {
        const char* what;
        void (*spoil)();
        FileOp op;
        int error;  // 0: no disk error
        const char* keys;
        const char* shown;
        const char* onRow25;
        bool fileStays;
    };
    const auto none = [] {};
    // With three windows open, FileFor(3) is B. It holds the first window's level, which the next
    // close has to read.
    const auto missing = [] { std::filesystem::remove(FileFor(3)); };
    // 100 bytes cannot hold even the screen of a level.
    const auto shortened = [] { std::filesystem::resize_file(FileFor(3), 100); };
    // Keeps the size and fills the file with 0xFF, so the length alone does not give it away; the
    // content has to be checked.
    const auto garbage = [] {
        const auto size = std::filesystem::file_size(FileFor(3));
        WriteFile(FileFor(3), Bytes(size, 0xFF));
    };
    // The file remains in each case but the first, where the test itself removed it: a level that
    // could not be read is not deleted.
    const Case cases[] = {
        {"missing", missing, FileOp::Open, 0, "", "FILE NOT FOUND", "", false},
        {"short", shortened, FileOp::Open, 0, "", "FILE NOT FOUND", "", true},
        {"not a saved level", garbage, FileOp::Open, 0, "", "FILE NOT FOUND", "", true},
        {"disk error", none, FileOp::Read, EIO, "", "", "UNRECOVERABLE DISK READ ERROR", true},
        {"drive not ready, given up", none, FileOp::Open, ENOMEDIUM, "\x1b",
         "VERIFY DISK AND DRIVE; strike any key when ready ([Esc]=QUIT)", "", true},
    };
    for (const Case& c : cases) {
        FormHarness t;
        t.send("USE,BASE.AID");
        t.send("OPEN,W01.AID");
        t.send("OPEN,W02.AID");
        t.send("FIRS,W02");
        // The position and screen of W02 are taken before W03 covers it, as the failed close must
        // still bring them back.
        const std::uint16_t position = t.runtime().input().currentFieldPosition;
        const Bytes screen = Rows(t, 24);
        t.send("OPEN,W03.AID");
        ASSERT_EQ(SaveFileLetters(), "AB");
        c.spoil();
        t.forget();
        t.keyboard.keys = c.keys;
        FailOnce fault(c.op, 1, c.error);
        // The first three cases have an error of 0 and run without a fault plan.
        if (c.error != 0) t.files.setFaultPlan(&fault);
        EXPECT_EQ(t.send("CLOS"), "00") << c.what;
        t.files.setFaultPlan(nullptr);

        EXPECT_EQ(t.message(), c.shown) << c.what;
        if (*c.onRow25 != 0) {
            EXPECT_NE(t.row(24).find(c.onRow25), std::string::npos) << c.what;
        }
        // Three levels fall to none: W03 is closed, W02 becomes the base, and W01 and the old base
        // can no longer be reached.
        EXPECT_EQ(t.runtime().windows().levels(), 0) << c.what;
        EXPECT_NE(t.field("W02"), nullptr) << c.what << ": the level below the window is back";
        EXPECT_EQ(t.field("W03"), nullptr) << c.what;
        EXPECT_EQ(t.runtime().input().currentFieldPosition, position) << c.what;
        EXPECT_EQ(Rows(t, 24), screen) << c.what;
        EXPECT_EQ(t.variables().blockStart(), 0) << c.what << ": at the start, as after USE";
        // A is left behind too, because the stack that would have read it is gone.
        EXPECT_EQ(SaveFileLetters(), c.fileStays ? "AB" : "A") << c.what;
        EXPECT_TRUE(t.runtime().windows().consistent(t.variables(), t.files, kScreenBytes));

        t.forget();
        EXPECT_EQ(t.send("CLOS"), "00");
        EXPECT_EQ(t.message(), "NO WINDOW OPEN") << c.what;
        // The level that was kept must work as a base: this is a first window again, covered
        // inside the space without a file.
        t.send("OPEN,W04.AID");
        EXPECT_EQ(t.send("CLOS"), "00");
        EXPECT_NE(t.field("W02"), nullptr) << c.what;
        EXPECT_TRUE(t.runtime().windows().consistent(t.variables(), t.files, kScreenBytes));
        // Clears the directory for the next case. Removing a file that is not there only returns
        // false, so the case without B passes here too.
        for (int count = 2; count <= 3; ++count) std::filesystem::remove(FileFor(count));
    }
}

TEST_F(Windows, ABaseLevelSavedAsStandingElsewhereIsRefusedAndTheTableStaysSound) {
    h.send("USE,BASE.AID");
    open(1);
    open(2);
    // With two windows open, file A holds the base level, whose first word is its own address.
    Bytes saved = ReadFile(FileFor(2));
    ASSERT_GE(saved.size(), 2U);
    // The low byte comes first in the word, so 0 becomes 8. The base has to stand at 0, so the
    // close refuses the level although its length and everything else are right.
    saved[0] = 8;  // its own address 8, the rest of the level as it was
    WriteFile(FileFor(2), saved);
    h.forget();
    EXPECT_EQ(h.send("CLOS"), "00");

    EXPECT_EQ(h.message(), "FILE NOT FOUND");
    EXPECT_EQ(levels(), 0);
    EXPECT_NE(h.field("W01"), nullptr) << "the level below the window is the base now";
    EXPECT_EQ(h.field("BASE1"), nullptr);
    EXPECT_EQ(h.variables().blockStart(), 0);
    // The refused file is not deleted.
    EXPECT_EQ(SaveFileLetters(), "A");
    EXPECT_TRUE(consistent());
    // Nothing left to close; a "USE" that fails before it empties the table
    // keeps the base it finds at the start.
    h.forget();
    h.send("CLOS");
    EXPECT_EQ(h.message(), "NO WINDOW OPEN");
    // The form does not exist, so the load ends early and the table must still be the sound one
    // left by the failed close.
    h.send("USE,NONE.AID");
    EXPECT_TRUE(h.variables().wellFormed());
    EXPECT_NE(h.field("W01"), nullptr);
}

TEST_F(Windows, ADriveNotReadyAtCloseIsRetriedAndTheLevelComesBackWhole) {
    h.send("USE,BASE.AID");
    open(1);
    open(2);
    h.keyboard.keys = "r";
    // The first attempt finds no drive. The key "r" answers the display, and the second attempt
    // goes through because the fault strikes once.
    FailOnce fault(FileOp::Open, 1, ENXIO);
    h.files.setFaultPlan(&fault);
    EXPECT_EQ(h.send("CLOS"), "00");
    h.files.setFaultPlan(nullptr);
    EXPECT_EQ(levels(), 1);
    // The file goes only after its level has been read back, here on the second attempt.
    EXPECT_EQ(SaveFileLetters(), "");
    EXPECT_TRUE(consistent());
    h.send("CLOS");
    EXPECT_NE(h.field("BASE1"), nullptr);
}

TEST_F(Windows, AnOpenWhoseFormCannotBeLoadedKeepsItsLevelWithAnEmptyTable) {
    struct Case {
        const char* command;
        // The fourth read is therefore the first one after the push, so the error strikes while
        // the new level already stands.
        int failingRead;  // 0: none; the form is read three times before the push
        const char* reply;
    };
    for (const Case& c :
         {Case{"OPEN,NONE.AID,RC", 0, "201\r"}, Case{"OPEN,W01.AID,RC", 4, "203\r"}}) {
        FormHarness t;
        t.send("USE,BASE.AID");
        const Bytes screen = Rows(t, 24);
        FailOnce fault(FileOp::Read, c.failingRead, EIO);
        t.files.setFaultPlan(&fault);
        EXPECT_EQ(t.send(c.command), c.reply) << c.command;
        t.files.setFaultPlan(nullptr);
        EXPECT_EQ(t.runtime().windows().levels(), 1) << c.command << ": the level was pushed";
        // The level is there but has no fields, so a close is still needed to get back to the
        // base, as the lines below do.
        EXPECT_EQ(t.variables().block().entryCount(), 0) << c.command;
        EXPECT_TRUE(t.runtime().windows().consistent(t.variables(), t.files, kScreenBytes));
        EXPECT_EQ(t.send("CLOS"), "00");
        EXPECT_EQ(Rows(t, 24), screen) << c.command;
        EXPECT_NE(t.field("BASE1"), nullptr) << c.command;
    }
}

TEST_F(Windows, ADiskErrorWhileTheFormOfOpenIsReadEndsItBeforeAnythingMoves) {
    h.send("USE,BASE.AID");
    const Bytes space = SpaceBytes(h);
    // Fails the first read, which comes before the push. Unlike an error in the fourth read, it
    // leaves no level behind to close.
    FailOnce fault(FileOp::Read, 1, EIO);
    h.files.setFaultPlan(&fault);
    EXPECT_EQ(open(1, ",RC"), "203\r");
    h.files.setFaultPlan(nullptr);
    EXPECT_EQ(levels(), 0);
    EXPECT_EQ(SpaceBytes(h), space);
    EXPECT_TRUE(consistent());
}

TEST_F(Windows, OpenCloseAndUseLeaveNoCurrentFieldNoEditAndNoKeyQuotaOfAnotherLevel) {
    h.send("USE,BASE.AID");
    // Covers an open without a save file, one with it, the two closes that undo them, and a plain
    // "USE".
    for (const char* command : {"OPEN,W01.AID", "OPEN,W02.AID", "CLOS", "CLOS", "USE,BASE.AID"}) {
        runtime::InputState& state = input();
        // State as another level might leave it, set anew before each command. An entry number or
        // a suspended edit carried over would refer to a table that is no longer current.
        state.currentFieldEntry = 0;
        state.suspendedEditFilled = true;
        state.timedKeyQuota = 7;
        h.send(command);
        EXPECT_EQ(state.currentFieldEntry, -1) << command;
        EXPECT_FALSE(state.suspendedEditFilled) << command;
        EXPECT_EQ(state.timedKeyQuota, 0) << command;
        // Asks through a command as well, so the reset shows in what an application is told and
        // not only in the stored state.
        EXPECT_EQ(h.send("CURR"), "0C          \r00\r") << command;
    }
}

}  // namespace
}  // namespace wrench
