// SPDX-License-Identifier: Apache-2.0
// formrun's script lines and log lines.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/formrun/reply_log.h"
#include "tools/formrun/script.h"

namespace wrench {
namespace {

TEST(FormrunScript, SkipsBlankAndCommentLinesDropsCrAndUnescapes) {
    auto lines = formrun::ParseScript("# note\r\nVERS\r\n\n!USE,\\x41\\\\b\n#x\nlast");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].bytes, "VERS");
    EXPECT_FALSE(lines[0].direct);
    // The leading ! goes into direct and is left out of the bytes; \x41 becomes A and the doubled
    // backslash a single one.
    EXPECT_EQ(lines[1].bytes, "USE,A\\b");
    EXPECT_TRUE(lines[1].direct);
    EXPECT_EQ(lines[2].bytes, "last");
    EXPECT_EQ(lines[0].number, 2) << "lines are numbered as they stand in the file";
    EXPECT_EQ(lines[1].number, 4);
    EXPECT_EQ(lines[2].number, 6);
}

TEST(FormrunScript, IncompleteEscapesStayAsWritten) {
    EXPECT_EQ(formrun::Unescape("a\\x4"), "a\\x4");
    EXPECT_EQ(formrun::Unescape("\\xZZ\\"), "\\xZZ\\");
    EXPECT_EQ(formrun::Unescape("\\x01\\xff"), std::string("\x01\xff", 2));
}

TEST(FormrunScript, ALineOver109CharactersIsFoundWithItsNumberOnceUnescaped) {
    const std::string longest(109, 'A');
    struct Case {
        std::string script;
        int overlong;  // the line found, 0 for none
    };
    const std::string escapes = "MESS," + std::string(100, 'x') + "\\x41\\x42\\x43\\x44";
    const Case cases[] = {
        {"VERS\n" + longest + "\n", 0},
        {"VERS\n#\n" + longest + "B\nVERS\n" + longest + "C\n", 3},
        // 121 characters written, 109 once unescaped; one escape more is 110.
        {escapes + "\n", 0},
        {"\n" + escapes + "\\x45\n", 2},
        {"!" + std::string(300, 'A') + "\n", 0},
    };
    for (const Case& c : cases) {
        const std::vector<formrun::ScriptLine> lines = formrun::ParseScript(c.script);
        const formrun::ScriptLine* found = formrun::FirstOverlongLine(lines);
        EXPECT_EQ(found == nullptr ? 0 : found->number, c.overlong) << c.script;
    }
}

TEST(FormrunLog, EscapesTheBufferUpToItsEndMarkListsTheRecordAndEndsWithTheCommand) {
    runtime::ReplyRecord record;
    record.IntValue = -3;
    record.RealValue = 1.5F;
    std::strcpy(record.TextValue, "a\"\\b\r");
    std::strcpy(record.EndKeyName, "FK0");
    // The 0x01 is the end mark, so the x behind it stays out of the log, as does the y in sent. A
    // quote passes as it is, while backslash, CR and 0xCD are written as escapes.
    const std::uint8_t buffer[] = {'1', '0', 'F', 'K', '0', '\r', 0xCD, '\\', 0x01, 'x'};
    const std::string sent("VERS\\\r\xE9 x\x01y", 11);
    EXPECT_EQ(formrun::FormatLogLine(buffer, sizeof buffer, record, sent),
              "10FK0\\r\\xCD\\\\\tint=-3 real=1.5 text=\"a\"\\\\b\\r\" menu=0 field=\"\" index=0 "
              "endkey=\"FK0\" status=0\tcmd=\"VERS\\\\\\r\\xE9 x\"");
}

}  // namespace
}  // namespace wrench
