// SPDX-License-Identifier: Apache-2.0
// The device layer: the message line, the error display, the keyboard in
// both reading modes, and the screen transfers.
#include "runtime/screen/device.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/runtime_harness.h"

namespace wrench {
namespace {

using platform::ScreenCell;
using testing::RuntimeHarness;

// A device with its own state, on the harness's back end.
struct DeviceFixture : RuntimeHarness {
    // Members are built in the order they are declared, so state must stand before device, which
    // is constructed from it. The console, keyboard and the other back ends come from the base
    // class and exist by then.
    runtime::CommandState state;
    runtime::Device device{platform::Platform{console, keyboard, sound, files, interrupts}, state};
    // The device learns the screen here, before a test body runs. A test that changes the video
    // mode afterwards has to call detectScreen again, as the 40-column cases and the mode 7 case
    // do.
    DeviceFixture() { device.detectScreen(); }

    // Rows count from 0, so the cell offset is row * columns: row 24 on an 80-column screen starts
    // at cell 1920. The local buffer holds 80 cells, which is the widest row this helper can fill.
    void fillRow(int row, std::uint8_t character, std::uint8_t attribute) {
        ScreenCell cells[80];
        for (int c = 0; c < console.columns(); ++c) cells[c] = {character, attribute};
        console.writeCells(row * console.columns(), console.columns(), cells);
    }
};

// At most columns - 1 characters are shown, and the text starts at half of the remaining width,
// rounded up. With 80 columns and length 10 that is 70 / 2 = 35; length 85 is cut to 79, leaving 1
// column, and half of that rounds up to 1. Column 0 therefore stays blank even for a text that is
// too long.
TEST(MessageLine, TextIsCentredOnARowBlankedInAttribute70) {
    struct Case {
        int columns;
        int length;
        int start;
        int shown;
    };
    for (const Case& c : {Case{80, 10, 35, 10}, Case{80, 79, 1, 79}, Case{80, 0, 40, 0},
                          Case{80, 85, 1, 79}, Case{40, 60, 1, 39}, Case{40, 39, 1, 39}}) {
        DeviceFixture f;
        if (c.columns == 40) {
            f.console.setVideoMode(1);
            f.device.detectScreen();
        }
        std::string text(c.length, 'm');
        f.device.showMessage(text);
        // The whole row is compared, not just the text, so a leftover character or attribute on
        // either side of the message fails too.
        for (int col = 0; col < c.columns; ++col) {
            const bool inText = col >= c.start && col < c.start + c.shown;
            EXPECT_EQ(f.console.cell(24, col),
                      (ScreenCell{inText ? std::uint8_t{'m'} : std::uint8_t{' '}, 0x70}))
                << c.columns << " columns, length " << c.length << ", column " << col;
        }
        // This also holds for the case of length 0: an empty message still counts as being up, and
        // has a saved row to restore.
        EXPECT_TRUE(f.device.messageUp());
    }
}

TEST(MessageLine, RestoreBringsBackTheRowExactlyAndNestedMessagesUnwindOneStep) {
    DeviceFixture f;
    // Character and attribute both differ from what a message row holds, so a restore that brought
    // back just one of them would be noticed.
    f.fillRow(24, 0xB0, 0x1F);
    f.device.showMessage("first");
    f.device.restoreMessageLine();
    EXPECT_EQ(f.console.cell(24, 0), (ScreenCell{0xB0, 0x1F}));
    EXPECT_EQ(f.console.cell(24, 79), (ScreenCell{0xB0, 0x1F}));
    EXPECT_FALSE(f.device.messageUp());

    // The second message saves a row that already holds the first, so one restore uncovers "first"
    // and not the original row. Its five characters leave 75 columns, and half of that rounded up
    // gives column 38.
    f.device.showMessage("first");
    f.device.showMessage("second");
    f.device.restoreMessageLine();
    EXPECT_EQ(f.rowText(24).substr(38, 5), "first");
}

// No row is put aside for a help text, which is why messageUp stays false although row 24 has been
// rewritten in 0x0E.
TEST(MessageLine, HelpTextUsesTheMessageAttributeAndSavesNothing) {
    DeviceFixture f;
    f.device.showHelpText("");
    EXPECT_EQ(f.console.cell(24, 40), (ScreenCell{' ', 0x0E}));
    EXPECT_FALSE(f.device.messageUp());
}

TEST(ErrorDisplay, EmptiesTheReplyAndIgnoresKeysTypedAhead) {
    DeviceFixture f;
    // Three keys typed ahead, then the one typed after the message appeared.
    f.keys("abc{IDLE}z");
    f.state.reply.append("partial");
    // ShowError throws away a, b and c, waits, and returns the z that arrives after the idle mark.
    // The half-built reply goes with them, so nothing of "partial" can be sent as an answer. The
    // message is taken down again before the call returns.
    platform::KeyEvent key = f.device.ShowError("OOPS");
    EXPECT_EQ(key.character, 'z');
    EXPECT_TRUE(f.state.reply.empty());
    EXPECT_EQ(f.sound.count(platform::Tone::Chirp), 1);
    EXPECT_FALSE(f.device.messageUp());
}

// Unlike an error, a trace line accepts a key that was typed ahead, so the waiting 'a' answers it
// at once, and the reply under construction must survive.
TEST(ErrorDisplay, TraceLineNeitherChirpsNorFlushes) {
    DeviceFixture f;
    f.keys("a");
    f.state.reply.append("kept");
    EXPECT_EQ(f.device.ShowTraceLine("TO READ").character, 'a');
    EXPECT_EQ(f.state.reply.view(), "kept");
    EXPECT_EQ(f.sound.count(platform::Tone::Chirp), 0);
}

// Under system break checking a character key loses its scan code: 'a' reads as {'a', 0} instead
// of {'a', 0x1E}. An extended key has character 0 and is known by its scan code alone, so FK1 must
// read as {0, 0x3B} in both modes.
TEST(Keyboard, ReadingModesDifferOnlyInTheScanCodeOfCharacterKeys) {
    struct Case {
        bool systemChecking;
        const char* keys;
        platform::KeyEvent expected;
    };
    for (const Case& c : {Case{true, "{FK1}", {0, 0x3B}}, Case{false, "{FK1}", {0, 0x3B}},
                          Case{false, "a", {'a', 0x1E}}, Case{true, "a", {'a', 0}},
                          Case{false, "{RET}", {0x0D, 0x1C}}, Case{false, "{BAT}", {0, 0x0F}}}) {
        DeviceFixture f;
        f.device.settings().systemBreakChecking = c.systemChecking;
        f.keys(c.keys);
        EXPECT_EQ(f.device.readKey(), c.expected) << c.keys << " checking " << c.systemChecking;
    }
}

TEST(Keyboard, BreakIsDiscardedWhileTheRuntimeHoldsItAndLeftToTheSystemOtherwise) {
    // A static can be reached by the lambda without a capture. It keeps its value if the test is
    // repeated in one process, hence the separate reset below.
    static int systemBreaks = 0;
    systemBreaks = 0;
    DeviceFixture f;
    f.interrupts.setDefaultBreakAction([] { ++systemBreaks; });
    // Each half sets the mode first, then installs the handlers, and removes them before the mode
    // changes. In both halves readKey returns the q, so Break itself is not handed out as a key;
    // what differs is whether the default action ran.
    f.device.settings().systemBreakChecking = false;
    f.device.installCommandHandlers();
    f.keys("{BRK}q");
    EXPECT_EQ(f.device.readKey().character, 'q');
    EXPECT_EQ(systemBreaks, 0);
    f.device.removeCommandHandlers();

    f.device.settings().systemBreakChecking = true;
    f.device.installCommandHandlers();
    f.keys("{BRK}q");
    EXPECT_EQ(f.device.readKey().character, 'q');
    EXPECT_EQ(systemBreaks, 1);
    f.device.removeCommandHandlers();
}

TEST(Keyboard, FlushDiscardsEveryKeyTypedAheadButNotTheNextOne) {
    DeviceFixture f;
    // The idle mark separates what was waiting at the time of the flush from what comes later;
    // without it n would be discarded along with x, y and z.
    f.keys("xyz{IDLE}n");
    f.state.reply.append("gone");
    f.device.flushKeyboard();
    EXPECT_TRUE(f.state.reply.empty());
    EXPECT_EQ(f.device.readKey().character, 'n');
}

TEST(Keyboard, MessageShownWithoutWaitStaysUntilTheNextKey) {
    DeviceFixture f;
    f.fillRow(24, '.', 0x07);
    f.device.showMessage("wait");
    f.keys("k");
    EXPECT_EQ(f.device.readKeyClearingMessage().character, 'k');
    // Column 38 held the 'w' of the message, since four characters are centred from (80 - 4) / 2.
    // Seeing the dot there again shows that the saved row came back with the key.
    EXPECT_EQ(f.console.cell(24, 38), (ScreenCell{'.', 0x07}));
}

// With no cell of character 0 on the screen the write count must not move at all. A marker that is
// found becomes a blank but keeps its attribute, here 0x4E, while the same marker in row 24 is
// left alone.
TEST(Screen, BlankZeroCellsLeavesTheMessageRowAndWritesNothingWhenThereIsNoMarker) {
    DeviceFixture f;
    const long writes = f.console.writeCount();
    f.device.blankZeroCells();
    EXPECT_EQ(f.console.writeCount(), writes);

    ScreenCell marker{0, 0x4E};
    f.console.writeCells(3 * 80 + 5, 1, &marker);
    f.console.writeCells(24 * 80 + 5, 1, &marker);
    f.device.blankZeroCells();
    EXPECT_EQ(f.console.cell(3, 5), (ScreenCell{' ', 0x4E}));
    EXPECT_EQ(f.console.cell(24, 5), (ScreenCell{0, 0x4E}));
}

TEST(Screen, GeometryAndCursorAreKeptAcrossACommandAfterATimeOut) {
    DeviceFixture f;
    f.console.setCursorPosition({3, 9});
    f.device.detectScreen();
    f.console.setCursorPosition({10, 20});
    // While the geometry is kept, detectScreen does not replace the remembered position {3, 9},
    // and restoreCursor leaves the cursor at {10, 20}. Once the flag is cleared, restoreCursor
    // goes back to the first position.
    f.device.setKeepGeometry(true);
    f.device.detectScreen();
    f.device.restoreCursor();
    EXPECT_EQ(f.console.cursorPosition().row, 10);
    f.device.setKeepGeometry(false);
    f.device.restoreCursor();
    EXPECT_EQ(f.console.cursorPosition().row, 3);
    EXPECT_EQ(f.console.cursorPosition().column, 9);
}

TEST(Screen, CursorShapesFollowTheAdapterKind) {
    DeviceFixture f;
    f.device.setCursorNormal();
    EXPECT_EQ(f.console.cursorShape().first, 6);
    f.device.setCursorBlock();
    EXPECT_EQ(f.console.cursorShape().last, 7);
    f.device.setCursorHidden();
    EXPECT_EQ(f.console.cursorShape().first, 0x20);
    f.console.setVideoMode(7);
    // The screen is detected again after the mode change and before the cursor is set, and the
    // normal shape then starts at 11 instead of 6.
    f.device.detectScreen();
    f.device.setCursorNormal();
    EXPECT_EQ(f.console.cursorShape().first, 11);
    EXPECT_EQ(f.console.cursorShape().last, 13);
    EXPECT_FALSE(f.device.snowAvoidance());
}

TEST(MessageCommands, ErrorTextIsCentredWithoutWaitAndHelpTextInTheMessageColour) {
    RuntimeHarness h;
    EXPECT_EQ(h.rawReply("ERRO,ABCDEFGHIJ,LMNOPQRST"), "00");
    // The first comma ends the command name and the second belongs to the text. The 20 characters
    // start at column 30, so the 22 columns from 29 include one blank on each side.
    EXPECT_EQ(h.rowText(24).substr(29, 22), " ABCDEFGHIJ,LMNOPQRST ");
    EXPECT_EQ(h.console.cell(24, 30).attribute, 0x70);
    EXPECT_EQ(h.keyboard.remaining(), 0u);

    // A second harness gives the help text a clean row. Three characters leave 77 columns, and
    // half of that rounded up is 39.
    RuntimeHarness m;
    m.rawReply("MESS,a,b");
    EXPECT_EQ(m.rowText(24).substr(39, 3), "a,b");
    EXPECT_EQ(m.console.cell(24, 0).attribute, 0x0E);
}

}  // namespace
}  // namespace wrench
