// SPDX-License-Identifier: Apache-2.0
// The headless back end: keys files, pauses in the typing, the screen dumps,
// and the teletype the application writes its questions with.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless/headless_console.h"
#include "platform/headless/scripted_keyboard.h"
#include "platform/key_names.h"
#include "platform/screen_dump.h"
#include "platform/teletype.h"

namespace wrench {
namespace {

using platform::KeyEvent;
using platform::KeyScriptEntry;

// EXPECT is used because an ASSERT cannot stand in a function that returns a value. After a parse
// error the caller still gets whatever the entries hold, so the tests check the size before they
// index.
std::vector<KeyScriptEntry> Parse(const char* text) {
    std::vector<KeyScriptEntry> entries;
    std::string error;
    EXPECT_TRUE(platform::ParseKeyScript(text, entries, error)) << error;
    return entries;
}

TEST(KeysFile, EveryNameOfTheKeyNameTableTypesItsKey) {
    for (const platform::KeyName& key : platform::kKeyNames) {
        const std::string text = std::string(1, '{').append(key.name).append("}");
        std::vector<KeyScriptEntry> entries = Parse(text.c_str());
        ASSERT_EQ(entries.size(), 1u) << text;
        EXPECT_EQ(entries[0].kind, KeyScriptEntry::Kind::Key) << text;
        EXPECT_EQ(entries[0].event, key.event) << text;
        // A character key is the key that character is typed on, so "{+++}"
        // and "+" are the same keystroke.
        if (key.event.character != 0) {
            // Keys whose character is 0, such as {FK0} with {0, 0x44}, are told apart by their
            // scan code alone and have no character to look up.
            EXPECT_EQ(key.event.scan, platform::ScanCodeForCharacter(key.event.character)) << text;
        }
    }
}

TEST(KeysFile, NamedKeysCharactersAndBraces) {
    struct Case {
        const char* text;
        KeyEvent event;
    };
    for (const Case& c :
         {Case{"{RET}", {0x0D, 0x1C}}, Case{"{FK0}", {0, 0x44}}, Case{"{BAT}", {0, 0x0F}},
          Case{"{+++}", {'+', 0x0D}}, Case{"{CRI}", {0, 0x74}}, Case{"{CLE}", {0, 0x73}},
          Case{"{CEN}", {0, 0x75}}, Case{"{CRE}", {0x0A, 0x1C}}, Case{"{{", {'{', 0x1A}},
          Case{"a", {'a', 0x1E}}, Case{"A", {'A', 0x1E}}, Case{"!", {'!', 0x02}},
          Case{"\xC3\xA9", {0x82, 0}}, Case{"\xE2\x95\x90", {0xCD, 0}}, Case{"\xC3", {0xC3, 0}}}) {
        // One entry must come out whatever the number of bytes: C3 A9 becomes the single character
        // 0x82, the three bytes E2 95 90 become 0xCD, and a lone 0xC3 without its second byte is
        // typed as itself. The letters a and A share scan code 0x1E.
        std::vector<KeyScriptEntry> entries = Parse(c.text);
        ASSERT_EQ(entries.size(), 1u) << c.text;
        EXPECT_EQ(entries[0].kind, KeyScriptEntry::Kind::Key) << c.text;
        EXPECT_EQ(entries[0].event, c.event) << c.text;
    }
}

// Four bytes give four keys: 0xF8 does not claim the three bytes after it, and those, having no
// lead byte, are keys of their own.
TEST(KeysFile, BytesF8hToFFhStartNoSequenceAndAreTypedAsTheyAre) {
    std::vector<KeyScriptEntry> entries = Parse("\xF8\x80\x80\xA9");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].event.character, 0xF8);
    EXPECT_EQ(entries[3].event.character, 0xA9);
}

TEST(KeysFile, NewlinesAreIgnoredAndBreakAndIdleAreMarks) {
    std::vector<KeyScriptEntry> entries = Parse("a\r\nb{BRK}\n{IDLE}");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].event.character, 'b');
    EXPECT_EQ(entries[2].kind, KeyScriptEntry::Kind::Break);
    EXPECT_EQ(entries[3].kind, KeyScriptEntry::Kind::Idle);
}

TEST(KeysFile, EachFaultSaysWhatIsWrongAndWhere) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The position is that of the opening brace, with columns counted in characters: the five
    // bytes before {FOO} are two characters, so the column is 3. Names are case-sensitive, a long
    // one is cut to 20 letters in the message, and a line end before the closing brace leaves the
    // name unclosed even if a brace follows on the next line.
    for (const Case& c : {
             Case{"ab\ncd{XYZ}", "unknown key name {XYZ} at line 2, column 3"},
             Case{"{ret}", "unknown key name {ret} at line 1, column 1"},
             Case{"{}", "unknown key name {} at line 1, column 1"},
             Case{"{{{FOO}", "unknown key name {FOO} at line 1, column 3"},
             Case{"\xC3\xA9\xE2\x95\x90{FOO}", "unknown key name {FOO} at line 1, column 3"},
             Case{"{ABCDEFGHIJKLMNOPQRSTUVWXYZ}",
                  "unknown key name {ABCDEFGHIJKLMNOPQRST} at line 1, column 1"},
             Case{"{RET", "`{` at line 1, column 1 is not closed"},
             Case{"x\nabcd{RET\n}", "`{` at line 2, column 5 is not closed"},
         }) {
        std::vector<KeyScriptEntry> entries;
        std::string error;
        EXPECT_FALSE(platform::ParseKeyScript(c.text, entries, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(KeysFile, TheNamesForHelpAreEveryNameAKeysFileTakes) {
    const std::string names = platform::KeyScriptNames();
    std::istringstream words(names);
    int count = 0;
    for (std::string name; words >> name; ++count) {
        const std::string text = "{" + name + "}";
        std::vector<KeyScriptEntry> entries;
        std::string error;
        EXPECT_TRUE(platform::ParseKeyScript(text, entries, error)) << error;
    }
    // Six names come on top of the key table, among them BRK and IDLE, which are marks rather than
    // keys and close the list without a trailing blank.
    EXPECT_EQ(count, platform::kKeyNameCount + 6);
    EXPECT_EQ(names.substr(0, 12), "RET ESC FK0 ");
    EXPECT_EQ(names.substr(names.size() - 8), "BRK IDLE");
}

TEST(KeysFile, AnUnclosedNameIsAnErrorEvenWhenItNamesBreakOrIdle) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : {Case{"x{BRK", "`{` at line 1, column 2 is not closed"},
                          Case{"a\n{IDLE", "`{` at line 2, column 1 is not closed"}}) {
        // Here the text ends before the brace is closed, and a complete name such as BRK must not
        // be accepted for that.
        std::vector<KeyScriptEntry> entries;
        std::string error;
        EXPECT_FALSE(platform::ParseKeyScript(c.text, entries, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(KeysFile, KeysBetweenPausesAreTypedAheadAndATimedWaitConsumesThePause) {
    platform::ScriptedKeyboard keyboard;
    std::string error;
    ASSERT_TRUE(keyboard.load("ab{IDLE}{IDLE}c", error));
    EXPECT_TRUE(keyboard.keyAvailable());
    EXPECT_EQ(keyboard.readKey().event.character, 'a');
    EXPECT_EQ(keyboard.readKey().event.character, 'b');
    // The first pause now stands in front of c, so a poll finds no key although one is still to
    // come.
    EXPECT_FALSE(keyboard.keyAvailable());
    keyboard.waitExpired();  // the first pause ran out a timed wait
    // One expired wait removes one pause; the second still hides c.
    EXPECT_FALSE(keyboard.keyAvailable());
    EXPECT_EQ(keyboard.readKey().event.character, 'c');  // a blocking read steps over the second
    EXPECT_FALSE(keyboard.keyAvailable());
}

TEST(ScreenDump, CellsAreCharacterAndAttributeRowByRowAndTextIsUtf8Glyphs) {
    platform::HeadlessConsole console;
    platform::ScreenCell cells[3] = {{0xC9, 0x1F}, {0x00, 0x70}, {0x01, 0x07}};
    console.writeCells(0, 3, cells);
    std::string text = platform::ScreenText(console);
    // Eight bytes cover four cells: three for 0xC9, one blank for character 0, three for 0x01 and
    // the blank of a cell not written to.
    EXPECT_EQ(text.substr(0, 8), "\xE2\x95\x94 \xE2\x98\xBA ");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);

    const std::string path = ::testing::TempDir() + "cells.bin";
    ASSERT_TRUE(platform::WriteCellsDump(console, path.c_str()));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The screen is 80 x 25 cells of two bytes, 4000 in all. The spare byte lets a dump that is
    // too long show up as a count of 4001.
    unsigned char bytes[4001];
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 4000u);
    std::fclose(file);
    EXPECT_EQ(bytes[0], 0xC9);
    EXPECT_EQ(bytes[1], 0x1F);
    EXPECT_EQ(bytes[3], 0x70);
}

TEST(Cp437, EveryCharacterHasAGlyphThatMapsBack) {
    // Character 0 is left out because it is shown as a blank, and a blank maps back to 0x20.
    for (int c = 1; c < 256; ++c) {
        EXPECT_EQ(platform::UnicodeToCp437(platform::Cp437ToUnicode(static_cast<std::uint8_t>(c))),
                  c)
            << c;
    }
    EXPECT_EQ(platform::Cp437ToUnicode(0), U' ');
    EXPECT_EQ(platform::Cp437ToUnicode(0x7F), U'\u2302');
}

TEST(Teletype, WritesAtTheCursorScrollsAtTheBottomAndEchoesALine) {
    platform::HeadlessConsole console;
    platform::ScriptedKeyboard keyboard;
    platform::Interrupts interrupts;
    platform::Teletype tty(console, keyboard, interrupts);
    console.setCursorPosition({24, 0});
    tty.write("top\nnext");
    // The line feed on the bottom row scrolls, so "top" moves up to row 23 and "next" fills
    // columns 0 to 3 of row 24, leaving the cursor in column 4.
    EXPECT_EQ(console.cell(23, 0).character, 't');
    EXPECT_EQ(console.cell(24, 3).character, 't');
    EXPECT_EQ(console.cursorPosition().column, 4);

    std::string error;
    // The echo starts at column 4, behind "next". {BSP} takes the x back, and {RET} scrolls once
    // more, so the y is found on row 23 and the cursor at the start of row 24. The length
    // returned, 3, leaves out the closing NUL.
    ASSERT_TRUE(keyboard.load("yx{BSP}es{RET}", error));
    char line[8];
    EXPECT_EQ(tty.readLine(line, sizeof line), 3u);
    EXPECT_STREQ(line, "yes");
    EXPECT_EQ(console.cell(23, 4).character, 'y');
    EXPECT_EQ(console.cursorPosition().row, 24);
    EXPECT_EQ(console.cursorPosition().column, 0);
}

}  // namespace
}  // namespace wrench
