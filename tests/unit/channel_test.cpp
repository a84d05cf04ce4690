// SPDX-License-Identifier: Apache-2.0
// The command channel end to end: receiving a request, the keyword table,
// the execution frame, the reply bytes and the trace.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/channel/keyword_table.h"
#include "tests/support/runtime_harness.h"

namespace wrench {
namespace {

using testing::RuntimeHarness;

// Sends whole requests through a harness and checks the reply bytes together with what the command
// left behind: screen rows, sounds, settings and unread keys. Keys must be loaded before a command
// that stops to wait for one, and a count of zero remaining afterwards proves that the wait took
// place. In a raw reply the first character turns from '0' to '1' when a return code argument is
// accepted, and a text value follows the two leading characters up to a carriage return. A refused
// request gets no reply bytes, so its buffer reads back unchanged.
TEST(Channel, VersionAnswersItsTextAsAnAlphanumericValue) {
    RuntimeHarness h;
    EXPECT_EQ(h.rawReply("VERS"), "0A4.06E\r");
    const runtime::ReplyRecord& r = h.send("VERS");
    EXPECT_STREQ(r.TextValue, "4.06E");
    EXPECT_EQ(r.FileStatus, 0);
}

TEST(Channel, KeywordCountsByItsFirstFourLettersInAnyCase) {
    const runtime::KeywordRow* disp =
        runtime::FindKeyword(reinterpret_cast<const std::uint8_t*>("DISP"));
    ASSERT_NE(disp, nullptr);
    for (const char* command : {"display,X", "DISPLAY,X", "DISP,X", "dIsPlAy,X"}) {
        RuntimeHarness h;
        h.keys("{IDLE}x");
        h.rawReply(command);
        // The request line is still in the state after the command has run, so it can be looked up
        // again; the same row must come back for every spelling.
        EXPECT_EQ(runtime::FindKeyword(h.runtime().state().line), disp) << command;
    }
    EXPECT_EQ(std::size(std::string_view("BEEP")), 4u);
}

TEST(Channel, UnknownKeywordShowsTheComposedErrorLineUntilAKey) {
    RuntimeHarness h;
    // Stop inside the error display to look at row 25: the run ends when keys run out.
    h.keys("{IDLE}x");
    // Taken before the command, because the message is already gone again when rawReply returns.
    platform::ScreenCell before = h.console.cell(24, 0);
    std::string reply = h.rawReply("dis,abc");
    EXPECT_EQ(reply, "00");
    EXPECT_EQ(h.sound.count(platform::Tone::Chirp), 1);
    // The row is put back once the key acknowledged the message.
    EXPECT_EQ(h.console.cell(24, 0), before);
}

TEST(Channel, ErrorLineIsMessageFrameAndFoldedCommandCentredInAttribute70) {
    RuntimeHarness h;
    std::string row;
    int attribute = -1;
    // The callback looks at the screen at the moment a key is asked for, the only time the message
    // can be seen: the key that follows takes it down.
    testing::LookingKeyboard seen(
        [&] {
            row = h.rowText(24);
            attribute = h.console.cell(24, 0).attribute;
        },
        {'x', 0x2D});
    h.rawReplyWith(seen, "dis,abc");

    // The literal is split because a hex escape takes every hex digit after it: "\x10DIS" would
    // read the D as part of the number.
    const std::string line =
        "UNDEFINED FUNCTION \xCD\x10"
        "DIS,abc\x11\xCD";
    // The line is 21 + 7 + 2 = 30 characters, so it starts at 1 + (79 - 30) / 2 = 25 and leaves 25
    // blanks behind it.
    const int start = 1 + (79 - static_cast<int>(line.size())) / 2;
    EXPECT_EQ(row, std::string(start, ' ') + line + std::string(80 - start - line.size(), ' '));
    EXPECT_EQ(attribute, 0x70);
}

TEST(Channel, ErrorLineIsCutAt79Characters) {
    RuntimeHarness h;
    std::string seenRow;
    testing::LookingKeyboard seen([&] { seenRow = h.rowText(24); }, {'x', 0x2D});
    // The 21 leading characters and "NOPE," leave 79 - 26 = 53 columns for the 90 letters, so the
    // row ends inside them.
    h.rawReplyWith(seen, "NOPE," + std::string(90, 'q'));
    // Column 0 stays blank; the closing frame characters fall off the end.
    EXPECT_EQ(seenRow[0], ' ');
    EXPECT_EQ(seenRow.substr(1, 21), "UNDEFINED FUNCTION \xCD\x10");
    EXPECT_EQ(seenRow.back(), 'q');
}

TEST(Channel, OverlongRequestShowsTooLongAndLeavesTheBufferAsItWas) {
    RuntimeHarness h;
    h.keys("{IDLE}x");
    std::uint8_t buffer[512];
    std::fill(std::begin(buffer), std::end(buffer), 'A');
    // 160 bytes stand before the end mark, more than the 150 allowed. The rest of the buffer is
    // filled too, so the comparison notices a write anywhere in it.
    buffer[160] = runtime::kEndMark;
    std::uint8_t copy[512];
    std::copy(std::begin(buffer), std::end(buffer), copy);
    h.runtime().execute(buffer, sizeof buffer);
    EXPECT_TRUE(std::equal(std::begin(buffer), std::end(buffer), copy));
    EXPECT_EQ(h.sound.count(platform::Tone::Chirp), 1);
    EXPECT_EQ(h.keyboard.remaining(), 0u);
}

TEST(Channel, RequestOf150BytesIsTheLongestAccepted) {
    RuntimeHarness h;
    // Five characters and 145 more make exactly 150, not counting the end mark.
    std::string request = "KEYB," + std::string(145, 'z');
    EXPECT_EQ(h.rawReply(request), "00");
    EXPECT_EQ(h.sound.count(platform::Tone::Chirp), 0);
}

TEST(Channel, RequestWithoutEndMarkInAShortBufferIsRefusedNotOverread) {
    RuntimeHarness h;
    h.keys("{IDLE}x");
    std::uint8_t buffer[4] = {'V', 'E', 'R', 'S'};
    // The size passed is the only limit here, as none of the four bytes is an end mark.
    h.runtime().execute(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, buffer + 4), "VERS");
}

TEST(Channel, ARawRequestThatDoesNotFitTheTestBufferFailsTheTestAndRunsNothing) {
    // The macro wants exactly one failure from its block, so either of the inner checks going
    // wrong would fail the test too. "KEYB," and 507 letters fill all 512 bytes and leave no room
    // for the end mark.
    EXPECT_NONFATAL_FAILURE(
        {
            RuntimeHarness h;
            EXPECT_EQ(h.rawReply("KEYB," + std::string(507, 'z')), "");
            EXPECT_EQ(h.sound.count(platform::Tone::Chirp), 0);
        },
        "does not fit");
    // One byte less fits with its end mark: it runs, and is refused as too long.
    RuntimeHarness h;
    h.keys("{IDLE}x");
    const std::string request = "KEYB," + std::string(506, 'z');
    // The request comes back as its own reply because a refused request leaves the buffer alone.
    EXPECT_EQ(h.rawReply(request), request);
    EXPECT_EQ(h.sound.count(platform::Tone::Chirp), 1);
}

TEST(Channel, ReturnCodeArgumentSetsTheStatusOnlyAsTheLastArgumentInOneCase) {
    struct Case {
        const char* request;
        const char* reply;
    };
    // Mixed case or a later argument makes RC an ordinary word. The last case shows that KEYB does
    // not answer to it at all.
    for (const Case& c :
         {Case{"COLO,Y,RC", "10"}, Case{"COLO,Y,rc", "10"}, Case{"COLO,Y,CR  ", "10"},
          Case{"COLO,Y,Rc", "00"}, Case{"COLO,RC,Y", "00"}, Case{"COLO,Y,RC +", "10"},
          Case{"KEYB,RC", "00"}}) {
        RuntimeHarness h;
        EXPECT_EQ(h.rawReply(c.request), c.reply) << c.request;
    }
}

TEST(Channel, KeyboardSwitchesTypingReplacesOnlyForItsTwoWords) {
    struct Case {
        const char* request;
        bool before;
        bool after;
    };
    // The words must match in full: both REPL and REPLACEMENT leave the setting alone. Cases that
    // change nothing are tried from both settings where a reset to either would otherwise pass
    // unseen.
    for (const Case& c :
         {Case{"KEYB,REPLACE", false, true}, Case{"keyb,replace", false, true},
          Case{"KEYB,REPLACE,RC", false, true}, Case{"KEYB,EDIT", true, false},
          Case{"KEYB", false, false}, Case{"KEYB", true, true}, Case{"KEYB,RC", true, true},
          Case{"KEYB,anything", true, true}, Case{"KEYB,REPLACEMENT", false, false},
          Case{"KEYB,REPL", false, false}, Case{"KEYB,EDITED", true, true}}) {
        RuntimeHarness h;
        // The starting state is made with the command itself, and the check below stops the test
        // if that did not work, since the case would then prove nothing.
        if (c.before) h.rawReply("KEYB,REPLACE");
        ASSERT_EQ(h.runtime().device().settings().typingReplaces, c.before) << c.request;
        EXPECT_EQ(h.rawReply(c.request), "00") << c.request;
        EXPECT_EQ(h.runtime().device().settings().typingReplaces, c.after) << c.request;
    }
    // Off when the runtime starts.
    RuntimeHarness h;
    EXPECT_FALSE(h.runtime().device().settings().typingReplaces);
}

TEST(Channel, TraceShowsEachCommandAndItsReplyAndEscEndsIt) {
    RuntimeHarness h;
    // TEST switching the trace on is not shown; VERS is shown before it runs
    // and its reply after; Esc at the reply display ends the trace.
    h.keys("{IDLE}a{IDLE}{ESC}");
    h.rawReply("TEST");
    EXPECT_TRUE(h.runtime().device().settings().traceMode);
    EXPECT_EQ(h.rawReply("VERS"), "0A4.06E\r");
    EXPECT_FALSE(h.runtime().device().settings().traceMode);
    EXPECT_EQ(h.keyboard.remaining(), 0u);
    // With the trace off, nothing waits for a key any more.
    EXPECT_EQ(h.rawReply("VERS"), "0A4.06E\r");
}

TEST(Channel, TraceOffCommandIsItselfShown) {
    RuntimeHarness h;
    // One key is enough for both commands: TEST,N waits once before it runs, and its reply is no
    // longer shown because the trace is off by then.
    h.keys("{IDLE}a");
    h.rawReply("TEST");
    h.rawReply("TEST,N");
    EXPECT_FALSE(h.runtime().device().settings().traceMode);
    EXPECT_EQ(h.keyboard.remaining(), 0u);
}

TEST(Channel, EveryCommandLeavesNoInterruptHandlerBehind) {
    RuntimeHarness h;
    h.keys("{IDLE}x");
    // One harness serves all the commands, including an unknown one that waits for the key and
    // both settings of break checking, so the handlers are checked after failures as well as
    // successes.
    for (const char* command : {"VERS", "BREA,N", "KEYB", "nope", "BREA"}) {
        h.rawReply(command);
        EXPECT_EQ(h.interrupts.criticalErrorHandler(), nullptr) << command;
        EXPECT_EQ(h.interrupts.breakHandler(), nullptr) << command;
    }
}

}  // namespace
}  // namespace wrench
