// SPDX-License-Identifier: Apache-2.0
// "EXIT", the key codes and the end-key lookup.
#include "runtime/command/end_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/key_names.h"
#include "tests/support/runtime_harness.h"

namespace wrench {
namespace {

using runtime::EndKeyTable;
using runtime::KeyCode;
using runtime::Message;
using testing::RuntimeHarness;

// Stands in for the error display by counting and remembering, so no key is needed to dismiss a
// message. The initial Message::Command is not expected by any case below, so it cannot pass for a
// reported error.
struct Errors final : runtime::ErrorReporter {
    int shown = 0;
    Message last = Message::Command;
    void showError(Message message) override {
        ++shown;
        last = message;
    }
};

// Runs "EXIT" on the given arguments into a fresh table.
EndKeyTable Exit(const std::string& arguments, Errors& errors) {
    runtime::CommandState state;
    // The text is copied without a length check, so arguments have to fit in state.line with one
    // place to spare. The end mark is what stops the parser, as the rest of the line is not set
    // here.
    std::copy(arguments.begin(), arguments.end(), state.line);
    state.line[arguments.size()] = runtime::kEndMark;
    EndKeyTable table;
    table.add(0x4400, 'V');  // whatever stood before is replaced
    runtime::CommandExit(state, table, errors, 0);
    return table;
}

// A key with a character gets 0x20 in the high byte and the character in the low byte; its scan
// code is dropped. Enter is therefore 0x200D in both reading modes, with or without scan code
// 0x1C. If the character is 0, the scan code becomes the high byte: 0x44 gives 0x4400.
TEST(KeyCode, CharacterKeysHave20hAboveTheCharacterAndExtendedKeysTheirScanCode) {
    EXPECT_EQ(runtime::MakeKeyCode({0x0D, 0x1C}), 0x200D);
    EXPECT_EQ(runtime::MakeKeyCode({0x0D, 0}), 0x200D);
    EXPECT_EQ(runtime::MakeKeyCode({0, 0x44}), 0x4400);
    EXPECT_EQ(runtime::MakeKeyCode({'a', 0x1E}), 0x2061);
}

// Entries are stored in the order written, with the action letter in upper case whatever was
// typed. The slot after the last one has code 0, so four entries leave entries[4] as the end of
// the list.
TEST(Exit, EntriesAreNameEqualsLetterInEitherCase) {
    Errors errors;
    EndKeyTable table = Exit("fk0=v,ESC=A,UPA=P,dna=n", errors);
    EXPECT_EQ(errors.shown, 0);
    ASSERT_EQ(table.count, 4);
    EXPECT_EQ(table.entries[0].code, 0x4400);
    EXPECT_EQ(table.entries[0].action, 'V');
    EXPECT_EQ(table.entries[3].code, 0x5000);
    EXPECT_EQ(table.entries[3].action, 'N');
    EXPECT_EQ(table.entries[4].code, 0);
}

// Parsing is all or nothing: the first bad entry reports one message and drops the good entries
// before it, as in "ESC=A,FK0=". A blank after the comma is already an error. In the last case the
// message is about the letter Q, which shows that "---" was accepted as a key name.
TEST(Exit, EachMalformedEntryHasItsMessageAndEmptiesTheTable) {
    struct Case {
        const char* arguments;
        Message message;
    };
    for (const Case& c :
         {Case{"F10=V", Message::InvalidEndKey}, Case{"FK0=X", Message::InvalidEndCode},
          Case{"FK0V", Message::InvalidParameter}, Case{"FK0=VV", Message::InvalidParameter},
          Case{"FK0=V, ESC=A", Message::InvalidParameter},
          Case{"ESC=A,FK0=", Message::InvalidParameter},
          Case{"+++=N,---=Q", Message::InvalidEndCode}}) {
        Errors errors;
        EndKeyTable table = Exit(c.arguments, errors);
        EXPECT_EQ(errors.shown, 1) << c.arguments;
        EXPECT_EQ(errors.last, c.message) << c.arguments;
        EXPECT_EQ(table.count, 0) << c.arguments;
        EXPECT_EQ(table.entries[0].code, 0) << c.arguments;
    }
}

// The limit counts entries, not distinct keys, so twenty copies of "TAB=N" fill the table. One
// more does not merely get ignored: the twenty already read are lost as well.
TEST(Exit, TwentyEntriesFitAndATwentyFirstEmptiesTheTable) {
    std::string twenty;
    for (int i = 0; i < 20; ++i) {
        if (i > 0) twenty += ',';
        twenty += "TAB=N";
    }
    Errors errors;
    EXPECT_EQ(Exit(twenty, errors).count, 20);
    EXPECT_EQ(errors.shown, 0);
    EndKeyTable table = Exit(twenty + ",ESC=A", errors);
    EXPECT_EQ(errors.last, Message::EndKeyLimit);
    EXPECT_EQ(table.count, 0);
}

// The entry that Exit puts in beforehand would leave a count of 1 if the command did nothing. No
// arguments is a valid way to clear the table, so no message is shown.
TEST(Exit, WithoutArgumentsEmptiesTheTable) {
    Errors errors;
    EXPECT_EQ(Exit("", errors).count, 0);
    EXPECT_EQ(errors.shown, 0);
}

// Of two entries for ESC the first wins, giving 'A'. Enter ends input even though the table does
// not list it. With returnCode false the table is passed over, so 0x4400 is no end key while Enter
// still is. A key that does not match also carries 'N' and "RET", so a caller has to look at
// isEndKey first.
TEST(EndKeyLookup, FindsTheFirstEntryAndFallsBackToEnterAsNext) {
    Errors errors;
    EndKeyTable table = Exit("ESC=A,ESC=V,FK0=V", errors);
    struct Case {
        KeyCode code;
        bool returnCode;
        bool isEnd;
        char action;
        const char* name;
    };
    for (const Case& c :
         {Case{0x201B, true, true, 'A', "ESC"}, Case{0x4400, true, true, 'V', "FK0"},
          Case{0x200D, true, true, 'N', "RET"}, Case{0x2061, true, false, 'N', "RET"},
          Case{0x4400, false, false, 'N', "RET"}, Case{0x200D, false, true, 'N', "RET"}}) {
        runtime::EndKeyMatch match = runtime::LookUpEndKey(c.code, c.returnCode, table);
        EXPECT_EQ(match.isEndKey, c.isEnd) << std::hex << c.code;
        EXPECT_EQ(match.action, c.action) << std::hex << c.code;
        EXPECT_STREQ(match.name, c.name) << std::hex << c.code;
    }
}

// Three users of the key names must agree: the EXIT parser, the key script, and the name reported
// by the lookup. Looping over kKeyNames brings a newly added name under test by itself. A fresh
// table for each name means an entry from an earlier round cannot match.
TEST(EndKeyLookup, EveryNameExitTakesEndsInputOnItsKeyAndIsReportedUnderThatName) {
    for (const platform::KeyName& key : platform::kKeyNames) {
        const std::string name(key.name);
        Errors errors;
        const EndKeyTable table = Exit(name + "=V", errors);
        EXPECT_EQ(errors.shown, 0) << name;
        std::vector<platform::KeyScriptEntry> typed;
        std::string error;
        // An assertion and not an expectation, because typed[0] is read next and would not exist
        // after a failed parse.
        ASSERT_TRUE(platform::ParseKeyScript("{" + name + "}", typed, error)) << error;
        const runtime::EndKeyMatch match =
            runtime::LookUpEndKey(runtime::MakeKeyCode(typed[0].event), true, table);
        EXPECT_TRUE(match.isEndKey) << name;
        EXPECT_EQ(match.action, 'V') << name;
        EXPECT_EQ(std::string(match.name), name);
    }
}

// Enter means 'N' in the standard table and 'D' in the vertical one.
TEST(EndKeyLookup, BuiltInTablesDifferOnlyInEnter) {
    const EndKeyTable& standard = runtime::StandardEndKeys();
    const EndKeyTable& vertical = runtime::VerticalEndKeys();
    ASSERT_EQ(standard.count, 7);
    EXPECT_EQ(runtime::LookUpEndKey(0x200D, true, standard).action, 'N');
    EXPECT_EQ(runtime::LookUpEndKey(0x200D, true, vertical).action, 'D');
    EXPECT_EQ(runtime::LookUpEndKey(0x0F00, true, vertical).action, 'P');
    EXPECT_STREQ(runtime::LookUpEndKey(0x0F00, true, vertical).name, "BAT");
    EXPECT_EQ(runtime::LookUpEndKey(0x4800, true, standard).action, 'U');
}

TEST(Exit, TheCommandAnswersNothingAndKeepsItsTableAcrossCommands) {
    RuntimeHarness h;
    EXPECT_EQ(h.rawReply("EXIT,FK0=V,ESC=A"), "00");
    h.rawReply("VERS");
    EXPECT_EQ(h.runtime().exitKeys().count, 2);
    // The addresses are compared, so the table in force has to be the very object EXIT filled and
    // not an equal copy.
    EXPECT_EQ(&h.runtime().endKeysInForce(), &h.runtime().exitKeys());
    // The refused EXIT shows an error that waits for a key, and the x after the idle mark
    // dismisses it. The single chirp at the end also shows that the two commands before it raised
    // no error.
    h.keys("{IDLE}x");
    h.rawReply("EXIT,FK0=Z");
    EXPECT_EQ(h.runtime().exitKeys().count, 0);
    EXPECT_EQ(h.sound.count(platform::Tone::Chirp), 1);
}

}  // namespace
}  // namespace wrench
