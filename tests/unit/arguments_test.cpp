// SPDX-License-Identifier: Apache-2.0
// The argument steps shared by every handler.
#include "runtime/command/arguments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace wrench {
namespace {

using runtime::CommandState;

// Runs the argument parsers straight over hand-made command states, with no console or keyboard
// behind them. Line copies a text into a fresh state and closes it with the end mark, where the
// parsers stop; the text has to leave room for that mark. Parsers take a position in the line and
// leave results in the state itself, as flags or as folded letters, so each case builds its own
// state. ParseFieldRef also needs a directory to look names up in and a reporter for its errors,
// which the two small structs supply.
CommandState Line(const std::string& text) {
    CommandState state;
    std::memcpy(state.line, text.data(), text.size());
    state.line[text.size()] = runtime::kEndMark;
    return state;
}

TEST(ParseNumber, ReadsDigitsSkippingBlanksAndGivesZeroForAnythingElse) {
    struct Case {
        const char* text;
        std::uint16_t value;
    };
    // The value keeps 16 bits, so 70000 comes back as 70000 - 65536 = 4464. A comma or an equals
    // sign ends the number, but a stray character spoils all of it: "1a" gives 0, not 1.
    for (const Case& c : {Case{"12", 12}, Case{" 12", 12}, Case{"1 2", 12}, Case{"-3", 0},
                          Case{"1a", 0}, Case{"", 0}, Case{"70000", 4464}, Case{"7,9", 7},
                          Case{"8=x", 8}, Case{"+5", 0}, Case{"1.5", 0}}) {
        CommandState state = Line(c.text);
        EXPECT_EQ(runtime::ParseNumber(state, 0), c.value) << '"' << c.text << '"';
    }
}

TEST(NextArgument, StepsOverSeparatorsAndBlanksAndStopsAtEqualsOrTheEnd) {
    struct Case {
        const char* text;
        int from;
        int to;
    };
    // From 0 in "ab,  cd" the comma and both blanks are passed, giving 5. An equals sign is not
    // passed: "ab=cd" stops on it at 2.
    for (const Case& c : {Case{"ab,cd", 0, 3}, Case{"ab,  cd", 0, 5}, Case{"ab+cd", 0, 3},
                          Case{"ab=cd", 0, 2}, Case{"abcd", 0, 4}, Case{",x", 0, 1}}) {
        CommandState state = Line(c.text);
        EXPECT_EQ(runtime::NextArgument(state, c.from), c.to) << c.text;
        EXPECT_FALSE(state.flags.returnCode) << c.text;
    }
}

TEST(NextArgument, RecognisesTheReturnCodeArgumentOnlyAtTheEnd) {
    struct Case {
        const char* text;
        bool returnCode;
        bool timedWait;
    };
    for (const Case& c :
         {Case{"A,RC", true, false}, Case{"A,rc  ", true, false}, Case{"A,CR", true, false},
          Case{"A,cr", true, false}, Case{"A,RC+", true, true}, Case{"A,RC  +", true, true},
          Case{"A,Rc", false, false}, Case{"A,RC,B", false, false}, Case{"A,RC+ ", false, false},
          Case{"A,RCX", false, false}}) {
        CommandState state = Line(c.text);
        const int at = runtime::NextArgument(state, 0);
        EXPECT_EQ(state.flags.returnCode, c.returnCode) << c.text;
        EXPECT_EQ(state.flags.timedWait, c.timedWait) << c.text;
        // A recognised return code is swallowed, so the caller finds the end mark and sees no
        // further argument.
        if (c.returnCode) {
            EXPECT_EQ(state.line[at], runtime::kEndMark) << c.text;
        }
    }
}

TEST(FoldToUpper, FoldsOnlyLettersOfOneToken) {
    CommandState state = Line("dIsp,abc=x");
    runtime::FoldToUpper(state, 0);
    // Ten characters are the whole text without its end mark, so the part after the comma is shown
    // to keep its case.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(state.line), 10), "DISP,abc=x");
}

// Matches only names already folded to upper case and padded or cut to the full length, so a hit
// also proves that the parser did both.
struct Names final : runtime::VariableDirectory {
    int findVariable(const char (&name)[runtime::kFieldNameLength]) const override {
        const std::string n(name, runtime::kFieldNameLength);
        if (n == "CONAME    ") return 4;
        if (n == "ABCDEFGHIJ") return 7;
        return -1;
    }
};

struct Errors final : runtime::ErrorReporter {
    int shown = 0;
    void showError(runtime::Message message) override {
        EXPECT_EQ(message, runtime::Message::UndefinedVariable);
        ++shown;
    }
};

TEST(ParseFieldRef, FindsTheFieldByItsFirstTenLettersAndReadsAnIndex) {
    struct Case {
        const char* text;
        int entry;
        std::uint16_t index;
        char stopsAt;
    };
    // Index 0 is not taken as an index: the position stays on the '0', while "CONAME,2,=v" moves
    // on to the equals sign.
    for (const Case& c : {Case{"coname", 4, 0, '\x01'}, Case{"CONAME,3", 4, 3, '\x01'},
                          Case{"CONAME,0,=x", 4, 0, '0'}, Case{"CONAME,=v", 4, 0, '='},
                          Case{"abcdefghijkl", 7, 0, '\x01'}, Case{"CONAME,2,=v", 4, 2, '='}}) {
        CommandState state = Line(c.text);
        Names names;
        Errors errors;
        runtime::FieldRef ref;
        int position = 0;
        ASSERT_TRUE(runtime::ParseFieldRef(state, position, names, errors, ref)) << c.text;
        EXPECT_EQ(ref.entry, c.entry) << c.text;
        EXPECT_EQ(ref.index, c.index) << c.text;
        EXPECT_EQ(static_cast<char>(state.line[position]), c.stopsAt) << c.text;
    }
}

TEST(ParseFieldRef, AnUnknownNameIsReportedAndGivesNoField) {
    CommandState state = Line("NOSUCH,1");
    Names names;
    Errors errors;
    runtime::FieldRef ref;
    int position = 0;
    EXPECT_FALSE(runtime::ParseFieldRef(state, position, names, errors, ref));
    EXPECT_EQ(errors.shown, 1);
}

TEST(ReplyText, KeepsTheFirst85Characters) {
    runtime::ReplyText reply;
    for (int i = 0; i < 100; ++i) reply.append(static_cast<char>('0' + i % 10));
    EXPECT_EQ(reply.size(), 85);
    // Character 84 is the last one kept, and 84 % 10 gives '4'.
    EXPECT_EQ(reply.view().back(), '4');
}

}  // namespace
}  // namespace wrench
