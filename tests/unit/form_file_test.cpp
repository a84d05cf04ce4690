// SPDX-License-Identifier: Apache-2.0
// Loading forms with "USE" and "MERG": drawing the image, placement and the
// height cut, the zero-cell rule, the variable entries and every failure,
// with and without the return-code argument.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using platform::ScreenCell;
using testing::Bytes;
using testing::Compile;
using testing::FormHarness;
using testing::HexFixture;
using testing::WriteFile;

// The members are built in this order and destroyed in reverse, so the directory exists before the
// harness does and outlives it. Tests that loop over cases make a harness of their own to start
// each case on a fresh screen and table.
class FormFile : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    FormHarness h;
};

// A 4 x 2 menu-like form at row 3, column 5: markers around AB, one red cell.
constexpr const char* kSmall =
    "form 1 at 3,5 size 4x2\n"
    "colour . yellow on blue\n"
    "colour r white on red\n"
    "picture\n"
    "¦AB¦\n"
    "C  D\n"
    "end picture\n"
    "paint\n"
    " r\n"
    "end paint\n";

// Ten rows with a field on the fifth, at row 1, column 1.
constexpr const char* kTenRows =
    "form 3 at 1,1 size 20x10\n"
    "picture\n"
    "row 1\nrow 2\nrow 3\nrow 4\nrow 5 ____\nrow 6\nrow 7\nrow 8\nrow 9\nrow 10\n"
    "end picture\n"
    "field NAME alpha left 4 at 5,7\n";

// Puts field lines behind a small type 3 form at 1,1. Every line passed in must end with a
// newline. As the form's own place is 1,1, a load without placement leaves fields at the positions
// written in the source.
std::string Fields(const std::string& lines) {
    return "form 3 at 1,1 size 10x1\npicture\nfields\nend picture\n" + lines;
}

// A type 1 header of width x height at cell, whose image is only its end run.
Bytes EmptyImage(int cell, int width, int height) {
    // The place is stored as twice the cell number, low byte first: cell 80 gives 160, the start
    // of row 2. The two zeros after the height are the end run, so loading draws no cell.
    Bytes bytes = {1,
                   static_cast<std::uint8_t>((2 * cell) & 0xFF),
                   static_cast<std::uint8_t>((2 * cell) >> 8),
                   static_cast<std::uint8_t>(width),
                   static_cast<std::uint8_t>(height),
                   0,
                   0};
    // Filled up to 31 bytes, as a file of 30 is refused as an incorrect file type.
    bytes.resize(31, 0);
    return bytes;
}

// The entry must be one that was found: h.field gives nullptr for a name that is not in the table,
// and neither this helper nor the two below check for it.
std::uint8_t Flags(const std::uint8_t* entry) {
    return runtime::EntryView(entry).flags();
}

int Row(const std::uint8_t* entry) {
    return runtime::EntryView(entry).row();
}

int Column(const std::uint8_t* entry) {
    return runtime::EntryView(entry).column();
}

TEST_F(FormFile, UseDrawsEveryCellOfTheImageAtTheHeaderPosition) {
    WriteFile("SMALL.AID", Compile(kSmall));
    // Without RC the reply is "00" even when a load fails, so the proof that the form loaded is in
    // the cells checked below.
    EXPECT_EQ(h.send("USE,SMALL.AID"), "00");
    // Yellow on blue is 0x1E, white on red 0x4F. The paint line " r" colours just the second cell
    // of the first row; cells without a paint letter take the colour of the dot. The two bars of
    // the picture are stored as character 0.
    const ScreenCell expected[2][4] = {{{0, 0x1E}, {'A', 0x4F}, {'B', 0x1E}, {0, 0x1E}},
                                       {{'C', 0x1E}, {' ', 0x1E}, {' ', 0x1E}, {'D', 0x1E}}};
    for (int r = 0; r < 2; ++r) {
        // Screen cells count from 0, so row 3, column 5 of the form line is cell (2, 4).
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(h.console.cell(2 + r, 4 + c), expected[r][c]) << r << "," << c;
    }
    EXPECT_EQ(h.console.cell(2, 3), (ScreenCell{' ', 0x07})) << "nothing outside the form";
    EXPECT_EQ(h.chirps(), 0);
}

TEST_F(FormFile, MarkersLeftOutsideANewFormAreBlankedUnlessItIsFullScreenOrMerged) {
    struct Case {
        const char* command;
        int width, height;
        bool markerStays;
    };
    // With USE the marker survives a form of 80 x 24; one column or one row less and it is
    // blanked. MERG leaves it even for a small form. NEXT.AID draws nothing itself, so a change at
    // the marker comes from this rule and not from its image.
    const Case cases[] = {{"USE", 80, 24, true},
                          {"USE", 79, 24, false},
                          {"USE", 80, 23, false},
                          {"MERG", 10, 2, true}};
    for (const Case& c : cases) {
        FormHarness fresh;
        WriteFile("SMALL.AID", Compile(kSmall));
        WriteFile("NEXT.AID", EmptyImage(80, c.width, c.height));
        fresh.send("USE,SMALL.AID");
        fresh.send(std::string(c.command) + ",NEXT.AID");
        EXPECT_EQ(fresh.console.cell(2, 4).character == 0, c.markerStays)
            << c.command << " " << c.width << "x" << c.height;
        // Blanking changes the character and leaves the colour as it was.
        EXPECT_EQ(fresh.console.cell(2, 4).attribute, 0x1E);
    }
}

TEST_F(FormFile, AnImageEndsAtACountZeroRunAfterItsLastRowOrWhereItsBytesEnd) {
    struct Case {
        const char* fixture;
        std::vector<std::string> rows;  // the start of screen rows 1, 2, 3
    };
    // The blank behind the last letter is part of what is compared: it shows that the run stopped
    // there. Without an end run the 40 letters are drawn as far as the file has bytes, and the
    // load still succeeds.
    const Case cases[] = {
        {"end_run_in_second_row.hex", {"AAAAAAAAAA ", "BBBB      ", "          "}},
        {"runs_after_last_row.hex", {"AAAAAAAAAA ", "          ", "          "}},
        {"no_end_run.hex", {std::string(40, 'A') + " ", "          ", "          "}},
    };
    for (const Case& c : cases) {
        FormHarness fresh;
        WriteFile("CUT.AID", HexFixture(c.fixture));
        // With RC the reply is "20", the status digit and a carriage return. Digit 0 means loaded,
        // so "200\r" is success and "202\r" would be digit 2.
        EXPECT_EQ(fresh.send("USE,CUT.AID,RC"), "200\r") << c.fixture;
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(fresh.row(r).substr(0, c.rows[r].size()), c.rows[r]) << c.fixture << r;
    }
}

TEST_F(FormFile, TypeTwoTakesItsPlaceFromOffsetSeven) {
    WriteFile("TWO.AID", HexFixture("type_2_header.hex"));
    EXPECT_EQ(h.send("USE,TWO.AID,RC"), "200\r");
    EXPECT_EQ(h.row(2).substr(0, 6), "TYPE2 ");
    EXPECT_EQ(h.console.cell(2, 0).attribute, 0x1E);
    EXPECT_EQ(h.row(1).substr(0, 5), "     ");
}

TEST_F(FormFile, RowsAreNotClippedAndCellsBeyondTheScreenAreNotWritten) {
    WriteFile("WIDE.AID", HexFixture("wide_form_wraps.hex"));
    EXPECT_EQ(h.send("USE,WIDE.AID"), "00");
    // Six characters fit from column 75 to 80; the other four of the row go on at the start of the
    // next screen row, since cells are written one after the other without a cut at the right
    // edge.
    EXPECT_EQ(h.row(0).substr(74), "012345");
    EXPECT_EQ(h.row(1).substr(0, 5), "6789 ");
    WriteFile("LOW.AID", HexFixture("past_screen_end.hex"));
    EXPECT_EQ(h.send("USE,LOW.AID"), "00");
    EXPECT_EQ(h.row(24).substr(0, 6), "RRRRR ");
}

TEST_F(FormFile, PlacementMovesTheFormAndItsFieldsAndCutsItAtRow25) {
    WriteFile("TEN.AID", Compile(kTenRows));
    // Rows 20 to 25 leave room for 6 of the 10 rows. The form starts at cell row 19, column 10,
    // and NAME moves from 5,7 to 24,17 by the same shift.
    EXPECT_EQ(h.send("USE,TEN.AID,20,11"), "00");
    EXPECT_EQ(h.row(18).substr(10, 5), "     ") << "row 19 untouched";
    EXPECT_EQ(h.row(19).substr(10, 5), "row 1");
    EXPECT_EQ(h.row(24).substr(10, 5), "row 6") << "6 rows drawn, ending on row 25";
    // Shifted by 20 - 1 rows and 11 - 1 columns.
    EXPECT_EQ(Row(h.field("NAME")), 5 + 19);
    EXPECT_EQ(Column(h.field("NAME")), 7 + 10);
}

// A row alone, a zero for either number, or RC where the column belongs leaves the form at its own
// place: the picture starts on row 1 and NAME stays at 5,7.
TEST_F(FormFile, PlacementNeedsBothRowAndColumn) {
    WriteFile("TEN.AID", Compile(kTenRows));
    for (const char* command :
         {"USE,TEN.AID,20", "USE,TEN.AID,20,0", "USE,TEN.AID,0,11", "USE,TEN.AID,20,RC"}) {
        FormHarness fresh;
        fresh.send(command);
        EXPECT_EQ(fresh.row(0).substr(0, 5), "row 1") << command;
        EXPECT_EQ(Row(fresh.field("NAME")), 5) << command;
        EXPECT_EQ(Column(fresh.field("NAME")), 7) << command;
    }
}

TEST_F(FormFile, APlacementRowPastTheScreenCountsAsRow25) {
    WriteFile("TEN.AID", Compile(kTenRows));
    EXPECT_EQ(h.send("USE,TEN.AID,30,1"), "00");
    EXPECT_EQ(h.row(24).substr(0, 5), "row 1");
    // Row 30 is taken as 25, a shift of 24 rows, and NAME lands on row 29. The picture is cut at
    // the bottom of the screen, but a field is moved by the full shift and its entry kept.
    EXPECT_EQ(Row(h.field("NAME")), 5 + 24);
    EXPECT_TRUE(h.variables().wellFormed());
}

TEST_F(FormFile, AShiftedFieldStaysOnARealRowAndColumn) {
    // Header on row 5; ABOVE sits on row 2, so moving the form to row 1
    // would take it to row -2: it stays on row 1 instead of wrapping round.
    WriteFile("HIGH.AID",
              Compile("form 3 at 5,3 size 5x1\npicture\nhigh\nend picture\n"
                      "field ABOVE alpha left 3 at 2,1\nfield ON alpha left 3 at 5,3\n"));
    // The shift is 1 - 5 = -4 rows and 1 - 3 = -2 columns. ON goes to 1,1 exactly. ABOVE would
    // come to column -1 as well, so row and column are both held at 1.
    EXPECT_EQ(h.send("USE,HIGH.AID,1,1"), "00");
    EXPECT_EQ(Row(h.field("ON")), 1);
    EXPECT_EQ(Column(h.field("ON")), 1);
    EXPECT_EQ(Row(h.field("ABOVE")), 1);
    EXPECT_EQ(Column(h.field("ABOVE")), 1);
}

TEST_F(FormFile, TypeThreeFieldsAreLoadedEnabledIntoAWellFormedTable) {
    WriteFile("F.AID", Compile(Fields("field ONE alpha left 5 at 2,1 required\n"
                                      "field TWO integer right 5 at 3,1 digits=5 help=\"Two\"\n")));
    EXPECT_EQ(h.send("USE,F.AID,RC"), "200\r");
    // These stop the test when a field is missing, because the flags are read through the pointer
    // further down.
    ASSERT_NE(h.field("ONE"), nullptr);
    ASSERT_NE(h.field("TWO"), nullptr);
    EXPECT_EQ(h.field("THREE"), nullptr);
    EXPECT_EQ(Flags(h.field("ONE")),
              runtime::field_flag::kRequired | runtime::field_flag::kEnabled);
    // ONE takes one entry; TWO, with its number format and its help text, takes the other three.
    EXPECT_EQ(h.variables().block().entryCount(), 4);
    EXPECT_TRUE(h.variables().wellFormed());
}

TEST_F(FormFile, AnImageExtentOf40PutsTheEntriesAt54) {
    const Bytes form = Compile(
        "form 3 extent 40 size 3x1\npicture\nabc\nend picture\nfield X alpha left 3 at 1,1\n");
    // The entries start 14 bytes behind the extent: 40 + 14 = 54. The byte there is the 1 that
    // opens a field entry, while an end mark would be 0.
    ASSERT_EQ(form[54], 1);
    WriteFile("X.AID", form);
    EXPECT_EQ(h.send("USE,X.AID,RC"), "200\r");
    EXPECT_NE(h.field("X"), nullptr);
}

// Both ends of the range count as valid; the failure table further down has 17 and 4014, one step
// outside on either side.
TEST_F(FormFile, ImageExtentsFrom18To4013AreTaken) {
    for (const char* fixture : {"extent_18.hex", "extent_4013.hex"}) {
        WriteFile("E.AID", HexFixture(fixture));
        EXPECT_EQ(h.send("USE,E.AID,RC"), "200\r") << fixture;
        EXPECT_EQ(h.console.cell(0, 0), (ScreenCell{'A', 0x07})) << fixture;
    }
}

TEST_F(FormFile, MergeKeepsTheFieldsThereAndTheEarlierOfTwoNamesIsFound) {
    WriteFile("A.AID",
              Compile(Fields("field X alpha left 5 at 2,1\nfield Y alpha left 5 at 3,1\n")));
    WriteFile("B.AID",
              Compile(Fields("field Y alpha left 5 at 4,1\nfield Z alpha left 5 at 5,1\n")));
    h.send("USE,A.AID");
    EXPECT_EQ(h.send("MERG,B.AID,RC"), "200\r");
    // The second Y is added and not dropped, so two forms of two fields give four entries. A
    // lookup goes by the order in the table, which is why the first form's Y answers.
    EXPECT_EQ(h.variables().block().entryCount(), 4);
    EXPECT_EQ(Row(h.field("Y")), 3) << "the first form's Y";
    EXPECT_EQ(Row(h.field("Z")), 5);
    EXPECT_TRUE(h.variables().wellFormed());
    h.send("USE,B.AID");
    // USE empties the table before it adds its own fields, so X and the Y on row 3 are gone.
    EXPECT_EQ(h.variables().block().entryCount(), 2);
    EXPECT_EQ(h.field("X"), nullptr);
}

constexpr const char* kTenItems =
    "form 3 at 1,1 size 10x1\npicture\nitems\nend picture\n"
    "field ITEM alpha left 5 array 1,10 2,10 3,10 4,10 5,10 6,10 7,10 8,10 9,10 10,10\n";

TEST_F(FormFile, TenOccurrencesTakeTwoPositionEntriesAndMoveWithThePlacement) {
    WriteFile("L.AID", Compile(kTenItems));
    EXPECT_EQ(h.send("USE,L.AID,3,1"), "00");
    const std::uint8_t* item = h.field("ITEM");
    ASSERT_NE(item, nullptr);
    // In an array the row byte holds a mark, and the places are in the entries behind. The mark
    // must come through the placement unchanged: the 2 rows are added to the positions, not to it.
    EXPECT_EQ(Row(item), runtime::kArrayMark);
    EXPECT_EQ(Column(item), 10);
    // Entries are 18 bytes long, so 18 and 36 are the first bytes of the next two; 4 is the kind
    // of an entry that holds positions. With 8 pairs to an entry, ten occurrences need two.
    EXPECT_EQ(item[18], 4);
    EXPECT_EQ(item[36], 4);
    // Occurrence 9 is the first pair of the second entry, moved 2 rows down.
    EXPECT_EQ(runtime::EntryAt(item, 2).position(0), (runtime::PositionPair{11, 10}));
    EXPECT_EQ(runtime::EntryAt(item, 1).position(0), (runtime::PositionPair{3, 10}));
}

TEST_F(FormFile, InVerticalModeOccurrencesAreOrderedColumnByColumn) {
    WriteFile("V.AID", Compile("form 3 size 3x1\npicture\nabc\nend picture\n"
                               "field ITEM alpha left 5 array 3,10 1,20 2,10\n"));
    // The order is settled when a form is loaded, so VERT has to come before USE. 3,10 1,20 2,10
    // becomes 2,10 3,10 1,20: by column first, then by row.
    h.send("VERT");
    h.send("USE,V.AID");
    const std::uint8_t* item = h.field("ITEM");
    EXPECT_EQ(runtime::EntryAt(item, 1).position(0), (runtime::PositionPair{2, 10}));
    EXPECT_EQ(runtime::EntryAt(item, 1).position(1), (runtime::PositionPair{3, 10}));
    EXPECT_EQ(runtime::EntryAt(item, 1).position(2), (runtime::PositionPair{1, 20}));
    h.send("VERT,N");
    h.send("USE,V.AID");
    // The field is looked up again because USE has rebuilt the table since the pointer above was
    // taken. With the mode off, the order of the source stays.
    EXPECT_EQ(runtime::EntryAt(h.field("ITEM"), 1).position(0), (runtime::PositionPair{3, 10}));
}

TEST_F(FormFile, TheHelpTextStarTakesItsFieldOutOfFormInputAndFlipsItsProtection) {
    WriteFile("S.AID",
              Compile(Fields("field PLAIN alpha left 5 at 2,1 help=\"*\"\n"
                             "field GUARDED alpha left 5 at 3,1 protected help=\"*\"\n"
                             "field SHOWN alpha left 5 at 4,1 help=\"* \"\n"
                             "field LONG alpha left 5 at 5,1 help=\"seventeen chars!*\"\n")));
    h.send("USE,S.AID");
    using namespace runtime::field_flag;
    // A help text of just "*" takes kEnabled away and turns kProtected round: PLAIN gains it,
    // GUARDED loses it and has no flag left. With a blank after the star the text is ordinary
    // help.
    EXPECT_EQ(Flags(h.field("PLAIN")), kProtected);
    EXPECT_EQ(Flags(h.field("GUARDED")), 0);
    EXPECT_EQ(Flags(h.field("SHOWN")), kEnabled);
    EXPECT_EQ(Flags(h.field("LONG")), kEnabled) << "a \"*\" further into a help text marks nothing";
}

// One failing file and the message it must show. The status digit is not listed, as the test
// derives it: 1 for a missing file, 2 for a refused one.
struct FailureCase {
    const char* fixture;  // nullptr: no file at all
    const char* message;
};

// The refused files sit next to what is taken: 30 bytes where 31 load, extents 17 and 4014 around
// the range 18 to 4013, types 0 and 4 around 1 to 3.
const FailureCase kFailures[] = {
    {nullptr, "FILE NOT FOUND"},
    {"truncated_header.hex", "INCORRECT FILE TYPE"},
    {"exactly_30_bytes.hex", "INCORRECT FILE TYPE"},
    {"extent_17.hex", "INCORRECT FILE TYPE"},
    {"extent_4014.hex", "INCORRECT FILE TYPE"},
    {"type_0.hex", "INCORRECT FILE TYPE"},
    {"type_4.hex", "INCORRECT FILE TYPE"},
};

TEST_F(FormFile, AFailedLoadShowsItsMessageOrWithTheReturnCodeAnswersItsDigit) {
    for (const FailureCase& c : kFailures) {
        for (const char* command : {"USE", "MERG"}) {
            FormHarness fresh;
            // Removes what an earlier pass wrote, so that the case without a file finds none
            // wherever it stands in the table. Removing a file that is not there does no harm.
            std::remove("BAD.AID");
            if (c.fixture != nullptr) WriteFile("BAD.AID", HexFixture(c.fixture));
            const char digit = c.fixture == nullptr ? '1' : '2';
            const std::string name = std::string(command) + ",BAD.AID";
            EXPECT_EQ(fresh.send(name), "00") << name << " " << (c.fixture ? c.fixture : "");
            EXPECT_EQ(fresh.message(), c.message) << (c.fixture ? c.fixture : "no file");
            EXPECT_EQ(fresh.chirps(), 1) << "the chirp sounds once";
            // Drops the messages and the chirp count, so that the checks below see the second load
            // alone; without it the count would be 2.
            fresh.forget();
            EXPECT_EQ(fresh.send(name + ",RC"), std::string("20") + digit + "\r");
            EXPECT_TRUE(fresh.keyboard.messages.empty()) << "nothing shown with the return code";
            EXPECT_EQ(fresh.chirps(), 1) << "the chirp still sounds";
            EXPECT_EQ(fresh.runtime().state().statusDigit, digit);
            EXPECT_TRUE(fresh.variables().wellFormed());
        }
    }
}

// A fault plan that makes one file operation fail: the nth of its kind, counted from 1. Those
// before and after it go through, which lets a retry succeed.
class FailOnce final : public platform::FaultPlan {
  public:
    FailOnce(platform::FileOp op, int nth, int error) : op_(op), nth_(nth), error_(error) {}
    // The count goes up only when the kind matches, because && stops before the increment
    // otherwise. With Read and nth 2, an Open in between does not count and the second Read gets
    // the error; 0 means no fault.
    int faultFor(platform::FileOp op) override { return op == op_ && ++seen_ == nth_ ? error_ : 0; }

  private:
    platform::FileOp op_;
    int nth_;
    int error_;
    int seen_ = 0;
};

TEST_F(FormFile, NoFreeHandleIsShownEvenWithTheReturnCode) {
    WriteFile("SMALL.AID", Compile(kSmall));
    FailOnce tooMany(platform::FileOp::Open, 1, EMFILE);
    h.files.setFaultPlan(&tooMany);
    // The reply has the same digit 1 as a missing file, so the message is what tells the two
    // apart. It is shown in spite of RC, unlike the messages in the failure table.
    EXPECT_EQ(h.send("USE,SMALL.AID,RC"), "201\r");
    EXPECT_EQ(h.message(), "Increase FILES=XX in CONFIG.SYS");
    EXPECT_EQ(h.chirps(), 1);
    // The harness belongs to the fixture and lives longer than the local plan, so the pointer is
    // taken back before the plan goes out of scope.
    h.files.setFaultPlan(nullptr);
}

TEST_F(FormFile, ADiskErrorEndsTheLoadWithDigit3Or4AndClosesTheFile) {
    struct Case {
        int error;
        const char* keys;
        const char* reply;
    };
    // EIO: unrecoverable; ENXIO: drive not ready, then Esc gives up and any other key retries.
    for (const Case& c :
         {Case{EIO, "", "203\r"}, Case{ENXIO, "\x1b", "204\r"}, Case{ENXIO, "r", "200\r"}}) {
        FormHarness fresh;
        WriteFile("SMALL.AID", Compile(kSmall));
        // The keys must be waiting before the command is sent, since the answer to the drive
        // prompt is read while the load runs.
        fresh.keyboard.keys = c.keys;
        // Taken before the load: a form file left open would hold this number, and the lowest free
        // one afterwards would be higher.
        const int free = testing::LowestFreeDescriptor();
        // The second read fails, so the file is already open and partly read. After r the same
        // read is tried again as the third, which the plan lets through, and the load ends with
        // digit 0.
        FailOnce fault(platform::FileOp::Read, 2, c.error);
        fresh.files.setFaultPlan(&fault);
        EXPECT_EQ(fresh.send("USE,SMALL.AID,RC"), c.reply) << c.error << " " << c.keys;
        fresh.files.setFaultPlan(nullptr);
        EXPECT_EQ(testing::LowestFreeDescriptor(), free) << "the form file is closed";
    }
}

TEST_F(FormFile, AnUnrecoverableDiskErrorStaysOnTheMessageLineWithoutAReturnCode) {
    WriteFile("SMALL.AID", Compile(kSmall));
    FailOnce fault(platform::FileOp::Read, 1, EIO);
    h.files.setFaultPlan(&fault);
    EXPECT_EQ(h.send("USE,SMALL.AID"), "00");
    h.files.setFaultPlan(nullptr);
    EXPECT_NE(h.row(24).find("UNRECOVERABLE DISK READ ERROR"), std::string::npos);
    // The digit is kept in the state even though the reply without RC does not show it.
    EXPECT_EQ(h.runtime().state().statusDigit, '3');
}

TEST_F(FormFile, AFailureBeforeTheTableIsEmptiedKeepsItAndOneAfterLeavesItEmpty) {
    const Bytes form = Compile(Fields("field X alpha left 5 at 2,1\n"));
    WriteFile("GOOD.AID", form);
    WriteFile("WRONG.AID", HexFixture("extent_4014.hex"));
    // Cut where the entries begin: the image is drawn, the entries cannot be read.
    const long entries = runtime::EntriesOffset(runtime::DecodeFormHeader(form.data()).imageExtent);
    WriteFile("NOENTRY.AID", Bytes(form.begin(), form.begin() + entries));

    // The order of the loads matters: the last USE leaves the table empty, so the two loads that
    // must keep X have to come before it.
    h.send("USE,GOOD.AID");
    EXPECT_EQ(h.send("USE,WRONG.AID,RC"), "202\r");
    EXPECT_NE(h.field("X"), nullptr) << "refused before step 10: the table stays";
    EXPECT_EQ(h.send("MERG,NOENTRY.AID,RC"), "202\r");
    EXPECT_EQ(h.variables().block().entryCount(), 1) << "MERG changes nothing there";
    EXPECT_EQ(h.send("USE,NOENTRY.AID,RC"), "202\r");
    EXPECT_EQ(h.variables().block().entryCount(), 0) << "USE had emptied it";
    EXPECT_EQ(h.row(0).substr(0, 6), "fields") << "what was drawn stays";
    EXPECT_TRUE(h.variables().wellFormed());
}

// A form of exactly 224 one-entry fields: the most a form holds.
std::string FullForm() {
    std::string source = "form 3 size 4x1\npicture\nfull\nend picture\n";
    // The names run from F0 to F223, and an alpha field without help takes one entry. All share
    // position 1,1, as the tests using this form care about the number of entries.
    for (int i = 0; i < runtime::kMaxEntriesPerForm; ++i)
        source += "field F" + std::to_string(i) + " alpha left 1 at 1,1\n";
    return source;
}

TEST_F(FormFile, EntriesThatRunPastTheVariableSpaceAreRefusedAndTheTableKept) {
    WriteFile("FULL.AID", Compile(FullForm()));
    EXPECT_EQ(h.send("USE,FULL.AID,RC"), "200\r");
    EXPECT_EQ(h.send("MERG,FULL.AID,RC"), "200\r");
    EXPECT_EQ(h.variables().block().entryCount(), 448);
    h.forget();
    // Two loads have filled 2 x 224 = 448 entries. A third set of 224 does not fit, and it is
    // refused as a whole: the count stays at 448 with no part of the form added.
    EXPECT_EQ(h.send("MERG,FULL.AID,RC"), "202\r") << "a form that did not load is no success";
    EXPECT_EQ(h.message(), "VARIABLE ALLOCATION SPACE FULL") << "shown even with the return code";
    EXPECT_EQ(h.chirps(), 1);
    EXPECT_EQ(h.variables().block().entryCount(), 448);
    EXPECT_TRUE(h.variables().wellFormed());
    // USE fits again because it empties the table first, where MERG has to add behind what is
    // there.
    EXPECT_EQ(h.send("USE,FULL.AID,RC"), "200\r");
    EXPECT_EQ(h.variables().block().entryCount(), 224);
}

TEST_F(FormFile, AnEntryCutOffByTheReadLimitIsNoEntry) {
    Bytes form = Compile(FullForm());
    // The old end mark has to go first; the added entry would otherwise stand behind it and be
    // passed over for that reason, not because of the limit.
    form.pop_back();  // the end mark
    std::uint8_t extra[18];
    runtime::FieldEntry field;
    // A name takes 10 bytes filled up with blanks, without a closing NUL, so exactly the 10
    // characters are copied.
    std::memcpy(field.name, "EXTRA     ", 10);
    runtime::EncodeFieldEntry(field, extra);
    form.insert(form.end(), extra, extra + 18);
    form.push_back(0);
    WriteFile("MORE.AID", form);
    EXPECT_EQ(h.send("USE,MORE.AID,RC"), "200\r");
    // EXTRA is entry 225 and the load takes 224. The load succeeds all the same, and the table
    // must stay well formed although no end mark was reached.
    EXPECT_EQ(h.variables().block().entryCount(), 224);
    EXPECT_EQ(h.field("EXTRA"), nullptr);
    EXPECT_TRUE(h.variables().wellFormed());
}

TEST_F(FormFile, AFormEndingRightAfterItsLastEntryPicksUpNothingOfAnEarlierForm) {
    WriteFile("FULL.AID", Compile(FullForm()));
    Bytes small = Compile(Fields("field ONE alpha left 5 at 2,1\nfield TWO alpha left 5 at 3,1\n"));
    small.pop_back();  // no end mark: the file ends after its last entry
    WriteFile("SMALL.AID", small);
    // The full form goes first through the same harness, so that its 224 entries could still lie
    // in a buffer behind the shorter file. Taking them in would give more than 2 entries and find
    // F5.
    h.send("USE,FULL.AID");
    EXPECT_EQ(h.send("USE,SMALL.AID,RC"), "200\r");
    EXPECT_EQ(h.variables().block().entryCount(), 2);
    EXPECT_EQ(h.field("F5"), nullptr);
}

TEST_F(FormFile, NoFormFileStaysOpenAfterACommand) {
    WriteFile("F.AID", Compile(Fields("field X alpha left 5 at 2,1\n")));
    WriteFile("SMALL.AID", Compile(kSmall));
    WriteFile("WRONG.AID", HexFixture("type_4.hex"));
    const int free = testing::LowestFreeDescriptor();
    // Covers loads with and without fields, a merge, a refused type and a missing file, so the
    // file has to be closed on the failing ways out too.
    for (const char* command :
         {"USE,F.AID", "MERG,F.AID", "USE,SMALL.AID", "USE,WRONG.AID,RC", "USE,NONE.AID,RC"}) {
        h.send(command);
        EXPECT_EQ(testing::LowestFreeDescriptor(), free) << command;
    }
}

TEST_F(FormFile, UseResetsTheFieldAndInputStateAndMergeOnlyTheKeyQuota) {
    WriteFile("SMALL.AID", Compile(kSmall));
    // A reference and not a copy, so the checks after a command see what it changed.
    runtime::InputState& input = h.runtime().input();
    input = {};
    input.currentFieldPosition = 320;
    input.suspendedEditFilled = true;
    input.timedKeyQuota = 7;
    h.send("MERG,SMALL.AID");
    EXPECT_EQ(input.timedKeyQuota, 0);
    EXPECT_EQ(input.currentFieldPosition, 320);
    EXPECT_TRUE(input.suspendedEditFilled);
    // Set again because the MERG above has cleared it; otherwise the last check would hold without
    // USE doing anything.
    input.timedKeyQuota = 7;
    // The file does not exist, so the reset has to come before the file is opened or must not
    // depend on it.
    h.send("USE,NONE.AID,RC");  // even a failed USE
    EXPECT_EQ(input.currentFieldPosition, 0);
    EXPECT_FALSE(input.suspendedEditFilled);
    EXPECT_EQ(input.timedKeyQuota, 0);
}

TEST_F(FormFile, TheNameIsFoldedAndEndsAtACommaOrABlank) {
    WriteFile("SMALL.AID", Compile(kSmall));
    EXPECT_EQ(h.send("use,small.aid,rc"), "200\r");
    // The name ends at the blank and "extra" is ignored up to the comma; RC after it still counts,
    // as the reply shows.
    EXPECT_EQ(h.send("USE,small.AID extra,RC"), "200\r");
    // Written with a space and no comma, USE has no arguments: no name.
    h.forget();
    EXPECT_EQ(h.send("USE SMALL.AID"), "00");
    EXPECT_EQ(h.message(), "FILE NOT FOUND");
    // A name longer than 79 characters names no file.
    EXPECT_EQ(h.send("USE," + std::string(80, 'A') + ",RC"), "201\r");
}

}  // namespace
}  // namespace wrench
