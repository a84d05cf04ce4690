// SPDX-License-Identifier: Apache-2.0
// How the application decodes a reply into its ReplyRecord.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/client/send_command.h"
#include "runtime/command/command_state.h"

namespace wrench {
namespace {

using runtime::ReplyRecord;

// The reply must be shorter than CommandBuffer, since neither the copy nor the end mark behind it
// is bounds-checked; the longest built here is 109 bytes.
ReplyRecord Decode(const std::string& reply) {
    ReplyRecord record;
    // Stale bytes behind the reply, as a request leaves them.
    std::memset(record.CommandBuffer, 'z', sizeof record.CommandBuffer);
    std::memcpy(record.CommandBuffer, reply.data(), reply.size());
    // A reply without a carriage return, such as "0E -7", has this mark as its only end; without
    // it the stale z bytes would join the value.
    record.CommandBuffer[reply.size()] = runtime::kEndMark;
    runtime::DecodeReply(record);
    return record;
}

TEST(ReplyRecord, DecodesEachTypeLetter) {
    struct Case {
        const char* reply;
        int intValue;
        float realValue;
        const char* text;
        int menu;
        const char* endKey;
    };
    for (const Case& c : {
             // With a leading 1 the end key's name follows the type character, and a value comes
             // only after the name's carriage return: "1AESC\rname\r" gives ESC, then name. A real
             // also fills IntValue, cut toward zero (-12.7 gives -12), but 40000.5 and 32767.0
             // leave it 0 while -32767.9 still gives -32767.
             Case{"10FK0\r", 0, 0.0F, "", 0, "FK0"},
             Case{"0E12\r", 12, 12.0F, "12", 0, ""},
             Case{"0E -7", -7, -7.0F, " -7", 0, ""},
             Case{"0R40000.5\r", 0, 40000.5F, "40000.5", 0, ""},
             Case{"0R-12.7\r", -12, -12.7F, "-12.7", 0, ""},
             Case{"0R32767.0\r", 0, 32767.0F, "32767.0", 0, ""},
             Case{"0R-32767.9\r", -32767, -32767.9F, "-32767.9", 0, ""},
             Case{"0M03\r", 0, 0.0F, "03", 3, ""},
             Case{"0Aabc\rdef", 0, 0.0F, "abc", 0, ""},
             Case{"1AESC\rname\r", 0, 0.0F, "name", 0, "ESC"},
             Case{"00ignored\r", 0, 0.0F, "", 0, ""},
             Case{"X0whatever", 0, 0.0F, "", 0, ""},
         }) {
        ReplyRecord r = Decode(c.reply);
        EXPECT_EQ(r.IntValue, c.intValue) << c.reply;
        EXPECT_FLOAT_EQ(r.RealValue, c.realValue) << c.reply;
        EXPECT_STREQ(r.TextValue, c.text) << c.reply;
        EXPECT_EQ(r.MenuChoice, c.menu) << c.reply;
        EXPECT_STREQ(r.EndKeyName, c.endKey) << c.reply;
        // No row starts with 2, the lead that carries a file status in the tests below.
        EXPECT_EQ(r.FileStatus, 0) << c.reply;
    }
}

// The value ends at its first carriage return or end mark wherever that
// falls, and what stands behind it is never taken.
TEST(ReplyRecord, AValueEndsAtItsFirstMarkWhereverItFalls) {
    for (const char stop : {'\r', static_cast<char>(runtime::kEndMark)}) {
        // Lengths run from an empty value to past the 99 characters TextValue holds, so 100 to 103
        // must come back cut to 99.
        for (std::size_t length = 0; length <= 103; ++length) {
            const std::string value(length, 'x');
            const ReplyRecord r = Decode("0A" + value + stop + "y\ry");
            EXPECT_EQ(std::string(r.TextValue), value.substr(0, 99))
                << length << " characters before " << static_cast<int>(stop);
        }
    }
}

TEST(ReplyRecord, FileStatusCountsOnlyItsOneDigit) {
    // The status is the digit after the type character: 0 here, and 4 in "2045", where the 5 is
    // left out.
    EXPECT_EQ(Decode("200\r").FileStatus, 0);
    EXPECT_EQ(Decode("2045\r").FileStatus, 4);
}

TEST(ReplyRecord, CurrentFieldReplyGivesNameAndIndex) {
    // Two values in one reply: the name up to the first carriage return, its padding blanks kept,
    // then the index, 07 read as 7.
    ReplyRecord r = Decode("0CWORKORD   \r07\r");
    EXPECT_STREQ(r.FieldName, "WORKORD   ");
    EXPECT_EQ(r.FieldIndex, 7);
}

TEST(ReplyRecord, ValueWithoutEndIsCutAtByte108AndHugeRealsStayInRange) {
    ReplyRecord record;
    // Filled by hand because Decode would add an end mark; here the decoder meets neither mark and
    // has to stop by its own limit.
    std::memset(record.CommandBuffer, '9', sizeof record.CommandBuffer);
    record.CommandBuffer[0] = '0';
    record.CommandBuffer[1] = 'R';
    runtime::DecodeReply(record);
    EXPECT_EQ(std::strlen(record.TextValue), 99u);  // the value field holds 99 and its NUL
    EXPECT_EQ(record.IntValue, 0);
    // So many nines exceed the largest float, about 3.4e38; the largest float or infinity passes,
    // a NaN would not.
    EXPECT_TRUE(record.RealValue > 3e38F);
}

// Every real value reads as C's strtod reads it, narrowed to float: plain
// decimals at the edges of exactness, and the texts strtod alone can read.
TEST(ReplyRecord, RealValuesReadExactlyAsStrtodReadsThem) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; "1.2.3" reads as 1.2, and "-."
    // holds no number, so strtod gives 0.
    for (const char* text : {"0",
                             "-0",
                             "+3",
                             "1234567.89",
                             "-500.00",
                             "0.1",
                             "0.3",
                             "9007199254740993",
                             "9007199254740992",
                             "900719925474099.3",
                             "1.0000000000000000000001",
                             "0.0000000000000000000001",
                             "0.00000000000000000000001",
                             "2.5e-3",
                             "1e5",
                             " 42.5",
                             "12.",
                             ".5",
                             "-.",
                             "1.2.3",
                             "16777217",
                             "0.30000001192092896",
                             "4503599627370497.5"}) {
        const ReplyRecord r = Decode(std::string("0R") + text + "\r");
        const double expected = std::strtod(text, nullptr);
        // Compared exactly, not within a tolerance, and rounded to double before float: reading
        // straight to float could differ in the last bit.
        EXPECT_EQ(r.RealValue, static_cast<float>(expected)) << text;
    }
}

}  // namespace
}  // namespace wrench
