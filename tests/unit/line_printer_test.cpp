// SPDX-License-Identifier: Apache-2.0
// The line printer's motion: where each byte of a stream leaves its mark.
#include "platform/pdf/line_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrench {
namespace {

using platform::PrintedCell;
using platform::PrintedPage;

using Lines = std::vector<std::string>;

// Keeps each page's lines (trailing blank lines dropped) and its cells.
struct KeptPages final : platform::PageSink {
    // Called once for each finished page. The text is kept for comparing whole pages, and the page
    // itself for tests that look at single cells.
    void page(const PrintedPage& printed) override {
        Lines lines;
        for (int line = 0; line < platform::kPrinterLines; ++line)
            lines.push_back(printed.text(line));
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        // Trailing blank lines are gone by now, but blank lines between printed ones stay:
        // "C\r\n\nD" still gives "C", "", "D". A page with nothing on it becomes an empty list.
        texts.push_back(lines);
        pages.push_back(printed);
    }
    std::vector<Lines> texts;
    std::vector<PrintedPage> pages;
};

// Every call starts with a new sink, so no head position or page carries over from one stream to
// the next. The length is passed along because a stream may hold NUL bytes.
KeptPages LayOut(const std::string& stream) {
    KeptPages kept;
    platform::LayOutLinePrinter(stream.data(), stream.size(), kept);
    return kept;
}

std::string Repeat(const std::string& text, int times) {
    std::string made;
    for (int i = 0; i < times; ++i) made += text;
    return made;
}

// A page is listed as its lines, so {{}} is one page without lines, while {{"A"}, {}, {"B"}} is
// three pages with the middle one blank.
struct MotionCase {
    const char* what;
    std::string stream;
    std::vector<Lines> pages;
};

TEST(LinePrinter, PutsEachCharacterWhereTheHeadHasMoved) {
    const Lines fullPage(66, "A");
    // The head goes on counting past the margin. After 82 blanks, four BS bring it to 82 - 4 = 78,
    // so Y follows 78 blanks; a head stopped at 80 would put it at 76. Ten TABs reach 80, just off
    // the page, and their Y is lost.
    const MotionCase cases[] = {
        {"TAB to the next stop of 8",
         "A\tB\r\n12345678\tC\r\n\t\tD",
         {{"A       B", "12345678        C", "                D"}}},
        {"LF alone starts the line at column 1", "AB\nC\r\n\nD", {{"AB", "C", "", "D"}}},
        {"BS never before column 1", "\b\bA\b\b\bB", {{"A"}}},
        {"BS then TAB", "ABCDEFGHIJ\b\b\tX", {{"ABCDEFGHIJ      X"}}},
        {"unknown controls take no column",
         std::string("\0\a\x1b\x7f\x0b\x0e", 6) + "A\x1f" + "B",
         {{"AB"}}},
        {"bytes above 7Fh print as ?", "\x80x\xff", {{"?x?"}}},
        {"nothing past column 80",
         Repeat("X", 85) + "\r\n" + Repeat("\t", 10) + "Y",
         {{Repeat("X", 80)}}},
        {"BS from past the margin comes back onto the page",
         Repeat(" ", 82) + "\b\b\b\bY",
         {{Repeat(" ", 78) + "Y"}}},
        {"an empty stream is one blank page", "", {{}}},
        {"a lone FF is one blank page", "\f", {{}}},
        {"a last FF gives no blank page", "A\f", {{"A"}}},
        {"FF FF gives a blank page between", "A\f\fB", {{"A"}, {}, {"B"}}},
        {"FF starts its page at column 1", "ABC\fD", {{"ABC"}, {"D"}}},
        {"a 67th line starts a new page", Repeat("A\r\n", 66) + "B", {fullPage, {"B"}}},
        {"FF right after a page ran over is that page's start",
         Repeat("A\r\n", 66) + "\fB",
         {fullPage, {"B"}}},
        {"a second FF after a page ran over is a blank page",
         Repeat("A\r\n", 66) + "\f\fB",
         {fullPage, {}, {"B"}}},
        {"FF after blank lines on a page that ran over ends it",
         Repeat("A\r\n", 66) + "\r\n\fB",
         {fullPage, {}, {"B"}}},
        {"a trailing run-over page nothing is on is no page",
         Repeat("A\n", 66) + "\n\n",
         {fullPage}},
    };
    for (const MotionCase& c : cases) EXPECT_EQ(LayOut(c.stream).texts, c.pages) << c.what;
}

TEST(LinePrinter, StrikesOverWithCrAndBsAndUnderlinesWithAnUnderscore) {
    // "TOTAL" underlined by CR, "Name" by BS after each letter, a bare
    // underscore line, a letter struck twice, and one struck over another.
    const KeptPages kept =
        LayOut("TOTAL\r_____\r\nN\b_a\b_m\b_e\b_\r\n   ____\r\nBB\bB\r\nOX\b\b/");
    // An assertion that stops the test, since the first page is indexed next.
    ASSERT_EQ(kept.pages.size(), 1U);
    const PrintedPage& page = kept.pages[0];
    EXPECT_EQ(kept.texts[0], (Lines{"TOTAL", "Name", "   ____", "BB", "OX"}));
    // Column 5 is one past the end of "TOTAL", so the loop also checks that neither the letters
    // nor the underline run on.
    for (int column = 0; column < 6; ++column) {
        const PrintedCell& total = page.cell(0, column);
        EXPECT_EQ(total.underscore, column < 5) << column;
        // The underscore is a flag beside the glyphs and does not add to the count: an underlined
        // T is still one glyph.
        EXPECT_EQ(total.count, column < 5 ? 1 : 0) << column;
        EXPECT_EQ(page.cell(1, column).underscore, column < 4) << column;
        EXPECT_EQ(page.cell(2, column).underscore, column >= 3) << column;
        EXPECT_EQ(page.cell(2, column).count, 0) << column;
    }
    EXPECT_EQ(page.cell(3, 1).count, 1);  // the same letter twice is one mark
    const PrintedCell& crossed = page.cell(4, 0);
    // Two BS take the head from column 2 back to 0, so the slash lands on the O. Both glyphs are
    // kept in the order struck, and the text of the line shows the first.
    ASSERT_EQ(crossed.count, 2);
    EXPECT_EQ(std::string(crossed.glyphs.data(), 2), "O/");
    EXPECT_FALSE(crossed.underscore);
    // A blank struck over a character leaves it as it was.
    EXPECT_EQ(LayOut("AB\r  ").texts[0], (Lines{"AB"}));
}

}  // namespace
}  // namespace wrench
