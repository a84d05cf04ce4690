// SPDX-License-Identifier: Apache-2.0
// The byte layout shared by the loader and formc: headers, where entries
// begin, image runs, entries, the library directory and the checks a form
// writer makes.
#include "runtime/screen/form_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using platform::ScreenCell;
using runtime::FormFault;
using testing::Bytes;

// The result lies strictly above the extent: 18 and 36 are multiples of 18 themselves, yet they
// give 36 and 54. The largest accepted extent, 4013, gives 4014, which is 223 times 18.
TEST(FormFormat, EntriesBeginAtTheFirstMultipleOf18AboveTheExtent) {
    struct Case {
        int extent, entries;
    };
    for (const Case& c :
         {Case{18, 36}, Case{35, 36}, Case{36, 54}, Case{40, 54}, Case{4013, 4014}}) {
        EXPECT_EQ(runtime::EntriesOffset(c.extent), c.entries) << c.extent;
    }
    // The accepted range is 18 to 4013, both ends included, so each end is tried together with its
    // neighbour outside.
    EXPECT_FALSE(runtime::ImageExtentAccepted(17));
    EXPECT_TRUE(runtime::ImageExtentAccepted(18));
    EXPECT_TRUE(runtime::ImageExtentAccepted(4013));
    EXPECT_FALSE(runtime::ImageExtentAccepted(4014));
}

TEST(FormFormat, EachTypeKeepsPositionWidthAndHeightWhereItsHeaderSays) {
    struct Case {
        std::uint8_t type;
        int length;
    };
    for (const Case& c : {Case{1, 5}, Case{2, 11}, Case{3, 17}}) {
        runtime::FormHeader header;
        header.type = c.type;
        // The two bytes of the position differ, so a swapped byte order would come back as 0x4001.
        // Width and height differ for the same reason.
        header.position = 0x0140;
        header.width = 33;
        header.height = 7;
        // Types 1 and 2 are given extent 0 and must decode to 0, even though the bytes behind
        // their shorter headers hold 0xEE.
        header.imageExtent = c.type == 3 ? 400 : 0;
        std::uint8_t bytes[30];
        // The fill value shows where the encoder stopped. For type 1 the header takes bytes 0 to
        // 4, so byte 5 must still be 0xEE. The buffer is larger than the longest header, 17 bytes,
        // so that byte exists for each type.
        std::memset(bytes, 0xEE, sizeof bytes);
        ASSERT_EQ(runtime::HeaderLength(c.type), c.length);
        runtime::EncodeFormHeader(header, bytes);
        const runtime::FormHeader back = runtime::DecodeFormHeader(bytes);
        EXPECT_EQ(back.position, 0x0140) << int(c.type);
        EXPECT_EQ(back.width, 33);
        EXPECT_EQ(back.height, 7);
        EXPECT_EQ(back.imageExtent, header.imageExtent);
        EXPECT_EQ(bytes[c.length], 0xEE) << "nothing written past the header";
    }
    // A length of 0 is the answer for a type outside 1 to 3.
    EXPECT_EQ(runtime::HeaderLength(0), 0);
    EXPECT_EQ(runtime::HeaderLength(4), 0);
}

// Turns each character into one cell with the same attribute. The text is a string_view, so a
// caller that needs character 0 among the cells must pass the length itself; a plain literal ends
// at its first 0. The cast keeps codes above 7Fh positive where char is signed.
std::vector<ScreenCell> Cells(std::string_view text, std::uint8_t attribute) {
    std::vector<ScreenCell> cells;
    for (char c : text) cells.push_back({static_cast<std::uint8_t>(c), attribute});
    return cells;
}

TEST(FormFormat, ImageRunsGiveBackEveryCellWithMarkersAsCharacterZero) {
    std::vector<ScreenCell> cells = Cells("AB    C", 0x1E);
    // The length 7 is given because the text starts with character 0. Together with the first row
    // this makes the 14 cells of a 7 by 2 image.
    std::vector<ScreenCell> second = Cells(std::string_view("\0XY\0   ", 7), 0x70);
    // A different attribute in the middle of three blanks keeps them from forming one run: cells
    // 4, 5 and 6 of this row have to come back as 0x70, 0x07, 0x70.
    second[5].attribute = 0x07;
    cells.insert(cells.end(), second.begin(), second.end());
    std::uint8_t image[100];
    const runtime::ImageEncoding encoding =
        runtime::EncodeImage(cells.data(), 7, 2, image, sizeof image);
    // -1 means that no cell was refused. This is an ASSERT because everything below relies on the
    // encoded bytes and their length.
    ASSERT_EQ(encoding.badCell, -1);
    // The markers are stored as 0Ah, never as 0.
    EXPECT_NE(std::find(image, image + encoding.length, runtime::kMarkerByte),
              image + encoding.length);
    // The starting value '?' with attribute 0 occurs nowhere in the source cells, so a cell the
    // walk skips shows up in the comparison.
    std::vector<ScreenCell> back(14, ScreenCell{'?', 0});
    const runtime::ImageWalk walk = runtime::WalkImage(
        image, encoding.length, 7, 2,
        [&](int r, int c, ScreenCell cell) { back[static_cast<std::size_t>(r * 7 + c)] = cell; });
    EXPECT_EQ(back, cells);
    // Besides the cells, the walk reports how it finished: both rows full, the end run seen, and
    // exactly as many bytes consumed as the encoder produced.
    EXPECT_EQ(walk.rowsCompleted, 2);
    EXPECT_TRUE(walk.endRun);
    EXPECT_EQ(walk.bytesUsed, encoding.length);
    EXPECT_EQ(walk.crossingOffset, -1);
}

TEST(FormFormat, LongBlankStretchesBecomeBlankRunsAndShortOnesStayInTheText) {
    struct Case {
        const char* row;
        std::vector<std::uint8_t> runs;
    };
    // A run is attribute, count, then its characters; a 0 in place of the first character makes it
    // a blank run, and the pair 0, 0 ends the image. So {7, 6, 0} is six blanks in attribute 7.
    // This is also why a cell with character 0 needs a substitute byte: at the start of a run it
    // would read as a blank run.
    const Case cases[] = {
        {"   ", {7, 3, 0, 0, 0}},                             // all blank: one blank run
        {"A  B", {7, 4, 'A', ' ', ' ', 'B', 0, 0}},           // two blanks inside: literal
        {"A      B", {7, 1, 'A', 7, 6, 0, 7, 1, 'B', 0, 0}},  // six inside: a blank run
        {"    AB", {7, 4, 0, 7, 2, 'A', 'B', 0, 0}},          // four at the start: a blank run
        {"AB   ", {7, 5, 'A', 'B', ' ', ' ', ' ', 0, 0}},     // three at the end: literal
    };
    for (const Case& c : cases) {
        const std::vector<ScreenCell> cells = Cells(c.row, 0x07);
        std::uint8_t image[64];
        const runtime::ImageEncoding encoding = runtime::EncodeImage(
            cells.data(), static_cast<int>(cells.size()), 1, image, sizeof image);
        EXPECT_EQ(std::vector<std::uint8_t>(image, image + encoding.length), c.runs)
            << '"' << c.row << '"';
    }
}

TEST(FormFormat, RunsLongerThan255CellsAreSplitAndCharacter0AhIsRefused) {
    const std::vector<ScreenCell> wide = Cells(std::string(300, 'W'), 0x07);
    std::uint8_t image[400];
    runtime::ImageEncoding encoding =
        runtime::EncodeImage(wide.data(), 300, 1, image, sizeof image);
    // The count is one byte, so 300 cells become 255 and 45. The first run takes 2 + 255 bytes,
    // which puts the second run's attribute at 257 and its count at 258.
    EXPECT_EQ(image[1], 255);
    EXPECT_EQ(image[2 + 255 + 1], 45);
    // "\n" is 0Ah, the byte that stands for character 0 in the stored image, so it can't also be
    // stored as itself. badCell is the index of the offending cell, here 2.
    std::vector<ScreenCell> bad = Cells("ab\nc", 0x07);
    encoding = runtime::EncodeImage(bad.data(), 4, 1, image, sizeof image);
    EXPECT_EQ(encoding.badCell, 2);
    // The same row needs far more than the 10 bytes of room given here, and the encoder reports
    // that through tooLong.
    encoding = runtime::EncodeImage(wide.data(), 300, 1, image, 10);
    EXPECT_TRUE(encoding.tooLong);
}

TEST(FormFormat, TheHelpTextStarIsStoredAs2Ah00h20h) {
    std::uint8_t entries[2 * runtime::kVariableEntryLength] = {};
    runtime::EncodeHelpText("*", entries);
    EXPECT_TRUE(runtime::IsStarHelp(entries));
    // An entry has 17 bytes behind its kind byte, and the text needs a closing 0. Sixteen
    // characters and the 0 fit in one entry; the seventeenth pushes the 0 into a second.
    EXPECT_EQ(runtime::HelpEntriesFor(16), 1);
    EXPECT_EQ(runtime::HelpEntriesFor(17), 2);
    // Exactly 17 characters fill bytes 1 to 17 of the first entry, so the second holds just its
    // kind byte and the closing 0. The buffer is the one that held the star, which must no longer
    // be recognized.
    runtime::EncodeHelpText("seventeen chars!!", entries);
    EXPECT_FALSE(runtime::IsStarHelp(entries));
    const runtime::HelpText help = runtime::DecodeHelpText(entries, 2);
    EXPECT_EQ(std::string(help.text, help.length), "seventeen chars!!");
    EXPECT_EQ(help.entries, 2);
    EXPECT_TRUE(help.ended);
    EXPECT_EQ(entries[runtime::kVariableEntryLength + 1], 0)
        << "the 0 byte stands in the last entry";
}

// Every value of a field entry a different number, so that two offsets
// mixed up cannot go unseen.
constexpr std::uint8_t kHandMadeField[runtime::kVariableEntryLength] = {
    1, 'P', 'R', 'I', 'C', 'E', ' ', ' ', ' ', ' ', ' ', 0x46, 'R', 'C', 13, 0, 7, 10};

TEST(EntryLayout, AFieldEntryIsReadAndWrittenAtTheBytesTheLoaderUses) {
    const runtime::EntryView field(kHandMadeField);
    EXPECT_TRUE(field.is(runtime::EntryKind::Field));
    EXPECT_EQ(field.name(), "PRICE     ");
    EXPECT_EQ(field.flags(), 0x46);
    EXPECT_TRUE(field.hasFlag(runtime::field_flag::kEnabled));
    EXPECT_FALSE(field.hasFlag(runtime::field_flag::kProtected));
    EXPECT_EQ(field.type(), 'R');
    EXPECT_EQ(field.justification(), 'C');
    EXPECT_EQ(field.length(), 13);
    EXPECT_EQ(field.row(), 7);
    EXPECT_EQ(field.column(), 10);
    // The entry is no array, so its last byte, 10, is a column and the number of occurrences is 0.
    EXPECT_EQ(field.occurrences(), 0);

    std::uint8_t written[runtime::kVariableEntryLength];
    // Decoding and encoding again must reproduce all 18 bytes, so a value lost in either direction
    // shows.
    runtime::EncodeFieldEntry(runtime::DecodeFieldEntry(kHandMadeField), written);
    EXPECT_EQ(Bytes(written, written + sizeof written),
              Bytes(kHandMadeField, kHandMadeField + sizeof kHandMadeField));

    // Each change touches its own byte and no other.
    const runtime::EntryRef changed(written);
    // The flags are byte 11, the row is byte 16 and the column byte 17. With the array mark FFh in
    // the row byte, byte 17 is read as the number of occurrences instead, here 3.
    changed.setFlags(0x66);
    changed.setRow(runtime::kArrayMark);
    changed.setColumn(3);
    Bytes expected(kHandMadeField, kHandMadeField + sizeof kHandMadeField);
    expected[11] = 0x66;
    expected[16] = 0xFF;
    expected[17] = 3;
    EXPECT_EQ(Bytes(written, written + sizeof written), expected);
    EXPECT_TRUE(changed.isArray());
    EXPECT_EQ(changed.occurrences(), 3);
}

TEST(EntryLayout, PositionPairsStandRowThenColumnFromByte1) {
    std::uint8_t entry[runtime::kVariableEntryLength] = {4, 5, 1, 6, 2, 0, 0,  0, 0,
                                                         0, 0, 0, 0, 0, 0, 24, 80};
    const runtime::EntryRef positions(entry);
    // Pair n has its row at byte 1 + 2n and its column right behind it. Pair 7 is therefore at
    // bytes 15 and 16, and setting pair 2 writes bytes 5 and 6.
    EXPECT_EQ(positions.position(0), (runtime::PositionPair{5, 1}));
    EXPECT_EQ(positions.position(1), (runtime::PositionPair{6, 2}));
    EXPECT_EQ(positions.position(7), (runtime::PositionPair{24, 80}));
    positions.setPosition(2, {9, 40});
    EXPECT_EQ(entry[5], 9);
    EXPECT_EQ(entry[6], 40);
}

// Builds a library directory in memory: the magic bytes, zeros up to kDirectoryStart, one encoded
// entry per pair and, unless endEntry is false, an entry of zeros that ends the list. Leaving that
// out lets a test check that the walk stops at the size it is given.
Bytes Directory(const std::vector<std::pair<std::string, std::uint16_t>>& entries,
                bool endEntry = true) {
    Bytes bytes(runtime::kLibraryMagic, runtime::kLibraryMagic + 4);
    bytes.resize(runtime::kDirectoryStart, 0);
    for (const auto& [name, position] : entries) {
        std::uint8_t entry[runtime::kDirectoryEntryLength];
        runtime::EncodeDirectoryEntry(name, position, entry);
        bytes.insert(bytes.end(), entry, entry + sizeof entry);
    }
    if (endEntry) bytes.resize(bytes.size() + runtime::kDirectoryEntryLength, 0);
    return bytes;
}

TEST(FormFormat, MembersAreFoundByBaseNameComparingAtMost12Characters) {
    // ZERO.AID stands before LAST.AID on purpose: an entry with position 0 is no member, but it
    // must not end the walk either, or LAST.AID would not be found.
    const Bytes directory =
        Directory({{"MAIN.AID", 3}, {"TWELVECHARS1", 7}, {"ZERO.AID", 0}, {"LAST.AID", 9}});
    struct Case {
        const char* requested;
        std::uint16_t position;
    };
    const Case cases[] = {
        {"MAIN.AID", 3},     {"C:\\FORMS\\MAIN.AID", 3},
        {"A:MAIN.AID", 3},   {"forms/MAIN.AID", 3},
        {"MAIN.AI", 0},      {"MAIN.AIDS", 0},
        {"TWELVECHARS1", 7}, {"TWELVECHARS1.AID", 7},  // only the first 12 characters count
        {"TWELVECHARS", 0},  {"ZERO.AID", 0},          // position 0 is never a member
        {"LAST.AID", 9},     {"", 0},
    };
    // Drive and directory are dropped before comparing, with either slash. A shorter or longer
    // name is no match, except that "TWELVECHARS1.AID" equals the entry in its first 12
    // characters. A result of 0 means not found.
    for (const Case& c : cases) {
        EXPECT_EQ(
            runtime::FindMember(directory.data(), static_cast<int>(directory.size()), c.requested),
            c.position)
            << c.requested;
    }
}

TEST(FormFormat, ADirectoryWithoutItsEndEntryIsWalkedOnlyAsFarAsItsBytes) {
    const Bytes directory = Directory({{"ONE.AID", 3}, {"TWO.AID", 4}}, false);
    EXPECT_EQ(runtime::FindMember(directory.data(), static_cast<int>(directory.size()), "TWO.AID"),
              4);
    EXPECT_EQ(runtime::FindMember(directory.data(), static_cast<int>(directory.size()), "NONE.AID"),
              0);
    // Cut inside the second entry: only the first is whole.
    EXPECT_EQ(
        runtime::FindMember(directory.data(), static_cast<int>(directory.size()) - 1, "TWO.AID"),
        0);
}

TEST(FormFormat, CheckNamesTheFirstThingTheRuntimeWouldRefuseOrMisread) {
    struct Case {
        const char* fixture;
        FormFault fault;
    };
    const Case cases[] = {
        {"truncated_header.hex", FormFault::TooShort},
        {"exactly_30_bytes.hex", FormFault::TooShort},
        {"extent_17.hex", FormFault::ExtentOutOfRange},
        {"extent_4014.hex", FormFault::ExtentOutOfRange},
        {"extent_18.hex", FormFault::None},
        {"extent_4013.hex", FormFault::None},
        {"type_0.hex", FormFault::BadType},
        {"type_4.hex", FormFault::BadType},
        {"no_end_run.hex", FormFault::ImageIncomplete},
        {"end_run_in_second_row.hex", FormFault::ImageIncomplete},
        {"runs_after_last_row.hex", FormFault::None},
        {"type_2_header.hex", FormFault::None},
    };
    for (const Case& c : cases) {
        // The last argument of CheckForm says whether the end mark is demanded; false leaves it
        // out of these cases.
        const Bytes bytes = testing::HexFixture(c.fixture);
        EXPECT_EQ(runtime::CheckForm(bytes.data(), static_cast<long>(bytes.size()), false).fault,
                  c.fault)
            << c.fixture;
    }
}

TEST(FormFormat, CheckRefusesEntriesOutOfOrderOrTooMany) {
    // The compiled form has three entries: ONE, TWO and the number format that belongs to the
    // integer field TWO. The offsets below count on that order, and each change is made to a fresh
    // copy so that one fault is present at a time.
    Bytes form = testing::Compile(
        "form 3 size 10x1\npicture\nABCDEFGHIJ\nend picture\n"
        "field ONE alpha left 5 at 2,1\nfield TWO integer right 5 at 3,1\n");
    ASSERT_TRUE(runtime::CheckForm(form.data(), static_cast<long>(form.size()), true).ok());
    const long entries = runtime::EntriesOffset(runtime::DecodeFormHeader(form.data()).imageExtent);

    // The end mark is the last byte. Without it the entries are still whole, so the check fails
    // only when the mark is demanded.
    Bytes noEndMark(form.begin(), form.end() - 1);
    EXPECT_TRUE(
        runtime::CheckForm(noEndMark.data(), static_cast<long>(noEndMark.size()), false).ok());
    EXPECT_EQ(runtime::CheckForm(noEndMark.data(), static_cast<long>(noEndMark.size()), true).fault,
              FormFault::EndMarkMissing);

    // Five bytes less removes the end mark and four bytes of the number format entry.
    Bytes cut(form.begin(), form.end() - 5);
    EXPECT_EQ(runtime::CheckForm(cut.data(), static_cast<long>(cut.size()), false).fault,
              FormFault::EntryCut);

    Bytes sameName = form;
    // Byte 1 of the second entry is where its name begins. ONE and TWO have the same length, so
    // replacing three letters makes the names equal.
    std::memcpy(&sameName[static_cast<std::size_t>(entries + 18 + 1)], "ONE", 3);
    EXPECT_EQ(runtime::CheckForm(sameName.data(), static_cast<long>(sameName.size()), false).fault,
              FormFault::DuplicateName);

    Bytes noFormat = form;
    noFormat[static_cast<std::size_t>(entries + 2 * 18)] =
        0;  // TWO's number format becomes the end
    EXPECT_EQ(runtime::CheckForm(noFormat.data(), static_cast<long>(noFormat.size()), false).fault,
              FormFault::NumberFormatMissing);

    Bytes tooLong = form;
    // Byte 14 of an entry is the field length, here that of ONE.
    tooLong[static_cast<std::size_t>(entries + 14)] = 81;
    EXPECT_EQ(runtime::CheckForm(tooLong.data(), static_cast<long>(tooLong.size()), false).fault,
              FormFault::FieldLength);

    // 225 entries: the last one is cut by the 4047 bytes a load reads.
    Bytes many(form.begin(), form.begin() + entries);
    for (int i = 0; i < 225; ++i) {
        runtime::FieldEntry field;
        char name[16];
        // 'F' and a number padded to nine places give ten characters, the full name length, and a
        // different name for each entry. Equal names would bring DuplicateName into play. The 225
        // entries alone take 4050 bytes, more than a load reads.
        std::snprintf(name, sizeof name, "F%-9d", i);
        std::memcpy(field.name, name, runtime::kFieldNameLength);
        std::uint8_t entry[18];
        runtime::EncodeFieldEntry(field, entry);
        many.insert(many.end(), entry, entry + 18);
    }
    many.push_back(0);
    EXPECT_EQ(runtime::CheckForm(many.data(), static_cast<long>(many.size()), false).fault,
              FormFault::TooManyEntries);
}

}  // namespace
}  // namespace wrench
