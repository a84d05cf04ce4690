// SPDX-License-Identifier: Apache-2.0
// Field values through the shared steps: decode, display, read back, check,
// answer.
#include "runtime/fields/field_value.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/entries.h"
#include "tests/support/runtime_harness.h"

namespace wrench {
namespace {

using namespace testing;
using platform::ScreenCell;

// The field layer on its own state, over a hand-made table.
struct Fields : RuntimeHarness {
    runtime::CommandState state;
    runtime::InputState input;
    // The declaration order matters here: device is built from state, and values from state,
    // device and input.
    runtime::Device device{platform::Platform{console, keyboard, sound, files, interrupts}, state};
    runtime::FieldValues values{state, device, input};
    std::vector<std::uint8_t> bytes;

    // An entry takes 18 bytes, so the size divided by 18 is the number of entries passed along.
    // The pointer refers to the member bytes, which lives as long as the fixture and is not
    // changed after this.
    explicit Fields(std::initializer_list<Entry> entries) : bytes(Table(entries)) {
        device.detectScreen();
        values.useTable({bytes.data(), static_cast<int>(bytes.size() / 18)});
        // Marks values as coming from a command. Tests of form input switch it off, which turns on
        // the date check and turns off the display colour.
        input.commandValueFlag = true;
    }
    // Takes positions as the form writes them, counted from 1, while rowText and substr count from
    // 0.
    std::string shown(int row, int column, int length) const {
        return rowText(row - 1).substr(column - 1, length);
    }
    // Returns what stands on the screen at the field afterwards, not what was passed in. After a
    // refused value that is the earlier content, which several tests rely on.
    std::string display(int entry, const std::string& value, std::uint16_t index = 0) {
        state.reply.clear();
        if (values.decodeField(entry, index)) values.displayValue(value);
        return shown(values.context().cursorRow + 1, values.context().cursorColumn + 1,
                     values.context().length);
    }
    // Reply and flags are cleared first, so what is seen comes from this reading alone. An empty
    // field that may be empty answers "\r", while a required one answers nothing at all.
    std::string recover(int entry, std::uint16_t index = 0) {
        state.reply.clear();
        state.flags = {};
        if (values.decodeField(entry, index)) values.recoverValue();
        return std::string(state.reply.view());
    }
};

TEST(FieldValue, TextIsJustifiedCutAndAnsweredAtFullLength) {
    struct Case {
        char justification;
        int length;
        const char* value;
        const char* shown;
        const char* answered;
    };
    // 'R' drops the outer blanks before it pads, but 'F' keeps a leading one. When centring leaves
    // an odd number of blanks, the extra one goes to the right: "ABC" in 6 has 1 before and 2
    // after. The answer repeats the padded text at full field length, followed by a carriage
    // return.
    for (const Case& c :
         {Case{'L', 20, "Main St, Apt 5", "Main St, Apt 5      ", "Main St, Apt 5      \r"},
          Case{'R', 5, "AB", "   AB", "   AB\r"},
          Case{'R', 10, "  ABC  ", "       ABC", "       ABC\r"},
          Case{'C', 6, "ABC", " ABC  ", " ABC  \r"}, Case{'L', 3, "ABCDEF", "ABC", "ABC\r"},
          Case{'F', 6, " A B", " A B  ", " A B  \r"}, Case{'L', 5, "", "     ", "     \r"},
          Case{'L', 5, "   ", "     ", "     \r"}, Case{'X', 4, "Q=1", " Q=1", " Q=1\r"}}) {
        Fields f({FieldEntry("NAME", 'E', c.justification, c.length, 3, 5)});
        EXPECT_EQ(f.display(0, c.value), c.shown) << c.justification << " " << c.value;
        EXPECT_EQ(f.recover(0), c.answered) << c.justification << " " << c.value;
        EXPECT_EQ(f.state.flags.fieldTypeLetter, 'E');
        EXPECT_TRUE(f.state.flags.typedValue);
    }
}

TEST(FieldValue, UpperCaseFieldsFoldWhatDisplayGives) {
    Fields f({FieldEntry("CODE", 'A', 'L', 4, 1, 1, 0x48)});
    EXPECT_EQ(f.display(0, "ab1z"), "AB1Z");
}

TEST(FieldValue, NumbersAreFormattedOnScreenAndAnsweredBare) {
    // Each field is followed by its number format, so the three fields are entries 0, 2 and 4.
    Fields f({FieldEntry("QTY", 'I', 'R', 6, 2, 1), NumberFormatEntry(0, 0, 5, 0),
              FieldEntry("PRICE", 'R', 'R', 10, 3, 1), NumberFormatEntry(0, ',', 7, 2),
              FieldEntry("EXP", 'R', 'R', 8, 4, 1), NumberFormatEntry(0, 0, 5, 2)});
    EXPECT_EQ(f.display(0, "007"), "     7");
    EXPECT_EQ(f.recover(0), "7\r");
    EXPECT_EQ(f.state.flags.fieldTypeLetter, 'I');
    // The value is rounded to the two decimals of the format, so 12.345 shows as 12.35. The
    // separator put into 1,234.50 is for the screen and is left out of the answer.
    EXPECT_EQ(f.display(2, "12.345"), "     12.35");
    EXPECT_EQ(f.display(2, "1234.5"), "  1,234.50");
    EXPECT_EQ(f.recover(2), "1234.50\r");
    EXPECT_EQ(f.display(4, "1.5E2"), "  150.00");
    // In this field, whose format has no separator, a comma is taken as the decimal point, so
    // "12,5" becomes 12.50.
    EXPECT_EQ(f.display(4, "12,5"), "   12.50");
    f.display(0, "");
    EXPECT_EQ(f.recover(0), "\r");
}

// Real limits are read once and then known by their text: each field is
// still held to its own, whichever field was checked before, and a new
// table's limits are read afresh.
TEST(FieldValue, EachRealFieldIsHeldToItsOwnLimitsWhicheverWasCheckedBefore) {
    // A field here takes four entries: the field, its format, the upper limit as text 6 and the
    // lower limit as text 7. LOW is entry 0 with -10 to 10, and HIGH is entry 4 with -100 to 100.
    Fields f({FieldEntry("LOW", 'R', 'R', 8, 2, 1), NumberFormatEntry(0, 0, 5, 2, true, 0, true),
              TextEntry(6, "10\x01"), TextEntry(7, "-10\x01"),
              FieldEntry("HIGH", 'R', 'R', 8, 3, 1), NumberFormatEntry(0, 0, 5, 2, true, 0, true),
              TextEntry(6, "100\x01"), TextEntry(7, "-100\x01")});
    // One key for each refusal: LOW rejects 50 and -50 in both rounds, which makes four waits and
    // four chirps.
    f.keys("{IDLE}x{IDLE}x{IDLE}x{IDLE}x");
    // What LOW shows when 50 is refused depends on the round: still blank in the first, and the
    // accepted -5.00 after that.
    const char* lowBefore = "        ";
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(f.display(4, "50"), "   50.00") << round;
        EXPECT_EQ(f.display(0, "50"), lowBefore) << "refused, round " << round;
        EXPECT_EQ(f.display(0, "-5"), "   -5.00") << round;
        EXPECT_EQ(f.display(4, "-50"), "  -50.00") << round;
        EXPECT_EQ(f.display(0, "-50"), "   -5.00") << "refused, round " << round;
        lowBefore = "   -5.00";
    }
    EXPECT_EQ(f.sound.count(platform::Tone::Chirp), 4);

    const std::vector<std::uint8_t> other =
        Table({FieldEntry("LOW", 'R', 'R', 8, 2, 1), NumberFormatEntry(0, 0, 5, 2, true),
               TextEntry(6, "1\x01")});
    f.values.useTable({other.data(), static_cast<int>(other.size() / 18)});
    f.keys("{IDLE}x");
    // 5 lies within the old limit of 10 but above the new limit of 1, so accepting it would mean
    // the old limit was still in use. The -5.00 on the screen is left from the previous table,
    // whose LOW field had the same place.
    EXPECT_EQ(f.display(0, "5"), "   -5.00") << "refused by the new table's limit";
    EXPECT_EQ(f.display(0, "0.5"), "    0.50");
}

TEST(FieldValue, ATrailingSignAndSeparatorsOnScreenAreReadBack) {
    Fields f({FieldEntry("AMT", 'R', 'R', 11, 1, 1), NumberFormatEntry(3, ',', 7, 2)});
    // The cells are written straight to the console, as display would not produce this text
    // itself. On reading, the sign at the end moves to the front and the comma is dropped.
    ScreenCell cells[11];
    const std::string text = "  1,234.50-";
    for (int i = 0; i < 11; ++i) cells[i] = {static_cast<std::uint8_t>(text[i]), 7};
    f.console.writeCells(0, 11, cells);
    EXPECT_EQ(f.recover(0), "-1234.50\r");
}

TEST(FieldValue, ARefusedValueLeavesTheFieldAsItWas) {
    Fields f({FieldEntry("QTY", 'I', 'R', 6, 2, 1), NumberFormatEntry(0, 0, 5, 0)});
    f.display(0, "12");
    // The refusal waits for a key, and this one ends the wait. The value is checked before the
    // field is written, so the 12 remains.
    f.keys("{IDLE}x");
    EXPECT_EQ(f.display(0, "1a"), "    12");
    EXPECT_EQ(f.sound.count(platform::Tone::Chirp), 1);
}

// No key is scripted, because this message does not wait: it is left up when recoverValue returns.
TEST(FieldValue, EmptyRequiredFieldAnswersNoValueAndSaysInputRequested) {
    Fields f({FieldEntry("NAME", 'E', 'L', 5, 1, 1, 0x44)});
    EXPECT_EQ(f.recover(0), "");
    EXPECT_FALSE(f.state.flags.typedValue);
    EXPECT_NE(f.rowText(24).find("INPUT REQUESTED"), std::string::npos);
    EXPECT_TRUE(f.device.messageUp());
}

TEST(FieldValue, SubscriptsChooseOccurrencesAndWrongOnesAreShown) {
    // The positions of ITEM are spread over two entries, eight in the first and two in the second,
    // so NAME is entry 3. Occurrence 9 is the first pair of the second entry, row 20, column 40.
    Fields f({FieldEntry("ITEM", 'E', 'L', 3, 0xFF, 10),
              PositionsEntry({{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}}),
              PositionsEntry({{20, 40}, {21, 40}}), FieldEntry("NAME", 'E', 'L', 4, 2, 2)});
    EXPECT_EQ(f.display(0, "one", 1), "one");
    EXPECT_EQ(f.shown(5, 1, 3), "one");
    f.display(0, "nin", 9);
    EXPECT_EQ(f.shown(20, 40, 3), "nin");
    EXPECT_EQ(f.recover(0, 9), "nin\r");

    struct Case {
        int entry;
        std::uint16_t index;
        const char* message;
    };
    // ITEM has occurrences 1 to 10, so 0 counts as missing and 11 as out of range. NAME has a
    // single position and takes no subscript at all.
    for (const Case& c : {Case{0, 0, "MISSING SUBSCRIPT"}, Case{0, 11, "SUBSCRIPT OUT OF RANGE"},
                          Case{3, 2, "ILLEGAL SUBSCRIPT"}}) {
        std::string seen;
        f.keys("{IDLE}x");
        f.state.line[0] = runtime::kEndMark;
        EXPECT_FALSE(f.values.decodeField(c.entry, c.index));
        // The scripted key has been used up, which shows that a message was put up and waited for
        // it.
        EXPECT_EQ(f.keyboard.remaining(), 0u) << c.message;
    }
}

TEST(FieldValue, DatesAreCheckedOnlyInFormInput) {
    Fields f({FieldEntry("DATE", 'D', 'L', 8, 1, 1)});
    EXPECT_EQ(f.display(0, "13/45/99"), "13/45/99");
    EXPECT_EQ(f.recover(0), "13/45/99\r");

    struct Case {
        const char* typed;
        bool valid;
        const char* edit;
    };
    f.input.commandValueFlag = false;
    for (const Case& c :
         {Case{"1 /2 /90", true, "01/02/90"}, Case{"02/30/90", false, "02/30/90"},
          Case{"13/01/90", false, "13/01/90"}, Case{"02/29/92", true, "02/29/92"},
          Case{"02/29/00", true, "02/29/00"}, Case{"02/29/90", false, "02/29/90"}}) {
        ASSERT_TRUE(f.values.decodeField(0, 0));
        // The field is decoded first, and then its edit buffer is filled by hand as if typed.
        // Exactly 8 characters are copied without a terminator, so the buffer is read back with an
        // explicit length.
        std::memcpy(f.values.editBuffer(), c.typed, 8);
        // A valid date is also rewritten with leading zeros, so "1 /2 /90" becomes "01/02/90"; a
        // refused one stays as typed. February 29 is accepted for the years 92 and 00 but not for
        // 90.
        EXPECT_EQ(f.values.checkFieldValue('V', 'N'), c.valid) << c.typed;
        EXPECT_EQ(std::string(f.values.editBuffer(), 8), c.edit) << c.typed;
        if (!c.valid) {
            EXPECT_NE(f.rowText(24).find("ILLEGAL DATE"), std::string::npos) << c.typed;
            // A refused date leaves its message up. Taking it down keeps the next case from
            // finding this text in row 24.
            f.device.restoreMessageLine();
        }
    }
}

TEST(FieldValue, HiddenFieldsShowNothingAndTheDisplayColourAppliesToCommandsOnly) {
    Fields f({FieldEntry("PIN", 'E', 'L', 4, 1, 1, 0x50), FieldEntry("NAME", 'E', 'L', 4, 2, 1)});
    EXPECT_EQ(f.display(0, "1234"), "    ");
    f.device.settings().displayAttribute = 0x4F;
    f.input.commandValueFlag = false;
    // The same decoded field is shown twice and just the flag changes in between, so the different
    // attribute can come from nothing else.
    ASSERT_TRUE(f.values.decodeField(1, 0));
    f.values.showFieldValue();
    EXPECT_EQ(f.console.cell(1, 0).attribute, 0x07);
    f.input.commandValueFlag = true;
    f.values.showFieldValue();
    EXPECT_EQ(f.console.cell(1, 0).attribute, 0x4F);
}

TEST(FieldValue, RecoverMakesTheFieldTheStartOfTheNextInput) {
    Fields f({FieldEntry("A", 'E', 'L', 4, 1, 1), FieldEntry("B", 'E', 'L', 4, 3, 11)});
    f.recover(1);
    // The position is a byte offset into screen memory with two bytes to a cell: row 3, column 11
    // gives 2 * (2 * 80 + 10) = 340.
    EXPECT_EQ(f.input.currentFieldPosition, 2 * (2 * 80 + 10));
}

TEST(FieldValue, HelpTextJoinsItsEntriesAndTheMarkerIsNeverShown) {
    // The text entries after a field are joined as they stand, with no blank between them, so a
    // word may run across two entries. The "*" of field B can be read through helpText, but
    // shownHelpText turns it into an empty text.
    Fields f({FieldEntry("A", 'E', 'L', 4, 1, 1), TextEntry(5, "Type the customer"),
              TextEntry(5, "'s name"), FieldEntry("B", 'E', 'L', 4, 3, 11), TextEntry(5, "*")});
    char buffer[80];
    ASSERT_TRUE(f.values.decodeField(0, 0));
    EXPECT_EQ(f.values.shownHelpText(buffer), "Type the customer's name");
    ASSERT_TRUE(f.values.decodeField(3, 0));
    EXPECT_EQ(f.values.helpText(buffer), "*");
    EXPECT_EQ(f.values.shownHelpText(buffer), "");
}

}  // namespace
}  // namespace wrench
