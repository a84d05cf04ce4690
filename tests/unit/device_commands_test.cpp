// SPDX-License-Identifier: Apache-2.0
// The colour, break, trace and flush commands, and disk critical errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/runtime_harness.h"

namespace wrench {
namespace {

using testing::RuntimeHarness;

// Runs device commands through the harness and reads their effect from the settings, the message
// row, the sound count and the status digit. Commands on one harness build on each other: a colour
// or break setting made by one request holds for the next. For disk failures a fault plan makes a
// chosen file operation fail, and the loaded keys then decide whether it is tried again or given
// up. The last test uses the file layer alone, with no command running.
TEST(Colour, OptionsSetTheOverridesAndTheMessageAttribute) {
    struct Case {
        const char* command;
        std::uint8_t input, display, message;
        int errors;
    };
    // Numbers keep their low eight bits: 257 becomes 1, while 256 becomes 0 and is refused like a
    // typed 0. Options take effect one by one, so "S=9,A" keeps the 9 although the A after it is
    // an error. E and STANDARD set an override back to 0, and for M they leave 0x0E. After Y, O or
    // N the next option is still read; after X it is not.
    for (const Case& c : {
             Case{"COLO,S=14,A=112,M=15", 0x0E, 0x70, 0x0F, 0},
             Case{"colo,i=14,d=112", 0x0E, 0x70, 0x0E, 0},
             Case{"COLO,A=0", 0, 0, 0x0E, 1},
             Case{"COLO,A=257", 0, 0x01, 0x0E, 0},
             Case{"COLO,A=256", 0, 0, 0x0E, 1},
             Case{"COLO,A=1 2", 0, 12, 0x0E, 0},
             Case{"COLO,A=1x", 0, 0, 0x0E, 1},
             Case{"COLO,S=20,A=30,S=STANDARD,A=E", 0, 0, 0x0E, 0},
             Case{"COLO,M=E", 0, 0, 0x0E, 0},
             Case{"COLO,Y,M=15", 0, 0, 0x0F, 0},
             Case{"COLO,O,N,M=15", 0, 0, 0x0F, 0},
             Case{"COLO,X,M=15", 0, 0, 0x0E, 0},
             Case{"COLO,S", 0, 0, 0x0E, 1},
             Case{"COLO,S=9,A", 9, 0, 0x0E, 1},
             Case{"COLO,S=9,RC", 9, 0, 0x0E, 0},
         }) {
        RuntimeHarness h;
        // Only the cases with an error wait for this key; in the others it stays unread.
        h.keys("{IDLE}x");
        h.rawReply(c.command);
        const runtime::DeviceSettings& s = h.runtime().device().settings();
        EXPECT_EQ(s.inputAttribute, c.input) << c.command;
        EXPECT_EQ(s.displayAttribute, c.display) << c.command;
        EXPECT_EQ(s.messageAttribute, c.message) << c.command;
        EXPECT_EQ(h.sound.count(platform::Tone::Chirp), c.errors) << c.command;
    }
}

TEST(Colour, MessageAttributeColoursLaterMessages) {
    RuntimeHarness h;
    h.rawReply("COLO,M=31");
    h.rawReply("MESS,hi");
    EXPECT_EQ(h.console.cell(24, 0).attribute, 31);
}

TEST(Break, SwitchesTheReadingModeFromThisCommandOn) {
    RuntimeHarness h;
    h.rawReply("BREA,n");
    EXPECT_FALSE(h.runtime().device().settings().systemBreakChecking);
    h.rawReply("BREA");
    EXPECT_TRUE(h.runtime().device().settings().systemBreakChecking);
    h.rawReply("BREA,YES");
    EXPECT_TRUE(h.runtime().device().settings().systemBreakChecking);
}

TEST(Break, WithSystemCheckingOffABreakDuringACommandChangesNothing) {
    // Static because the break action is a lambda without captures. It is set to 0 separately so
    // that a repeated run in the same process does not start from the old count.
    static int systemBreaks = 0;
    systemBreaks = 0;
    RuntimeHarness h;
    h.interrupts.setDefaultBreakAction([] { ++systemBreaks; });
    h.rawReply("BREA,N");
    // The error display waits for a key; the break before it is discarded.
    h.keys("{IDLE}{BRK}x");
    EXPECT_EQ(h.rawReply("nope"), "00");
    EXPECT_EQ(systemBreaks, 0);
    EXPECT_EQ(h.keyboard.remaining(), 0u);

    // The same keys and the same bad command with checking on again: one break is now counted,
    // which shows that the zero above came from the setting.
    h.rawReply("BREA");
    h.keys("{IDLE}{BRK}x");
    h.rawReply("nope");
    EXPECT_EQ(systemBreaks, 1);
}

// Makes the next operations of one kind fail with an errno, a given number of times.
struct Faults final : platform::FaultPlan {
    Faults(platform::FileOp o, int e, int t) : op(o), error(e), times(t) {}
    platform::FileOp op;
    int error;
    int times;
    int faultFor(platform::FileOp asked) override {
        // Other operations pass with 0, meaning no fault, and do not use up the count.
        if (asked != op || times == 0) return 0;
        --times;
        return error;
    }
};

TEST(DiskErrors, DriveNotReadyRetriesUntilTheUserGivesUpWithEsc) {
    RuntimeHarness h;
    // Two failures and two keys: the first attempt and one retry fail, and the third attempt
    // succeeds.
    Faults faults(platform::FileOp::Flush, ENOMEDIUM, 2);
    h.files.setFaultPlan(&faults);
    // Any key retries; the operation then succeeds.
    h.keys("{IDLE}r{IDLE}r");
    EXPECT_EQ(h.rawReply("FLUS"), "00");
    EXPECT_EQ(faults.times, 0);
    EXPECT_EQ(h.runtime().state().statusDigit, '0');
    EXPECT_EQ(h.sound.count(platform::Tone::Chirp), 2);

    // Five failures are more than the user has patience for: the first is retried and the second
    // is given up with Esc, so 5 - 2 = 3 are left.
    faults.times = 5;
    h.keys("{IDLE}r{IDLE}{ESC}");
    EXPECT_EQ(h.rawReply("FLUS"), "00");  // the flush takes no return-code argument
    EXPECT_EQ(faults.times, 3);
    EXPECT_EQ(h.runtime().state().statusDigit, '4');
    // Taken out before the end of the test, because faults is destroyed before the harness that
    // points to it.
    h.files.setFaultPlan(nullptr);
}

TEST(DiskErrors, AnUnrecoverableErrorIsShownWithoutWaitingAndGivesUp) {
    RuntimeHarness h;
    Faults faults(platform::FileOp::Flush, EIO, 1);
    h.files.setFaultPlan(&faults);
    // No keys are loaded, so a wait here would run out of keys; the message has to stay up without
    // one.
    h.rawReply("FLUS");
    EXPECT_EQ(h.runtime().state().statusDigit, '3');
    EXPECT_TRUE(h.runtime().device().messageUp());
    EXPECT_NE(h.rowText(24).find("UNRECOVERABLE DISK READ ERROR"), std::string::npos);
    h.files.setFaultPlan(nullptr);
}

TEST(DiskErrors, ErrnoClassesMapOntoTheFailuresTheRuntimeTellsApart) {
    using platform::ErrnoClass;
    EXPECT_EQ(platform::ClassifyErrno(EMFILE), ErrnoClass::NoFreeHandle);
    EXPECT_EQ(platform::ClassifyErrno(ENFILE), ErrnoClass::NoFreeHandle);
    EXPECT_EQ(platform::ClassifyErrno(ENOENT), ErrnoClass::Ordinary);
    EXPECT_EQ(platform::ClassifyErrno(EACCES), ErrnoClass::Ordinary);
    EXPECT_EQ(platform::ClassifyErrno(EIO), ErrnoClass::CriticalOther);
    EXPECT_EQ(platform::ClassifyErrno(ENOMEDIUM), ErrnoClass::CriticalDriveNotReady);
}

TEST(DiskErrors, OutsideACommandAnErrorGivesUpWithoutAsking) {
    platform::Interrupts interrupts;
    platform::Files files(interrupts);
    // One fault only: the first open meets it and gives up, since no command is there to ask the
    // user. The second open reaches the real file system, where a missing file is an ordinary
    // failure with a different result.
    Faults faults(platform::FileOp::Open, ENOMEDIUM, 1);
    files.setFaultPlan(&faults);
    EXPECT_EQ(files.openRead("anything").error, platform::FileError::GaveUp);
    EXPECT_EQ(files.openRead("/nonexistent/file").error, platform::FileError::Failed);
}

}  // namespace
}  // namespace wrench
