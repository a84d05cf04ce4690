// SPDX-License-Identifier: Apache-2.0
// The field line editor and form input, driven by typed keys over a
// hand-made form.
#include "runtime/fields/form_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/entries.h"
#include "tests/support/runtime_harness.h"

namespace wrench {
namespace {

using namespace testing;
using platform::Tone;

// Names found in the hand-made table.
struct Directory final : runtime::VariableDirectory {
    // Points at the table owned by the Form, which sets it in its constructor; findVariable must
    // not be called before that.
    const std::vector<std::uint8_t>* bytes = nullptr;
    // Returns the entry number within the whole table, so number formats and other entries count
    // too: a field behind one number format has a number one higher than its place among the
    // fields. The first match wins and -1 means no such field. The name is blank-padded without a
    // closing 0, so its length is passed explicitly.
    int findVariable(const char (&name)[runtime::kFieldNameLength]) const override {
        const int count = static_cast<int>(bytes->size()) / runtime::kVariableEntryLength;
        for (int n = 0; n < count; ++n) {
            const runtime::EntryView entry = runtime::EntryAt(bytes->data(), n);
            if (entry.is(runtime::EntryKind::Field) &&
                entry.name() == std::string_view(name, runtime::kFieldNameLength))
                return n;
        }
        return -1;
    }
};

// One runtime around a table of entries, with console, keyboard, sound and files from the harness.
// Members are built in the order declared and several take earlier ones, so state and input must
// stay ahead of device and values, and all of them ahead of formInput. Values, exit keys and the
// current field last from one run to the next, which lets a test play a sequence of commands.
struct Form : RuntimeHarness {
    runtime::CommandState state;
    runtime::InputState input;
    runtime::Device device{platform::Platform{console, keyboard, sound, files, interrupts}, state};
    runtime::FieldValues values{state, device, input};
    runtime::EndKeyTable exitKeys;
    std::vector<std::uint8_t> bytes;
    Directory directory;
    runtime::FormInput formInput{{state, device, input, values, directory, exitKeys}};

    // The table is copied into bytes first; values and directory then point into that copy. It
    // must not grow or shrink afterwards, and the object must stay where it was built. The count
    // handed to useTable is in entries of 18 bytes.
    explicit Form(std::initializer_list<Entry> entries) : bytes(Table(entries)) {
        device.detectScreen();
        values.useTable({bytes.data(), static_cast<int>(bytes.size() / 18)});
        directory.bytes = &bytes;
    }

    // Runs one command line the way the interpreter would: fresh flags and
    // reply, the line folded, the handler given the arguments.
    std::string run(const std::string& command, const std::string& keysText = "") {
        // Keys are queued before the command starts, since the handler reads them while it runs.
        // An empty text queues nothing and leaves keys that a test put there itself.
        if (!keysText.empty()) keys(keysText);
        state.resetForCommand();
        // This flag alone is cleared in input; the rest, such as a suspended edit, has to survive
        // for the next command.
        input.formInputFlag = false;
        std::memcpy(state.line, command.data(), command.size());
        state.line[command.size()] = runtime::kEndMark;
        runtime::FoldToUpper(state, 0);
        // Arguments begin behind the first comma: 5 for "INPU,F". Without a comma the position is
        // that of the end mark, 6 for "screen", so the handler finds no arguments.
        const std::size_t comma = command.find(',');
        const int position =
            static_cast<int>(comma == std::string::npos ? command.size() : comma + 1);
        // The handler is chosen by the first four letters of the command as the test wrote it, not
        // of the folded line. EXIT, INPU, first and screen are matched in both cases, disp and
        // reco in small letters alone; anything else runs nothing and returns the fresh reply.
        const std::string keyword = command.substr(0, 4);
        if (keyword == "EXIT" || keyword == "exit") {
            runtime::CommandExit(state, exitKeys, device, position);
        } else if (keyword == "INPU" || keyword == "inpu") {
            formInput.commandInput(position);
        } else if (keyword == "firs" || keyword == "FIRS") {
            formInput.commandFirst(position);
        } else if (keyword == "scre" || keyword == "SCRE") {
            formInput.commandScreen(position);
        } else if (keyword == "disp") {
            // The parse moves p past the field reference, and the value text starts one character
            // further on. decodeField selects the field that displayValue then works on, so it
            // must come first; if the field is not found, nothing is shown.
            runtime::FieldRef ref;
            int p = position;
            input.commandValueFlag = true;
            if (runtime::ParseFieldRef(state, p, directory, device, ref) &&
                values.decodeField(ref.entry, ref.index))
                values.displayValue(state.lineFrom(p + 1));
        } else if (keyword == "reco") {
            // Takes the same path as disp, but puts the stored value in the reply, closed by a
            // carriage return.
            runtime::FieldRef ref;
            int p = position;
            input.commandValueFlag = true;
            if (runtime::ParseFieldRef(state, p, directory, device, ref) &&
                values.decodeField(ref.entry, ref.index))
                values.recoverValue();
        }
        return std::string(state.reply.view());
    }
    // Reads from the simulated screen, not from the stored value. Row and column count from 1 as
    // in the field entries, rowText from 0.
    std::string cells(int row, int column, int length) const {
        return rowText(row - 1).substr(column - 1, length);
    }
};

// A left-justified field. The flag values the tests use are 0x40 for a plain enabled field, 0x42
// with auto-exit, 0x44 for a required one and 0x00 for one that is not enabled.
Entry Text(const char* name, char type, int length, int row, int column,
           std::uint8_t flags = 0x40) {
    return FieldEntry(name, type, 'L', length, row, column, flags);
}

// In the integer field '_' counts as '-' and '!' as '1', while 'a' is refused, so the answer is
// "-11" with one low tone. A real field takes ',' and ';' as the decimal point. Tab is no end key
// here: type E passes over it silently, type A sounds the tone. Type X stores even the control
// character 15h.
TEST(LineEditor, EachTypeAcceptsRefusesOrIgnoresWhatIsTyped) {
    // The strings with \x15 are split into pieces because a hex escape runs on over following hex
    // digits, and 'b' would become part of it.
    struct Case {
        char type;
        const char* typed;
        const char* answer;
        int lowTones;
    };
    // A refused key flushes what was typed ahead, so each key is typed after a pause.
    for (const Case& c :
         {Case{'I', "_{IDLE}1{IDLE}a{IDLE}!", "-11\r", 1},
          Case{'A', "a{IDLE}b{IDLE}1{IDLE}!{IDLE}c", "abc  \r", 2},
          Case{'R', "1{IDLE},{IDLE}5", "1.5\r", 0}, Case{'R', "2{IDLE};{IDLE}5", "2.5\r", 0},
          Case{'E', "a{IDLE}{TAB}{IDLE}b", "ab   \r", 0},
          Case{'A', "a{IDLE}{TAB}{IDLE}b", "ab   \r", 1},
          Case{'X',
               "a\x15"
               "b",
               "a\x15"
               "b  \r",
               0}}) {
        // A number field needs its number format in the entry right behind it. Both branches build
        // the Form directly in f, which matters because it holds pointers to its own members.
        const bool number = c.type == 'I' || c.type == 'R';
        Form f = number ? Form({Text("F", c.type, 5, 2, 1), NumberFormatEntry(0, 0, 4, 1)})
                        : Form({Text("F", c.type, 5, 2, 1)});
        EXPECT_EQ(f.run("INPU,F", std::string(c.typed) + "{IDLE}{RET}"), c.answer)
            << c.type << " " << c.typed;
        EXPECT_EQ(f.sound.count(Tone::Low), c.lowTones) << c.type << " " << c.typed;
    }
}

TEST(LineEditor, AListedFieldTakesItsClassesButNotTheWildcardBytesThemselves) {
    // The entry behind a type C field lists what it accepts, one byte each from byte 1 on: a class
    // byte or a character that stands for itself.
    Entry allowed = TextEntry(3, "");
    allowed[1] = 0x8E;  // any letter or blank
    allowed[2] = 0xA5;  // any digit
    allowed[3] = '-';
    Form f({Text("C", 'C', 6, 1, 1), allowed});
    // The bytes 8Eh and A5h are characters of their own (\x8E is typed as 8Eh).
    EXPECT_EQ(f.run("INPU,C", "a{IDLE}\xC3\x84{IDLE}7{IDLE}\xC3\x91{IDLE}-{IDLE} {IDLE}{RET}"),
              "a7-   \r");
    // The two tones belong to the letters typed as C3 84 and C3 91, which are 8Eh and A5h in the
    // PC character set. Being equal to a class byte does not make them accepted.
    EXPECT_EQ(f.sound.count(Tone::Low), 2);
}

TEST(LineEditor, OverwriteSoundsTheHighToneOnlyForASecondCharacterInTheLastPosition) {
    Form f({Text("F", 'E', 3, 1, 1), Text("G", 'E', 3, 2, 1, 0x42)});
    // C fills the last position without a sound and the cursor stays there; D then replaces it,
    // which sounds the tone and gives "ABD".
    EXPECT_EQ(f.run("INPU,F", "ABCD{IDLE}{RET}"), "ABD\r");
    EXPECT_EQ(f.sound.count(Tone::High), 1);
    // With auto-exit the third character ends the field.
    EXPECT_EQ(f.run("INPU,G", "ABC"), "ABC\r");
}

TEST(LineEditor, InsertShiftsRightAndDropsTheLastCharacter) {
    Form f({Text("F", 'E', 3, 1, 1)});
    f.run("disp,F,=ABC");
    // Right puts the cursor on B. The inserted X moves B to the last position and C falls out.
    EXPECT_EQ(f.run("INPU,F", "{RIA}{INS}X{RET}"), "AXB\r");
}

TEST(LineEditor, EndRestsBehindTheLastCharacter) {
    Form f({Text("F", 'E', 6, 1, 1)});
    f.run("disp,F,=AB");
    // With "AB" in six positions the cursor lands on the third. A full field has no position
    // behind the text, so Z replaces F, and in an empty one the cursor goes to the first position.
    EXPECT_EQ(f.run("INPU,F", "{END}Z{RET}"), "ABZ   \r");
    f.run("disp,F,=ABCDEF");
    EXPECT_EQ(f.run("INPU,F", "{END}Z{RET}"), "ABCDEZ\r");
    f.run("disp,F,=");
    EXPECT_EQ(f.run("INPU,F", "{END}Z{RET}"), "Z     \r");
}

TEST(LineEditor, EditingKeysMoveDeleteClearAndUndo) {
    struct Case {
        const char* keys;
        const char* answer;
    };
    // Ctrl-Right moves five characters, to F, and Ctrl-End clears from there, leaving "ABCDE".
    // Backspace on the first position changes nothing. Ctrl-Enter restores the old value and
    // returns to the start, so Right and q change the second letter.
    for (const Case& c :
         {Case{"{DEL}{RET}", "BCDEFGH \r"}, Case{"{RIA}{BSP}{RET}", "BCDEFGH \r"},
          Case{"{BSP}{RET}", "ABCDEFGH\r"}, Case{"{CRI}{CEN}{RET}", "ABCDE   \r"},
          Case{"{CRI}{CLE}x{RET}", "xBCDEFGH\r"}, Case{"{END}{HOM}x{RET}", "xBCDEFGH\r"},
          Case{"xyz{CRE}{RIA}q{RET}", "AqCDEFGH\r"}}) {
        Form f({Text("F", 'E', 8, 1, 1)});
        f.run("disp,F,=ABCDEFGH");
        EXPECT_EQ(f.run("INPU,F", c.keys), c.answer) << c.keys;
    }
}

TEST(LineEditor, DateFieldsSkipTheSeparatorsAndRefuseTheOtherEditingKeys) {
    Form f({Text("D", 'D', 8, 1, 1)});
    EXPECT_EQ(f.run("INPU,D", "1/2/90{RET}"), "01/02/90\r");
    // Delete, Insert, Ctrl-End and Ctrl-Enter each sound the low tone and leave the date as it
    // was.
    EXPECT_EQ(f.run("INPU,D", "{DEL}{IDLE}{INS}{IDLE}{CEN}{IDLE}{CRE}{IDLE}{RET}"), "01/02/90\r");
    EXPECT_EQ(f.sound.count(Tone::Low), 4);
    // Backspace steps back over a date without deleting. From the last digit three steps lead to
    // positions 7, 5 and 4, passing the separator at 6, so 07 lands in the day.
    EXPECT_EQ(f.run("INPU,D", "{END}{BSP}{BSP}{BSP}07{RET}"), "01/07/90\r");
    // Five digits fill 12/31/9 and the last digit of the earlier value, 0, stays.
    EXPECT_EQ(f.run("INPU,D", "12319{RET}"), "12/31/90\r");
}

TEST(LineEditor, AnInvalidDateKeepsTheUserInTheField) {
    Form f({Text("D", 'D', 8, 1, 1)});
    f.run("EXIT,FK0=V,ESC=A");
    // February 30 is refused, so the first F10 does not end the input. Home and two Rights go to
    // positions 1, 2 and 4, where 28 repairs the day. With RC the answer has the end key first and
    // then the value.
    EXPECT_EQ(f.run("INPU,D,RC", "023090{FK0}{IDLE}{HOM}{RIA}{RIA}28{FK0}"), "FK0\r02/28/90\r");
}

TEST(LineEditor, TheFirstCharacterTypedReplacesTheValueOnlyWhenTheSettingIsOn) {
    struct Case {
        bool replaces;
        const char* keys;
        const char* answer;
    };
    // A paid amount of 239 in a real field.
    for (const Case& c :
         {Case{false, "0{RET}", "39.00\r"}, Case{false, "5{RET}", "539.00\r"},
          Case{true, "0{RET}", "0.00\r"}, Case{true, "12{RET}", "12.00\r"},
          Case{true, "{RIA}0{RET}", "209.00\r"}, Case{true, "{LEA}0{RET}", "39.00\r"},
          Case{true, "{END}{BSP}5{RET}", "239.05\r"}, Case{true, "{BSP}5{RET}", "539.00\r"},
          Case{true, "{DEL}5{RET}", "59.00\r"}, Case{true, "{INS}5{RET}", "5239.00\r"},
          Case{true, "{HOM}5{RET}", "539.00\r"}, Case{true, "a{IDLE}5{RET}", "5.00\r"},
          Case{true, "{RET}", "239.00\r"}}) {
        Form f({Text("PAID", 'R', 7, 1, 1), NumberFormatEntry(0, 0, 4, 2)});
        f.device.settings().typingReplaces = c.replaces;
        f.run("disp,PAID,=239");
        // The value takes six of seven positions, starting at the left. With the setting off, 0
        // merely overwrites the 2, and "039.00" is read as 39.00.
        ASSERT_EQ(f.cells(1, 1, 7), "239.00 ");
        // With the setting on, the first accepted character clears the field. An editing key
        // before it ends that, even Left on the first position, which can't move; a refused
        // character does not, so "a" and then 5 still gives 5.00.
        EXPECT_EQ(f.run("INPU,PAID", c.keys), c.answer) << c.replaces << " " << c.keys;
    }
}

TEST(LineEditor, AReplacedTextIsBlankedBehindWhatIsTyped) {
    Form f({Text("CONAME", 'E', 24, 1, 1)});
    f.run("disp,CONAME,=Welcomer Repair Shop");
    // With the setting off, three letters overwrite the first three and the rest of the old text
    // remains.
    EXPECT_EQ(f.run("INPU,CONAME", "ABC{RET}"), "ABCcomer Repair Shop    \r");
    f.device.settings().typingReplaces = true;
    EXPECT_EQ(f.run("INPU,CONAME", "ABC{RET}"), "ABC                     \r");
    EXPECT_EQ(f.cells(1, 1, 24), "ABC                     ");
    // Ctrl-Enter puts the value back, and typing then edits it in place.
    EXPECT_EQ(f.run("INPU,CONAME", "XY{CRE}Z{RET}"), "ZBC                     \r");
}

TEST(LineEditor, AnEditInterruptedBeforeAnyKeyStillReplacesWhenResumed) {
    struct Case {
        const char* first;
        const char* then;
        const char* cells;
    };
    // The suspended edit has to remember whether the replacement is still due. After a bare wait
    // it is, so n clears "old"; after n or Right it is used up, so e goes behind n, and X changes
    // the second letter in place.
    for (const Case& c : {Case{"{IDLE}", "n{FK0}", "n     "}, Case{"n{IDLE}", "e{FK0}", "ne    "},
                          Case{"{RIA}{IDLE}", "X{FK0}", "oXd   "}}) {
        Form f({Text("A", 'E', 6, 1, 1)});
        f.device.settings().typingReplaces = true;
        f.run("disp,A,=old");
        f.run("EXIT,FK0=V,ESC=A");
        f.run("first,A");
        // With CR+ a pause ends the command with NUL; in the plain screen that follows, the edit
        // goes on.
        EXPECT_EQ(f.run("screen,CR+", c.first), "NUL\r") << c.first;
        EXPECT_EQ(f.run("screen", c.then), "FK0\r") << c.first;
        EXPECT_EQ(f.cells(1, 1, 6), c.cells) << c.first;
    }
}

TEST(LineEditor, ADateTakesOneDigitPartsBeforeASeparatorAsPaddedWithZero) {
    struct Case {
        const char* shown;
        const char* keys;
        const char* answer;
    };
    // The results must not depend on the replacement setting, so each case runs with both.
    for (const bool replaces : {false, true}) {
        for (const Case& c :
             {Case{"11/05/26", "1/6/27{RET}", "01/06/27\r"}, Case{"", "1/6/27{RET}", "01/06/27\r"},
              Case{"11/05/26", "01/06/27{RET}", "01/06/27\r"},
              Case{"11/05/26", "12/5/26{RET}", "12/05/26\r"},
              Case{"11/05/26", "1/16/27{RET}", "01/16/27\r"},
              Case{"11/05/26", "010627{RET}", "01/06/27\r"},
              Case{"11/05/26", "{RIA}/1{RET}", "11/15/26\r"},
              Case{"11/05/26", "{END}{BSP}{BSP}{BSP}4/{RET}", "11/04/26\r"}}) {
            // A separator typed after one digit of a part moves that digit to the second place and
            // puts 0 before it: "1/" becomes 01. In "{RIA}/1" no digit was typed in the month, so
            // it stays 11, and the 1 overwrites the first digit of 05, giving 15.
            Form f({Text("D", 'D', 8, 1, 1)});
            f.device.settings().typingReplaces = replaces;
            f.run(std::string("disp,D,=") + c.shown);
            EXPECT_EQ(f.run("INPU,D", c.keys), c.answer) << replaces << " " << c.keys;
            EXPECT_EQ(f.cells(1, 1, 8) + "\r", c.answer) << replaces << " " << c.keys;
        }
    }
}

TEST(LineEditor, AbandonPutsBackWhatTheFieldShowedAndLeftLeavesOnlyDuringScreen) {
    Form f({Text("A", 'E', 4, 1, 1), Text("B", 'E', 4, 1, 10)});
    f.run("disp,A,=old");
    f.run("EXIT,FK0=V,ESC=A");
    EXPECT_EQ(f.run("INPU,A,RC", "new{ESC}"), "ESC\r");
    // Abandoning restores the four cells shown before typing began, not just the stored value.
    EXPECT_EQ(f.cells(1, 1, 4), "old ");
    // During "INPU" Left on the first position stays; during "screen" it goes back.
    EXPECT_EQ(f.run("INPU,A", "{LEA}x{RET}"), "xld \r");
    EXPECT_EQ(f.run("first,B"), "");
    // Left on the first position of B goes back to A, so y is typed there, and Escape restores A.
    // The current entry is then 0, the entry of A.
    EXPECT_EQ(f.run("screen", "{LEA}y{ESC}"), "ESC\r");
    EXPECT_EQ(f.cells(1, 1, 4), "xld ");
    EXPECT_EQ(f.input.currentFieldEntry, 0);
}

// Fields at (5,10), (5,40) and (7,12).
Form Geometry() {
    // Returned without a name, the Form is built directly in the caller's variable. A copy or move
    // would leave its internal pointers aimed at another object. There are no number formats here,
    // so P, Q and R are entries 0, 1 and 2.
    return Form({Text("P", 'E', 3, 5, 10), Text("Q", 'E', 3, 5, 40), Text("R", 'E', 3, 7, 12)});
}

TEST(FormInput, MovesFollowTheScreenGeometry) {
    struct Case {
        bool vertical;
        const char* start;
        const char* keys;
        int lastEntry;
    };
    // Down from P and from Q leads to R, and Up from R chooses P, whose column 10 is nearer to 12
    // than 40 is. Tab and Shift-Tab wrap, while Up on the top row stays. With vertical navigation
    // Down goes from P to R to Q, by columns 10, 12 and 40, and Up from Q leads back to R; Tab
    // still goes from P to Q.
    for (const Case& c : {Case{false, "first,P", "{TAB}", 1}, Case{false, "first,P", "{DNA}", 2},
                          Case{false, "first,Q", "{DNA}", 2}, Case{false, "first,R", "{UPA}", 0},
                          Case{false, "first,P", "{UPA}", 0}, Case{false, "first,R", "{TAB}", 0},
                          Case{false, "first,P", "{BAT}", 2}, Case{true, "first,P", "{TAB}", 1},
                          Case{true, "first,P", "{DNA}", 2}, Case{true, "first,R", "{DNA}", 1},
                          Case{true, "first,Q", "{UPA}", 2}}) {
        Form f = Geometry();
        f.device.settings().verticalNavigation = c.vertical;
        f.run("EXIT,FK0=V,ESC=A,UPA=U,DNA=D,TAB=N,BAT=P,RET=N");
        f.run(c.start);
        EXPECT_EQ(f.run("screen", std::string(c.keys) + "{ESC}"), "ESC\r") << c.start << c.keys;
        // Escape leaves the form without moving, so the current entry shows where the move before
        // it arrived.
        EXPECT_EQ(f.input.currentFieldEntry, c.lastEntry)
            << c.start << " " << c.keys << (c.vertical ? " vertical" : "");
    }
}

TEST(FormInput, TheApplicationsSequenceFillsTheFormAndAcceptsWithF10) {
    Form f({Text("NAME", 'E', 10, 3, 20), Text("CITY", 'E', 10, 5, 20),
            FieldEntry("QTY", 'I', 'R', 4, 7, 20), NumberFormatEntry(0, 0, 4, 0)});
    // The starting field is chosen before the values are displayed, and displaying them must not
    // change it.
    f.run("first,NAME");
    f.run("disp,NAME,=Ann");
    f.run("disp,QTY,=5");
    f.run("EXIT,FK0=V,ESC=A,UPA=P,DNA=N,TAB=N,BAT=P,RET=N");
    // Enter is set to N here, so it goes on to the next field instead of ending the input; F10
    // ends the form from QTY.
    EXPECT_EQ(f.run("screen", "{END}e{RET}Oslo{TAB}{BSP}42{FK0}"), "FK0\r");
    EXPECT_EQ(f.run("reco,NAME"), "Anne      \r");
    EXPECT_EQ(f.run("reco,CITY"), "Oslo      \r");
    // The recovered number comes without padding, while the screen shows it right-justified in its
    // four cells.
    EXPECT_EQ(f.run("reco,QTY"), "42\r");
    EXPECT_EQ(f.cells(7, 20, 4), "  42");
}

TEST(FormInput, WrapsAroundOrWithPlusEndsPastEitherEnd) {
    Form f = Geometry();
    f.run("EXIT,FK0=V,ESC=A,TAB=N,BAT=P");
    f.run("first,R");
    EXPECT_EQ(f.run("screen", "{TAB}{ESC}"), "ESC\r");
    EXPECT_EQ(f.input.currentFieldEntry, 0);
    f.run("first,R");
    // With + the form ends at the edge instead of wrapping: DER past the last field, PRE before
    // the first.
    EXPECT_EQ(f.run("screen,+", "{TAB}"), "DER\r");
    f.run("first,P");
    EXPECT_EQ(f.run("screen,+", "{BAT}"), "PRE\r");
}

TEST(FormInput, RequiredFieldsHoldTheUserForwardButNotBackward) {
    Form f({Text("A", 'E', 4, 1, 1), Text("B", 'E', 4, 2, 1, 0x44), Text("C", 'E', 4, 3, 1)});
    f.run("EXIT,FK0=V,ESC=A,TAB=N,BAT=P");
    f.run("first,B");
    // Tab refused (the message stands), Shift-Tab leaves for A, F10 there
    // stops the final validation at B, where "x" fills it.
    EXPECT_EQ(f.run("screen", "{TAB}{IDLE}{BAT}{FK0}{IDLE}x{FK0}"), "FK0\r");
    EXPECT_EQ(f.cells(2, 1, 4), "x   ");
    // The accepting F10 was pressed in B, entry 1, where the validation had put the user.
    EXPECT_EQ(f.input.currentFieldEntry, 1);
}

TEST(FormInput, TheFinalValidationStopsAtTheFirstFailingFieldInReadingOrder) {
    // B (row 2) and C (row 4) are both required and empty; the user accepts
    // from D at the bottom, and the validation sends them to B first, then C.
    Form f({Text("C", 'E', 4, 4, 1, 0x44), Text("B", 'E', 4, 2, 1, 0x44), Text("D", 'E', 4, 6, 1),
            FieldEntry("Q", 'I', 'R', 4, 3, 1), NumberFormatEntry(0, 0, 4, 0)});
    f.run("EXIT,FK0=V,ESC=A,TAB=N");
    f.run("first,D");
    // Q lies between B and C in reading order and has a valid value, so the validation has to pass
    // over it.
    f.run("disp,Q,=7");
    EXPECT_EQ(f.run("screen", "{FK0}{IDLE}b{FK0}{IDLE}c{FK0}"), "FK0\r");
    EXPECT_EQ(f.cells(2, 1, 4), "b   ");
    EXPECT_EQ(f.cells(4, 1, 4), "c   ");
    // Entry 0 is C, the last field that had to be filled.
    EXPECT_EQ(f.input.currentFieldEntry, 0);
    EXPECT_EQ(f.sound.count(Tone::Chirp), 0);
}

TEST(FormInput, ScreenRefusesWithoutAnAcceptingKeyOrAnEnabledField) {
    Form f = Geometry();
    f.run("EXIT,TAB=N,BAT=P");
    f.keys("{IDLE}x");
    // Both refusals answer with an empty reply; the return code flag tells them apart, clear for
    // the lacking key and set below for the lacking field. The waiting keys are queued beforehand,
    // so run gets none.
    EXPECT_EQ(f.run("screen"), "");
    EXPECT_FALSE(f.state.flags.returnCode);
    EXPECT_EQ(f.sound.count(Tone::Chirp), 1);
    // The star lets the form run without an accepting key, and Escape ends it although EXIT did
    // not list it.
    EXPECT_EQ(f.run("screen,*", "{ESC}"), "ESC\r");

    Form none({Text("P", 'E', 3, 5, 10, 0x00)});
    none.run("EXIT,ESC=A");
    none.keys("{IDLE}x");
    EXPECT_EQ(none.run("screen"), "");
    EXPECT_TRUE(none.state.flags.returnCode);
}

TEST(FormInput, ScreenContinuesWhereTheLastOneEndedAndFirstWithoutAFieldStartsAtTheTop) {
    Form f = Geometry();
    f.run("EXIT,FK0=V,ESC=A,TAB=N");
    f.run("first,Q");
    // Tab leaves the form at R, entry 2, and the next screen starts there without another "first".
    f.run("screen", "{TAB}{ESC}");
    f.run("screen", "{ESC}");
    EXPECT_EQ(f.input.currentFieldEntry, 2);
    f.run("first");
    f.run("screen", "{ESC}");
    EXPECT_EQ(f.input.currentFieldEntry, 0);
}

TEST(FormInput, InputOfOneFieldAnswersItsValueOrTheEndKey) {
    Form f({Text("NAME", 'E', 5, 1, 1)});
    // No end keys are set yet, so F10 does not end the input and Enter does.
    EXPECT_EQ(f.run("INPU,NAME", "Bo{FK0}{RET}"), "Bo   \r");
    f.run("EXIT,FK0=V,ESC=A,UPA=P,DNA=N,TAB=N,BAT=P,RET=N");
    // With RC an abandoned input answers the key alone, an accepted one the key and then the
    // value.
    EXPECT_EQ(f.run("INPU,NAME,RC", "x{ESC}"), "ESC\r");
    EXPECT_EQ(f.run("INPU,NAME,RC", "Cy{FK0}"), "FK0\rCy   \r");
    // Without a field name there is no value to answer, so the reply is just the key.
    EXPECT_EQ(f.run("INPU,RC", "abc{UPA}"), "UPA\r");
}

TEST(FormInput, TheTimedWaitInterruptsAndTheNextScreenResumesTheEdit) {
    Form f({Text("A", 'E', 6, 1, 1), Text("B", 'E', 6, 2, 1)});
    f.run("EXIT,FK0=V,ESC=A,TAB=N");
    f.run("first,A");
    // The pause ends the command in the middle of A. The typed "ab" and the cursor are kept, and c
    // in the next screen goes on behind them; finishing the field clears the suspended edit.
    EXPECT_EQ(f.run("screen,CR+", "ab{IDLE}"), "NUL\r");
    EXPECT_TRUE(f.input.suspendedEditFilled);
    EXPECT_TRUE(f.input.lastInputTimedOut);
    EXPECT_EQ(f.input.timedKeyQuota, 10);
    EXPECT_EQ(f.run("screen", "c{FK0}"), "FK0\r");
    EXPECT_EQ(f.cells(1, 1, 6), "abc   ");
    EXPECT_FALSE(f.input.suspendedEditFilled);
}

TEST(FormInput, TheQuotaLetsNineWaitingKeysThroughAfterAWait) {
    Form f({Text("A", 'E', 20, 1, 1)});
    f.run("EXIT,FK0=V,ESC=A");
    f.run("screen,CR+", "{IDLE}");
    // The wait before left a quota of 10. Nine characters are taken, and at the tenth turn the
    // command answers NUL although X is already waiting, so a program polling with CR+ gets
    // control back during fast typing.
    EXPECT_EQ(f.run("screen,CR+", "123456789XYZ{FK0}"), "NUL\r");
    EXPECT_EQ(f.cells(1, 1, 10), "123456789 ");
}

}  // namespace
}  // namespace wrench
