// SPDX-License-Identifier: Apache-2.0
// Scrolling an area, the display mode and clearing the menu markers.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/runtime_harness.h"

namespace wrench {
namespace {

using testing::RuntimeHarness;

// Row r (from 0) is filled with the letter 'a' + r.
void LetterRows(RuntimeHarness& h) {
    for (int r = 0; r < 25; ++r) {
        platform::ScreenCell cells[80];
        for (auto& cell : cells)
            cell = {static_cast<std::uint8_t>('a' + r), static_cast<std::uint8_t>(r)};
        // Cells are addressed by one running position, row * 80 + column, both from 0.
        h.console.writeCells(r * 80, 80, cells);
    }
}

// Reads column 0 from top to bottom, so after LetterRows the string shows which original row now
// stands in each place.
std::string FirstColumn(RuntimeHarness& h) {
    std::string letters;
    for (int r = 0; r < 25; ++r)
        letters.push_back(static_cast<char>(h.console.cell(r, 0).character));
    return letters;
}

// The numbers are top, left, bottom and right, counted from 1. SUP,5,1,10,80 moves rows 6 to 10 up
// one: e is lost and j stands twice.
TEST(Scroll, UpKeepsTheBottomRowAndDownKeepsTheTopRow) {
    struct Case {
        const char* command;
        const char* firstColumn;
    };
    // A bottom of 25 stops at row 24, so y stays alone on the message row. A top below the bottom,
    // 10 against 5, starts from row 1. A left of 2 leaves column 1 as it was.
    for (const Case& c : {
             Case{"SUP,5,1,10,80", "abcdfghijjklmnopqrstuvwxy"},
             Case{"SDOW,5,1,10,80", "abcdeefghiklmnopqrstuvwxy"},
             Case{"SUP,20,1,25,80", "abcdefghijklmnopqrsuvwxxy"},
             Case{"SUP,10,1,5,80", "bcdeefghijklmnopqrstuvwxy"},
             Case{"SUP,5,2,10,80", "abcdefghijklmnopqrstuvwxy"},
         }) {
        RuntimeHarness h;
        LetterRows(h);
        EXPECT_EQ(h.rawReply(c.command), "00") << c.command;
        EXPECT_EQ(FirstColumn(h), c.firstColumn) << c.command;
    }
}

TEST(Scroll, OnlyTheKeptWidthOfColumnsMoves) {
    RuntimeHarness h;
    LetterRows(h);
    // Columns 11 to 20 are cells 10 to 19, so cells 9 and 20 just outside must keep their a.
    h.rawReply("SUP,1,11,3,20");
    EXPECT_EQ(h.console.cell(0, 9).character, 'a');
    EXPECT_EQ(h.console.cell(0, 10).character, 'b');
    EXPECT_EQ(h.console.cell(0, 19).character, 'b');
    EXPECT_EQ(h.console.cell(0, 20).character, 'a');
    // A width that comes out 0 or wider than the screen becomes 2.
    RuntimeHarness w;
    LetterRows(w);
    // Left 5 and right 4 give 4 - 5 + 1 = 0 columns, so two move, cells 4 and 5.
    w.rawReply("SUP,1,5,3,4");
    EXPECT_EQ(w.console.cell(0, 4).character, 'b');
    EXPECT_EQ(w.console.cell(0, 5).character, 'b');
    EXPECT_EQ(w.console.cell(0, 6).character, 'a');
}

TEST(Mode, AnswersTheLastNumberAndSwitchesColumns) {
    RuntimeHarness h;
    EXPECT_EQ(h.rawReply("MODE"), "000\r");
    h.rawReply("MODE,1");
    EXPECT_EQ(h.console.columns(), 40);
    EXPECT_EQ(h.rawReply("MODE"), "001\r");
    h.rawReply("MODE,2");
    EXPECT_EQ(h.console.columns(), 80);
    h.rawReply("VERS");
    EXPECT_FALSE(h.runtime().device().snowAvoidance());
    // The mode is changed on the console itself, not by a command: MODE then answers 3 although
    // the last number sent was 2, and MODE,1 no longer switches to 40 columns.
    h.console.setVideoMode(7);
    EXPECT_EQ(h.rawReply("MODE"), "003\r");
    h.rawReply("MODE,1");
    EXPECT_EQ(h.console.columns(), 80);
}

TEST(BlankMarkers, TurnsCharacterZeroIntoBlanksAboveTheMessageRow) {
    RuntimeHarness h;
    platform::ScreenCell zero{0, 0x1E};
    // Position 100 is row 1, column 20. Only the character is blanked; the attribute 0x1E stays.
    h.console.writeCells(100, 1, &zero);
    h.console.writeCells(24 * 80, 1, &zero);
    h.rawReply("RAZM");
    EXPECT_EQ(h.console.cell(1, 20), (platform::ScreenCell{' ', 0x1E}));
    EXPECT_EQ(h.console.cell(24, 0).character, 0);
}

}  // namespace
}  // namespace wrench

namespace wrench {
namespace {

TEST(Snapshot, RestoreBeforeAnySaveFillsTheScreenWithZeroCells) {
    testing::RuntimeHarness h;
    // Set to a value other than 0 first, so that the 0 after REST shows the restore wrote it.
    h.runtime().input().timedKeyQuota = 7;
    EXPECT_EQ(h.rawReply("REST"), "00");
    EXPECT_EQ(h.console.cell(0, 0), (platform::ScreenCell{0, 0}));
    EXPECT_EQ(h.console.cell(24, 79), (platform::ScreenCell{0, 0}));
    EXPECT_EQ(h.runtime().input().timedKeyQuota, 0);
}

TEST(Snapshot, RestorePutsBackWhatSaveTookIncludingTheMessageRow) {
    testing::RuntimeHarness h;
    h.rawReply("MESS,kept");
    h.rawReply("SAVE");
    h.rawReply("MESS,changed");
    // This scroll ends at row 24, so only the second MESS alters the message row.
    h.rawReply("SUP,1,1,24,80");
    h.rawReply("REST");
    // The four letters of "kept" stand in the middle of the row, from (80 - 4) / 2 = 38.
    EXPECT_EQ(h.rowText(24).substr(38, 4), "kept");
    EXPECT_EQ(h.console.cell(24, 38).attribute, 0x0E);
}

}  // namespace
}  // namespace wrench
