// SPDX-License-Identifier: Apache-2.0
// Menus built from the character-0 markers on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/runtime_harness.h"

namespace wrench {
namespace {

using platform::ScreenCell;
using testing::RuntimeHarness;

// Draws an item: a marker at (row, column) from 0, the text, a closing marker.
void Item(RuntimeHarness& h, int row, int column, const std::string& text) {
    // Room for a full row of 80 characters and the two markers; a longer text would not fit.
    ScreenCell cells[82];
    cells[0] = {0, 0x1E};
    for (std::size_t i = 0; i < text.size(); ++i)
        cells[i + 1] = {static_cast<std::uint8_t>(text[i]), 0x1E};
    cells[text.size() + 1] = {0, 0x1E};
    // The screen is addressed as one run of cells, 80 to a row, so row 4, column 10 is cell 330.
    h.console.writeCells(row * 80 + column, static_cast<int>(text.size()) + 2, cells);
}

// Five items down the screen: "1 Open" on row 3, ... "5 Quit" on row 7.
void FiveItems(RuntimeHarness& h) {
    // Each opening marker is in column 10 and the text starts in 11. "2 Assign" has eight
    // characters, so its closing marker is at column 19 of row 4, where later tests look for it.
    const char* texts[] = {"1 Open", "2 Assign", "3 Close", "4 Report", "5 Quit"};
    for (int i = 0; i < 5; ++i) Item(h, 3 + i, 10, texts[i]);
}

struct MenuCase {
    const char* keys;
    const char* command;
    const char* reply;
};

// Runs each row on its own harness, so no highlight, exit table or unread key reaches the next.
// The keys are queued before the command, which reads them while it waits.
void RunCases(std::initializer_list<MenuCase> cases, void (*draw)(RuntimeHarness&),
              const char* exitTable = nullptr) {
    for (const MenuCase& c : cases) {
        RuntimeHarness h;
        draw(h);
        // The exit table has to be in place before the menu starts, as it decides which keys end
        // it.
        if (exitTable != nullptr) h.rawReply(exitTable);
        h.keys(c.keys);
        EXPECT_EQ(h.rawReply(c.command), c.reply) << c.command << " with " << c.keys;
    }
}

TEST(Menu, AnswersTheChosenItemAsTypeM) {
    // The number in the command is the item to start on; 9 is past the five items and starts on 1.
    // Moves wrap at both ends, so two steps left from 1 pass 5 and stop on 4. A hot character
    // answers without RET, while "9" matches no item and changes nothing. ESC does not end the
    // menu here because no exit table is set.
    RunCases({{"{RET}", "MENU,1", "0M01\r"},
              {"{DNA}{DNA}{RET}", "MENU,1", "0M03\r"},
              {"{RET}", "MENU,4", "0M04\r"},
              {"{RET}", "MENU,9", "0M01\r"},
              {"{END}{RET}", "menu", "0M05\r"},
              {"{END}{DNA}{RET}", "MENU,1", "0M01\r"},
              {"{END}{ESP}{RET}", "MENU,1", "0M01\r"},
              {"{UPA}{RET}", "MENU,1", "0M05\r"},
              {"{LEA}{LEA}{RET}", "MENU,1", "0M04\r"},
              {"{ESC}{RET}", "MENU,2", "0M02\r"},
              {"3", "MENU,1", "0M03\r"},
              {"#", "MENU,1", "0M03\r"},
              {"9{RET}", "MENU,1", "0M01\r"}},
             FiveItems);
}

TEST(Menu, EndModeReportsTheKeyAndEndsPastEitherEnd) {
    // With "+" the key's name is part of the reply, and moving past either end finishes the menu
    // instead of wrapping. ESC, set to A, answers type 0 without an item; FK0, set to V, answers
    // type M with one. Typing 3 neither chooses nor moves here: RET still reports item 01.
    RunCases({{"{END}{RIA}", "MENU,+,1", "10DER\r"},
              {"{LEA}", "MENU,+,1", "10PRE\r"},
              {"{ESC}", "MENU,+", "10ESC\r"},
              {"{FK0}", "MENU,+,2", "1MFK0\r02\r"},
              {"3{RET}", "MENU,+,1", "1MRET\r01\r"},
              {"{UPA}", "MENU,+,1", "10PRE\r"}},
             FiveItems, "EXIT,ESC=A,FK0=V");
}

TEST(Menu, ScreenWithoutItemsAnswersZeroAtOnce) {
    // No key is queued, so the reply has to come without reading one.
    RunCases({{"", "MENU,1", "0M00\r"}}, [](RuntimeHarness&) {});
}

TEST(Menu, HighlightShowsArrowsWhileWaitingAndLeavesTheChoiceMarked) {
    RuntimeHarness h;
    FiveItems(h);
    std::string shown;
    // The callback looks at the screen at the moment the menu asks for a key; Enter is then handed
    // over so that the command can finish.
    testing::LookingKeyboard look(
        [&] {
            const ScreenCell open = h.console.cell(4, 10), text = h.console.cell(4, 11),
                             close = h.console.cell(4, 19);
            shown = std::to_string(open.character) + "/" + std::to_string(open.attribute) + " " +
                    std::to_string(text.attribute) + " " + std::to_string(close.character) + "/" +
                    std::to_string(close.attribute);
        },
        {0x0D, 0x1C});
    h.rawReplyWith(look, "MENU,2");
    // While waiting, the markers show as characters 16 and 17 in attribute 240 (F0h), and the text
    // has attribute 112 (70h).
    EXPECT_EQ(shown, "16/240 112 17/240");
    // Chosen and marked: the markers stay character 0, the text highlighted.
    EXPECT_EQ(h.console.cell(4, 10), (ScreenCell{0, 0xF0}));
    EXPECT_EQ(h.console.cell(4, 13), (ScreenCell{'A', 0x70}));
    // The first item was not chosen and keeps the attribute it was drawn with.
    EXPECT_EQ(h.console.cell(3, 11).attribute, 0x1E);
}

TEST(Menu, TheCursorIsHiddenWhileTheMenuWaitsAndBackAfter) {
    RuntimeHarness h;
    FiveItems(h);
    h.console.setCursorShape({6, 7});
    // Starts as zero, so the check for 0x20 fails if the callback never runs.
    platform::CursorShape waiting{};
    testing::LookingKeyboard look([&] { waiting = h.console.cursorShape(); }, {0x0D, 0x1C});
    h.rawReplyWith(look, "MENU,2");
    EXPECT_EQ(waiting.first, 0x20) << "hidden while the choice is awaited";
    EXPECT_EQ(h.console.cursorShape().first, 6) << "the shape is put back after the menu";
    EXPECT_EQ(h.console.cursorShape().last, 7);
}

TEST(Menu, MinusOptionLeavesNoMark) {
    RuntimeHarness h;
    FiveItems(h);
    h.keys("{RET}");
    EXPECT_EQ(h.rawReply("MENU,-,3"), "0M03\r");
    EXPECT_EQ(h.console.cell(5, 12).attribute, 0x1E);
}

// Items side by side on two rows:  A(5,2) B(5,20) C(5,40) / D(8,10) E(8,30)
void TwoRows(RuntimeHarness& h) {
    // Item counts from 0 and the list above from 1, so (5,2) is drawn at 4, 1. In row order the
    // items are numbered Alpha 1 to Epsilon 5.
    Item(h, 4, 1, "Alpha");
    Item(h, 4, 19, "Beta");
    Item(h, 4, 39, "Gamma");
    Item(h, 7, 9, "Delta");
    Item(h, 7, 29, "Epsilon");
}

TEST(Menu, UpAndDownFindTheNearestItemOnTheNextRowThatHasItems) {
    // Beta starts ten columns from both Delta and Epsilon, and Down takes Epsilon, the right one.
    // Epsilon is as evenly placed between Beta and Gamma: Up takes Beta, but Down, wrapping to the
    // top row, takes Gamma. Letters match in either case, as "e" finds Epsilon.
    RunCases({{"{DNA}{RET}", "MENU,1", "0M04\r"},
              {"{DNA}{RET}", "MENU,3", "0M05\r"},
              {"{DNA}{RET}", "MENU,2", "0M05\r"},
              {"{UPA}{RET}", "MENU,5", "0M02\r"},
              {"{UPA}{RET}", "MENU,4", "0M01\r"},
              {"{DNA}{RET}", "MENU,5", "0M03\r"},
              {"{UPA}{RET}", "MENU,1", "0M04\r"},
              {"{RIA}{RIA}{RIA}{RET}", "MENU,1", "0M04\r"},
              {"D", "MENU,1", "0M04\r"},
              {"e", "MENU,1", "0M05\r"}},
             TwoRows);
}

TEST(Menu, ColumnOrderVisitsColumnsTopToBottom) {
    RuntimeHarness h;
    TwoRows(h);
    h.rawReply("VERT");
    h.keys("{RET}");
    // Column order: Alpha(col 1), Delta(9), Beta(19), Epsilon(29), Gamma(39).
    EXPECT_EQ(h.rawReply("MENU,2"), "0M02\r");
    // Items are indexed from 1, so entry 2 is the second in column order, Delta.
    EXPECT_EQ(h.runtime().menu().items[2].hot, 'D');
    h.keys("{RIA}{RET}");
    EXPECT_EQ(h.rawReply("MENU,1"), "0M03\r");  // next in row order from Alpha is Beta
    h.keys("{DNA}{RET}");
    EXPECT_EQ(h.rawReply("MENU,1"), "0M02\r");  // Down is simply the next item
}

TEST(Menu, RowsWithoutAClosingMarkerAndItemsPastFortyAddNothing) {
    RuntimeHarness h;
    // A lone marker at row 2, column 70. Had it been paired with a marker on a later row, the
    // first item would not be on row 4, counted from 1.
    ScreenCell open{0, 7};
    h.console.writeCells(2 * 80 + 70, 1, &open);
    // Four items to a row, on rows 3 to 13; the last two of the 42 are over the limit of forty.
    for (int i = 0; i < 42; ++i) Item(h, 3 + i / 4, (i % 4) * 20, "X");
    EXPECT_EQ(h.rawReply("YMEN"), "0M40\r");
    EXPECT_EQ(h.runtime().menu().items[1].row, 4);
}

// Markers are found wherever they stand in a row, whatever text comes
// between them, the hot character the first one the text has.
TEST(Menu, ItemsAreFoundWhereverTheirMarkersStand) {
    // Tries every column where at least the two markers fit; texts that would run over the right
    // edge are skipped below.
    for (int column = 0; column + 2 <= 80; ++column) {
        for (const std::string& text :
             {std::string(), std::string("Q"), std::string("ab Zone of a longer text")}) {
            if (column + static_cast<int>(text.size()) + 2 > 80) continue;
            RuntimeHarness h;
            Item(h, 5, column, text);
            ASSERT_EQ(h.rawReply("YMEN"), "0M01\r") << column << " " << text;
            const auto& item = h.runtime().menu().items[1];
            EXPECT_EQ(item.row, 6) << column;
            EXPECT_EQ(item.column, column + 1) << column;
            // An item without text still has width 1, and a blank as its hot character.
            EXPECT_EQ(item.width, std::max<int>(1, static_cast<int>(text.size()))) << column;
            // In the long text the lower-case "ab" is passed over and the capital Z is taken.
            EXPECT_EQ(item.hot, text.empty() ? ' ' : text == "Q" ? 'Q' : 'Z') << column;
        }
    }
}

TEST(Menu, StepCommandsAnswerAfterOneMove) {
    RuntimeHarness h;
    FiveItems(h);
    h.keys("{DNA}");
    EXPECT_EQ(h.rawReply("XMEN,1"), "0M02\r");
    // Not redrawn: the item's cells are as the form left them.
    EXPECT_EQ(h.console.cell(4, 10), (ScreenCell{0, 0x1E}));
    h.keys("{DNA}");
    // A step that only moves has no ending key to report, so XXX stands in the key's place.
    EXPECT_EQ(h.rawReply("ZMEN,+,2"), "1MXXX\r03\r");
    h.keys("{RET}");
    EXPECT_EQ(h.rawReply("ZMEN,3"), "0M03\r");
    EXPECT_EQ(h.rawReply("IMEN"), "00");
    EXPECT_EQ(h.rawReply("OMEN,4"), "00");
    // Item 4 is on row 6, and its text now carries the highlight.
    EXPECT_EQ(h.console.cell(6, 11).attribute, 0x70);
}

TEST(Menu, ATimedOutMenuIsResumedByTheNextMenuCommand) {
    RuntimeHarness h;
    FiveItems(h);
    h.keys("{IDLE}{DNA}{RET}");
    EXPECT_EQ(h.rawReply("MENU,1,RC+"), "10NUL\r");
    EXPECT_TRUE(h.runtime().menu().resumePending);
    // The plain command continues the earlier menu and keeps its reply form with the key's name,
    // which "MENU,1" alone would not give. The queued {DNA} moves from item 1 to 2.
    EXPECT_EQ(h.rawReply("MENU,1"), "1MRET\r02\r");
    EXPECT_FALSE(h.runtime().menu().resumePending);
}

}  // namespace
}  // namespace wrench
