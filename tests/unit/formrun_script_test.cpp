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
    EXPECT_EQ(lines[1].bytes, "USE,A\\b");
    EXPECT_TRUE(lines[1].direct);
    EXPECT_EQ(lines[2].bytes, "last");
}

TEST(FormrunScript, IncompleteEscapesStayAsWritten) {
    EXPECT_EQ(formrun::Unescape("a\\x4"), "a\\x4");
    EXPECT_EQ(formrun::Unescape("\\xZZ\\"), "\\xZZ\\");
    EXPECT_EQ(formrun::Unescape("\\x01\\xff"), std::string("\x01\xff", 2));
}

TEST(FormrunLog, EscapesTheBufferUpToItsEndMarkAndListsTheRecord) {
    runtime::ReplyRecord record;
    record.IntValue = -3;
    record.RealValue = 1.5F;
    std::strcpy(record.TextValue, "a\"\\b\r");
    std::strcpy(record.EndKeyName, "FK0");
    const std::uint8_t buffer[] = {'1', '0', 'F', 'K', '0', '\r', 0xCD, '\\', 0x01, 'x'};
    EXPECT_EQ(formrun::FormatLogLine(buffer, sizeof buffer, record),
              "10FK0\\r\\xCD\\\\\tint=-3 real=1.5 text=\"a\"\\\\b\\r\" menu=0 field=\"\" index=0 "
              "endkey=\"FK0\" status=0");
}

}  // namespace
}  // namespace wrench
