// SPDX-License-Identifier: Apache-2.0
// The date check of a date field in form input.
#include "runtime/fields/date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/fields/numeric.h"

namespace wrench::runtime {
namespace {

// Feeds typed texts to checkDate, which works in place on a blank-padded edit buffer, and checks
// both the message it returns and the text it leaves. Once three numbers have been read they are
// written back as two digits each, even when the date is then refused; otherwise the buffer stays
// as typed. Each case therefore gives validity and rewritten text separately. The cases run
// through one parameterised test, and a plain test adds what happens behind the date and in a
// short buffer.
struct DateCase {
    const char* typed;
    bool valid;
    // The EditBuffer afterwards, blank-padded; nullptr: left as typed.
    const char* written;
};

class DateCheck : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateCheck, NormalisesAndValidatesTheDate) {
    const DateCase& c = GetParam();
    std::string edit(kFieldBufferSize, ' ');
    edit.replace(0, std::string_view(c.typed).size(), c.typed);
    // Kept because checkDate overwrites its argument, and a text that cannot be read has to come
    // back unchanged.
    const std::string typed = edit;

    const std::optional<Message> error = checkDate(edit);

    EXPECT_EQ(error, c.valid ? std::nullopt : std::optional(Message::IllegalDate)) << c.typed;
    std::string expected = typed;
    if (c.written != nullptr) {
        // Starts from blanks rather than from the typed text, so leftovers behind the eight
        // characters count as an error.
        expected.assign(kFieldBufferSize, ' ');
        expected.replace(0, std::string_view(c.written).size(), c.written);
    }
    EXPECT_EQ(edit, expected) << c.typed;
}

// Only the last two digits are written: 199 gives 99, 200 gives 00 and 1990 gives 90. The verdict
// does not follow from that text, since "1/2/1990" is refused although it reads 01/02/90
// afterwards.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateCheck,
    ::testing::Values(
        DateCase{"01/02/90", true, "01/02/90"}, DateCase{"1 /2 /90", true, "01/02/90"},
        DateCase{" 1/ 2/ 0", true, "01/02/00"}, DateCase{"1/2/90/", true, "01/02/90"},
        DateCase{"12/31/99", true, "12/31/99"}, DateCase{"06/30/90", true, "06/30/90"},
        DateCase{"02/28/90", true, "02/28/90"},
        // Leap years: every fourth, 2000 included.
        DateCase{"02/29/92", true, "02/29/92"}, DateCase{"02/29/00", true, "02/29/00"},
        DateCase{"02/29/90", false, "02/29/90"}, DateCase{"02/30/92", false, "02/30/92"},
        DateCase{"02/30/90", false, "02/30/90"}, DateCase{"04/31/90", false, "04/31/90"},
        // Years below 80 are this century's.
        DateCase{"01/31/79", true, "01/31/79"}, DateCase{"01/31/80", true, "01/31/80"},
        DateCase{"1/1/199", true, "01/01/99"}, DateCase{"1/1/200", false, "01/01/00"},
        DateCase{"1/2/1990", false, "01/02/90"}, DateCase{"13/01/90", false, "13/01/90"},
        DateCase{"00/10/90", false, "00/10/90"}, DateCase{"01/00/90", false, "01/00/90"},
        DateCase{"01/32/90", false, "01/32/90"}, DateCase{"99999999999/1/90", false, "99/01/90"},
        // Nothing is rewritten unless three numbers could be read.
        DateCase{"  /  /  ", false, nullptr}, DateCase{"", false, nullptr},
        DateCase{"1/2", false, nullptr}, DateCase{"1-2-90", false, nullptr},
        DateCase{"01/02/90x", false, nullptr}, DateCase{"01/02/9 0", false, nullptr},
        DateCase{"a1/02/90", false, nullptr}));

TEST(DateCheck, WritesOnlyTheEightCharactersOfTheDate) {
    // A field wider than the date keeps nothing of what was typed behind it.
    std::string edit(kFieldBufferSize, ' ');
    // Ten characters are typed and eight written, so the "yz" at the end must be blanked.
    edit.replace(0, 10, "1/2/90/xyz");
    EXPECT_EQ(checkDate(edit), std::nullopt);
    EXPECT_EQ(edit, "01/02/90" + std::string(kFieldBufferSize - 8, ' '));

    // The date would be 01/02/03, but only as much as fits the five characters is written. The
    // array has no closing zero, so its length is passed when it is read back.
    char shortText[5] = {'1', '/', '2', '/', '3'};
    EXPECT_EQ(checkDate(shortText), std::nullopt);
    EXPECT_EQ(std::string_view(shortText, 5), "01/02");
}

}  // namespace
}  // namespace wrench::runtime
