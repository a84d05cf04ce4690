// SPDX-License-Identifier: Apache-2.0
// formc: reading sources (and saying where and why one is wrong), refusing
// what the runtime would refuse or misread, decompiling back to a source that
// builds the same bytes, showing a form as "USE" draws it, packing libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/screen_dump.h"
#include "tests/unit/form_test_support.h"
#include "tools/formc/form_views.h"
#include "tools/formc/source_text.h"

namespace wrench {
namespace {

using testing::Bytes;
using testing::Compile;

// Compiles the source and turns a FormError into "line:column: message", so that a test can check
// place and reason in one string. A source that compiles gives "no error"; an exception of another
// type is not caught here and fails the calling test.
std::string ErrorOf(const std::string& source) {
    try {
        Compile(source);
    } catch (const formc::FormError& error) {
        return std::to_string(error.place().line) + ":" + std::to_string(error.place().column) +
               ": " + error.what();
    }
    return "no error";
}

const std::string kHead = "form 3 size 10x2\npicture\n0123456789\nabcdefghij\nend picture\n";

TEST(FormCompiler, AMistakeNamesItsLineAndColumnAndSaysWhy) {
    struct Case {
        std::string source;
        std::string where;
        std::string why;
    };
    // Columns count from 1: in "field A alpha left 81 at 1,1" the 81 starts at column 20. When
    // min=9 and max=3 clash, the place is that of min=, column 32. Two limits worked out: a field
    // of 5 at 25,78 needs columns 78 to 82 of the last row, and a form 3 high at row 24 needs rows
    // 24 to 26.
    const Case cases[] = {
        {"colour a red\n", "1:1", "begins with its form line"},
        {"form 4\n", "1:6", "the form type 4 is outside 1 to 3"},
        {"form 3 size 10\n", "1:13", "WIDTHxHEIGHT"},
        {"form 3 size 81x2\n", "1:13", "the width 81 is outside 1 to 80"},
        {"form 1\npicture\nab\tc\nend picture\n", "3:3", "a tab has no width"},
        {"form 1\npicture\nab◙c\nend picture\n", "3:3", "menu marker"},
        {"form 1\npicture\nab😀\nend picture\n", "3:3", "not in code page 437"},
        {"form 1\npicture\nabc\n", "2:1", "no \"end picture\" line"},
        {"form 1 size 3x2\npicture\nabc\nend picture\n", "4:1",
         "the picture has 1 rows; the form is 2 rows high"},
        {"form 1 size 3x1\npicture\nabcd\nend picture\n", "3:4", "wider than the form's 3 cells"},
        {"form 1 size 3x1\npicture\nabc\nend picture\npaint\n z\nend paint\n", "6:2",
         "the paint letter z has no colour line"},
        {"form 1 size 3x1\ncolour a yellow on white\n", "2:10",
         "background is one of the eight dark colours"},
        {"form 1 size 3x1\ncolour a purple\n", "2:10", "\"purple\" is not a colour"},
        {"form 1 size 3x1\nregion 1,1 to 2,2 a\npicture\nabc\nend picture\ncolour a red\n", "2:19",
         "reaches beyond the form"},
        {"form 1 size 3x1\nfield A alpha left 3 at 1,1\n", "2:1", "only a type 3 form has fields"},
        {kHead + "field A alpha left 81 at 1,1\n", "6:20", "the length 81 is outside 1 to 80"},
        {kHead + "field lower alpha left 5 at 1,1\n", "6:7", "may hold capitals"},
        {kHead + "field ELEVENCHARS alpha left 5 at 1,1\n", "6:7", "1 to 10 characters"},
        {kHead + "field A alpha left 5 at 1,1\nfield A alpha left 5 at 2,1\n", "7:7",
         "defined twice"},
        {kHead + "field A blob left 5 at 1,1\n", "6:9", "\"blob\" is not a field type"},
        {kHead + "field A alpha left 5 at 26,1\n", "6:25", "the row 26 is outside 1 to 25"},
        {kHead + "field A alpha left 5 at 25,78\n", "6:25", "runs past the end of the screen"},
        {kHead + "field A alpha left 5 at 1,1 digits=3\n", "6:29",
         "belongs to integer and real fields only"},
        {kHead + "field A listed left 5 at 1,1\n", "6:1", "needs its list"},
        {kHead + "field A listed left 5 at 1,1 allowed=\"ABCDEFGHIJKLMNOPQ\"\n", "6:30",
         "1 to 16 characters"},
        {kHead + "field A alpha left 5 at 1,1 help=\"" + std::string(80, 'h') + "\"\n", "6:29",
         "at most 79 characters; this one has 80"},
        {kHead + "field A alpha left 5 at 1,1 help=\"open\n", "6:29", "not closed"},
        {kHead + "field A alpha left 5 at 1,1 loud\n", "6:29", "neither a flag"},
        {kHead + "field A integer right 5 at 1,1 min=9 max=3\n", "6:32", "min= is above max="},
        {kHead + "field A integer right 5 at 1,1 max=40000\n", "6:32", "-32768 to 32767"},
        {kHead + "field A real right 9 at 1,1 digits=3 max=1234.5\n", "6:38",
         "more integer digits"},
        {kHead + "field A real right 9 at 1,1 max=1e5\n", "6:29", "a decimal number"},
        {kHead + "field A real right 9 at 1,1 decimals=2 max=99.995\n", "6:40", "more decimals"},
        {"form 1 at 24,1 size 3x3\npicture\nabc\nabc\nabc\nend picture\n", "1:1",
         "does not fit on the screen"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.source);
        // The colon is compared along with the place, so that an error at 6:20 does not pass for a
        // wanted 6:2. The answer "no error" compares unequal as well.
        EXPECT_EQ(error.substr(0, c.where.size() + 1), c.where + ":") << c.source << "\n" << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.source << "\n" << error;
    }
}

TEST(FormCompiler, ABinaryFileIsNotAFormSource) {
    const Bytes form = Compile(kHead);
    // The length is given because a string made from the bare literal would end at the NUL inside
    // it. 14 bytes before the NUL, the NUL itself and 6 bytes after it make 21.
    const std::string nul("form 3\n# a NUL\0 byte\n", 21);
    // A compiled form, UTF-16 text with its byte order mark, and plain text with one NUL. The
    // UTF-16 literal is split because \xFE followed directly by an f would be read as one longer
    // hex escape; its 10 bytes are the mark and four characters of 2 bytes.
    for (const std::string& text : {std::string(form.begin(), form.end()),
                                    std::string("\xFF\xFE"
                                                "f\0o\0r\0m\0",
                                                10),
                                    nul}) {
        // Place 0:0 belongs to the file as a whole, as real lines and columns count from 1.
        EXPECT_NE(ErrorOf(text).find("0:0: not a form source"), std::string::npos) << ErrorOf(text);
    }
    // A character that a look at the first bytes cuts in two is still text.
    const std::string comment = "#" + std::string(1022, 'x') + "\xC3\xA9\n";
    // The # and the 1022 x fill 1023 bytes, so the two bytes of the accented letter are bytes 1024
    // and 1025, on either side of a 1024-byte limit.
    EXPECT_EQ(ErrorOf(comment + kHead), "no error");
}

TEST(FormCompiler, MessagesQuoteAtMost40CharactersOfTheText) {
    EXPECT_EQ(formc::Quoted("short"), "\"short\"");
    EXPECT_EQ(formc::Quoted(std::string(40, 'a')), "\"" + std::string(40, 'a') + "\"");
    EXPECT_EQ(formc::Quoted(std::string(41, 'a')), "\"" + std::string(40, 'a') + "...\"");
    std::string accents;
    for (int i = 0; i < 45; ++i) accents += "\xC3\xA9";
    // The limit counts characters, not bytes: of 45 letters of 2 bytes, 40 are kept, which is 80
    // bytes. A cut at 40 bytes would keep 20 letters.
    EXPECT_EQ(formc::Quoted(accents), "\"" + accents.substr(0, 80) + "...\"") << "characters";
    const std::string word(500, 'w');
    // The long word stands after the form type, as a statement, as a field name, as a field option
    // and as a colour, so that the messages of several parts of the reader are held to the limit.
    for (const std::string& source :
         {"form 3 " + word + " 1\n", "form 1\n" + word + "\n",
          std::string(kHead).append("field A ").append(word).append(" left 5 at 1,1\n"),
          std::string(kHead).append("field A alpha left 5 at 1,1 ").append(word).append("\n"),
          "form 1\ncolour a " + word + "\n"}) {
        const std::string error = ErrorOf(source);
        EXPECT_NE(error.find(std::string(40, 'w') + "...\""), std::string::npos) << error;
        // The word alone has 500 characters, so a message that also carried it whole would go far
        // beyond 200, even with a shortened quote beside it.
        EXPECT_LT(error.size(), 200u) << error;
    }
}

TEST(FormCompiler, AFormFileNameIsEightDotThree) {
    for (const char* name : {"DEMOFORM.AID", "build/forms/a.aid", "A.B", "NAME.", "C:\\X\\Y.AID"})
        EXPECT_EQ(formc::NotEightDotThree(name), "") << name;
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        {"CUSTOMERS.AID", "before the dot has 9 characters"},
        {"dir/LONGERNAME.AID", "before the dot has 10 characters"},
        {".AID", "before the dot has 0 characters"},
        {"DEMO.AIDX", "extension has 4 characters"},
        {"DEMOFORM", "no dot"},
        {"A.B.C", "more than one dot"},
        {"MY FORM.AID", "a blank or a comma"},
        {"A,B.AID", "a blank or a comma"},
    };
    for (const Case& c : cases)
        EXPECT_NE(formc::NotEightDotThree(c.name).find(c.why), std::string::npos)
            << c.name << ": " << formc::NotEightDotThree(c.name);
}

TEST(FormCompiler, AnImageTooLongForItsExtentIsRefused) {
    // Every cell in an attribute of its own: 3 bytes a cell, far beyond 3996.
    std::string source =
        "form 3 size 80x24\ncolour a yellow on blue\ncolour b red on black\npicture\n";
    for (int r = 0; r < 24; ++r) source += std::string(80, 'x') + "\n";
    source += "end picture\npaint\n";
    for (int r = 0; r < 24; ++r) {
        // Letters alternate within a row, and a row ends in b where the next begins with a, so no
        // two neighbouring cells share a colour and no run is longer than one cell. 1920 cells of
        // 3 bytes make 5760.
        for (int c = 0; c < 80; ++c) source += (c % 2 == 0) ? 'a' : 'b';
        source += "\n";
    }
    source += "end paint\n";
    // The place is the picture line, the fourth after the form line and two colour lines, because
    // the image as a whole is too long and no single row is at fault.
    EXPECT_NE(ErrorOf(source).find("4:1: the image takes"), std::string::npos) << ErrorOf(source);
    EXPECT_NE(ErrorOf(source).find("outside 18 to 4013"), std::string::npos);
    // The same picture as type 1 meets another limit: such a form has no entries behind its image,
    // and the message speaks of the offset where the image must end.
    source.replace(0, 6, "form 1");
    EXPECT_NE(ErrorOf(source).find("must end before offset 4030"), std::string::npos)
        << ErrorOf(source);
}

TEST(FormCompiler, MoreThan224EntriesAreRefusedAtTheFieldThatNeedsThem) {
    std::string source = kHead;
    for (int i = 0; i < 112; ++i)
        source += "field F" + std::to_string(i) + " integer right 3 at 1,1\n";
    EXPECT_NO_THROW(Compile(source)) << "112 fields of 2 entries each: 224";
    source += "field LAST alpha left 3 at 1,1\n";
    EXPECT_EQ(ErrorOf(source).substr(0, 6), "118:1:") << ErrorOf(source);
    EXPECT_NE(ErrorOf(source).find("more than 224 variable entries"), std::string::npos);
}

TEST(FormCompiler, SmallImageOnlyFormsArePaddedSoTheRuntimeTakesThem) {
    const Bytes tiny = Compile("form 1 size 2x1\npicture\nab\nend picture\n");
    // 31 bytes is the shortest file the runtime takes: its tests refuse one of exactly 30.
    EXPECT_EQ(tiny.size(), 31u);
    const Bytes typeTwo = Compile("form 2 size 2x1\npicture\nab\nend picture\n");
    EXPECT_EQ(typeTwo.size(), 31u);
    EXPECT_EQ(typeTwo[0], 2);
}

// Goes from bytes to a design, to source text and back to bytes. Callers compare bytes, not
// sources, so the written source may differ from the one a form was first built from.
Bytes RoundTrip(const Bytes& bytes) {
    const std::string source = formc::WriteFormSource(formc::DecompileForm(bytes), "test");
    return Compile(source);
}

// Looks at the folder itself, not at folders inside it, and in no particular order. A folder that
// cannot be opened throws.
std::vector<std::filesystem::path> SourcesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".form") sources.push_back(entry.path());
    }
    return sources;
}

TEST(FormCompiler, DecompilingAndBuildingAgainGivesTheSameBytesForEveryForm) {
    std::vector<std::filesystem::path> sources =
        SourcesIn(testing::SourcePath("tests/fixtures/forms"));
    const std::vector<std::filesystem::path> samples = SourcesIn(testing::SourcePath("forms"));
    sources.insert(sources.end(), samples.begin(), samples.end());
    // Without this check, folders with no sources in them would let the loop below run zero times
    // and the test pass.
    ASSERT_GE(sources.size(), 5u);
    for (const std::filesystem::path& path : sources) {
        const Bytes text = testing::ReadFile(path);
        const Bytes bytes = Compile(std::string(text.begin(), text.end()));
        EXPECT_EQ(RoundTrip(bytes), bytes) << path;
    }
}

TEST(FormCompiler, ManyColoursAndUnusualValuesSurviveTheRoundTrip) {
    // The design is filled in by hand and not read from a source, so that it can hold values a
    // source would hardly spell, such as the justification Q.
    formc::FormDesign design;
    design.type = 3;
    // The position is twice the cell number. Cell 81, counted from 0 in rows of 80, is row 2,
    // column 2.
    design.position = 2 * 81;
    design.width = 70;
    design.height = 2;
    // The 70 x 2 cells get 140 different attributes, 0 to 139, more than there are capital and
    // small letters together. Characters run from 1 to 140, but code 10 is the menu marker sign
    // that a picture refuses, so x takes its place.
    for (int i = 0; i < 140; ++i)
        design.cells.push_back(
            {static_cast<std::uint8_t>(i + 1 == 10 ? 'x' : i + 1), static_cast<std::uint8_t>(i)});
    design.cells[5].character = 0;     // a marker
    design.cells[6].character = 0xFF;  // the invisible blank
    formc::FieldDesign field;
    field.name = "ODD-1";
    field.type = 'R';
    field.justification = 'Q';
    field.length = 12;
    // 0x81 sets bits 0 and 7. Bit 0 comes out in the source as the flag bit0, checked at the end
    // of the test.
    field.flags = 0x81 | runtime::field_flag::kEnabled;
    field.positions = {{3, 4}};
    field.hasFormat = true;
    field.format.signStyle = 2;
    field.format.separator = '\'';
    field.format.integerDigits = 6;
    field.format.decimals = 3;
    field.minimum = "-0.5";
    field.format.minimumApplies = true;
    field.help = "Quote \" and backslash \\ and \xE9t\xE9";
    design.fields.push_back(field);
    formc::FieldDesign list;
    list.name = "LIST";
    list.type = 'C';
    list.positions = {{4, 1}};
    list.allowed = std::string("\x8E\xA5+-", 4);
    design.fields.push_back(list);
    const Bytes bytes = formc::CompileForm(design);
    EXPECT_EQ(RoundTrip(bytes), bytes);
    const std::string source = formc::WriteFormSource(formc::DecompileForm(bytes), "odd");
    // The bytes 0x8E and 0xA5 of the allowed list are written as \a and \d; the plain characters +
    // and - stay as they are.
    EXPECT_NE(source.find("allowed=\"\\a\\d+-\""), std::string::npos) << source;
    EXPECT_NE(source.find("bit0"), std::string::npos);
}

TEST(FormCompiler, DecompileRefusesWhatTheRuntimeWouldRefuseOrMisread) {
    // An extent one above the limit of 4013, an image without an end run, and a file one byte too
    // short. The runtime does load the second, but it then draws on to where the bytes end, so it
    // counts as misread.
    for (const char* fixture : {"extent_4014.hex", "no_end_run.hex", "exactly_30_bytes.hex"}) {
        EXPECT_THROW(formc::DecompileForm(testing::HexFixture(fixture)), formc::FormError)
            << fixture;
    }
}

TEST(FormCompiler, ShowDrawsWhatUseDrawsOnAFreshScreen) {
    const Bytes form = testing::HexFixture("wide_form_wraps.hex");
    testing::TemporaryDirectory directory;
    testing::WriteFile("WIDE.AID", form);
    testing::FormHarness h;
    h.send("USE,WIDE.AID");
    // The runtime's own screen after USE is the expected value, so a change in how the loader
    // draws has to be made in ShowForm as well.
    EXPECT_EQ(formc::ShowForm(form, false), platform::ScreenText(h.console));
    EXPECT_THROW(formc::ShowForm(testing::HexFixture("type_4.hex"), false), formc::FormError);
    const std::string coloured = formc::ShowForm(
        Compile("form 1 size 1x1\ncolour a light red on blue blink\npicture\nX\nend picture\n"),
        true);
    // A screen attribute has blue as 1 and red as 4, ANSI has red as 1 and blue as 4: light red
    // becomes 91 and blue behind it 44. The sequence is 12 bytes long and the X is the 13th.
    EXPECT_EQ(coloured.substr(0, 13), "\x1b[0;91;44;5mX") << "red and blue swap their numbers";
}

TEST(FormCompiler, ALibraryPutsEachMemberAtAMultipleOf16BehindItsDirectory) {
    const Bytes one = Compile("form 1 size 3x1\npicture\none\nend picture\n");
    const Bytes two = Compile(kHead + "field A alpha left 3 at 1,1\n");
    // The folder is dropped and the name put in capitals, which is why dir/one.aid is found below
    // as ONE.AID.
    const Bytes library = testing::Library({{"dir/one.aid", one}, {"TWO.AID", two}});
    ASSERT_TRUE(runtime::BeginsAsLibrary(library.data(), static_cast<int>(library.size())));
    const std::uint16_t first =
        runtime::FindMember(library.data(), static_cast<int>(library.size()), "ONE.AID");
    const std::uint16_t second =
        runtime::FindMember(library.data(), static_cast<int>(library.size()), "TWO.AID");
    // FindMember answers in units of 16 bytes, the size of a directory entry: 3 entries of 16 make
    // 48, and 48 / 16 is 3. Callers multiply by 16 to get the byte offset.
    EXPECT_EQ(first, 3) << "the directory of 2 entries and the end entry fills 48 bytes";
    EXPECT_EQ(Bytes(library.begin() + first * 16,
                    library.begin() + first * 16 + static_cast<long>(one.size())),
              one);
    EXPECT_EQ(second * 16 % 16, 0);
    // Nothing follows the last member, so it can be compared up to the end of the library; the
    // first is compared by its own size, as filling may stand behind it.
    EXPECT_EQ(Bytes(library.begin() + second * 16, library.end()), two);
    // Entries count from 0, so index 2 is already the end entry.
    EXPECT_EQ(runtime::DirectoryEntry(library.data(), static_cast<int>(library.size()), 2),
              nullptr);
}

TEST(FormCompiler, ALibraryRefusesWhatTheRuntimeCouldNotFindOrRead) {
    const Bytes form = Compile(kHead + "field A alpha left 3 at 1,1\n");
    // The last byte of a type 3 form is its end mark. Without it, a reader of a member in the
    // middle of a library would run on into the next member; the last member simply ends with the
    // file.
    const Bytes noEndMark(form.begin(), form.end() - 1);
    // Gives the message of the refusal, or an empty string when the library was built.
    auto refusal = [](const std::vector<std::pair<std::string, Bytes>>& members) -> std::string {
        try {
            testing::Library(members);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    };
    EXPECT_EQ(refusal({{"A.AID", form}, {"B.AID", noEndMark}}), "")
        << "the last member needs no end mark";
    EXPECT_NE(refusal({{"B.AID", noEndMark}, {"A.AID", form}})
                  .find("B.AID: the entries are not followed by the end mark"),
              std::string::npos);
    EXPECT_NE(refusal({{"A.AID", form}, {"x/a.aid", form}}).find("a second member named A.AID"),
              std::string::npos);
    // The name has 13 characters; 12 is 8, the dot and 3.
    EXPECT_NE(refusal({{"THIRTEENCHARS", form}}).find("1 to 12 characters"), std::string::npos);
    EXPECT_NE(refusal({{"BAD.AID", testing::HexFixture("extent_4014.hex")}}).find("extent"),
              std::string::npos);
    std::vector<std::pair<std::string, Bytes>> many;
    // The numbers keep the names apart, so the rule against a second member of the same name does
    // not interfere with the count.
    for (int i = 0; i < 199; ++i) many.push_back({std::to_string(i) + ".AID", form});
    EXPECT_EQ(refusal(many), "") << "199 members fit the directory";
    many.push_back({"LAST.AID", form});
    EXPECT_NE(refusal(many).find("at most 199 members"), std::string::npos);
}

}  // namespace
}  // namespace wrench
