// SPDX-License-Identifier: Apache-2.0
// Printer streams as PDF: the pages read back by pdftotext and pdftoppm, the
// same bytes every time, the files, and the spool folder's PDF beside each job.
#include "tests/support/printout_pdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/pdf/line_printer_pdf.h"
#include "platform/pdf/spool_pdf.h"
#include "platform/printer/printer.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

namespace fs = std::filesystem;
using testing::PageLines;
using testing::ScratchFolder;

std::string NumberedLines(int from, int to) {
    std::string lines;
    for (int n = from; n <= to; ++n) lines += "Line " + std::to_string(n) + "\r\n";
    return lines;
}

PageLines NumberedPage(int from, int to) {
    PageLines lines;
    for (int n = from; n <= to; ++n) lines.push_back("Line " + std::to_string(n));
    return lines;
}

// What a job sheet does: a heading placed with TABs, a heading underlined
// by CR, a word underlined by BS, a bare underscore line, the characters
// PDF and markup escape, then FF and a page that runs over into a third.
const std::string kJobSheet =
    "ACME REPAIR\t\t\t\t\tWork order:\t12345\r\n"
    "\r\n"
    "Customer:\tJ. Smith (555) 010-2233\r\n"
    "Problem:\tNo power & <no> \"display\" \\ 'fuse' `x`\r\n"
    "\r\n"
    "Parts\t\t\t\tQty\tPrice\r_____\t\t\t\t___\t_____\r\n"
    "Fuse 5A\t\t\t\t  1\t  1.50\r\n"
    "Total\b\b\b\b\b_____\r\n"
    "Signature: ____________________\r\n"
    "\f" +
    NumberedLines(1, 70);

const std::vector<PageLines> kJobSheetPages = {
    {
        "ACME REPAIR                                     Work order:     12345",
        "",
        "Customer:       J. Smith (555) 010-2233",
        "Problem:        No power & <no> \"display\" \\ 'fuse' `x`",
        "",
        "Parts                           Qty     Price",
        "Fuse 5A                           1       1.50",
        "Total",
        "Signature: ____________________",
    },
    NumberedPage(1, 66),
    NumberedPage(67, 70),
};

std::string Render(const std::string& stream, const std::string& pdfPath) {
    std::string error;
    EXPECT_TRUE(
        platform::RenderLinePrinterPdf(stream.data(), stream.size(), pdfPath.c_str(), error))
        << error;
    return testing::FileBytes(pdfPath);
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(PrintoutPdf, ALinePrinterStreamLandsOnItsLinesAndColumnsOfLetterPages) {
    testing::ExpectPrintedPages(kJobSheet, kJobSheetPages);
}

TEST(PrintoutPdf, AnUnderscoreStruckOverTextDrawsAContinuousLineUnderItAndTheTextStays) {
    const ScratchFolder folder;
    const std::string pdf = folder / "sheet.pdf";
    Render(kJobSheet, pdf);
    const testing::PageImage page = testing::PdfPageImage(pdf, 1, 144);
    ASSERT_EQ(page.width, 1224);  // 8.5 x 11 in at 144 dots an inch
    ASSERT_EQ(page.height, 1584);
    // At 144 dpi a column is 14.4 dots from 36, and line L's baseline is at
    // 24L - 6, its drawn underline at 24L - 4. A bare underscore is a glyph,
    // drawn where the viewer's font puts it: somewhere below the baseline.
    enum Ink { Underline, NoUnderline, UnderscoreGlyph };
    auto expectUnder = [&](int line, int first, int last, Ink ink) {
        const int top = 24 * line - (ink == UnderscoreGlyph ? 6 : 5);
        const int bottom = 24 * line - (ink == UnderscoreGlyph ? 1 : 3);
        const int from = static_cast<int>(36 + 14.4 * first) + 2;
        const int to = static_cast<int>(36 + 14.4 * (last + 1)) - 2;
        for (int x = from; x <= to; ++x) {
            int darkest = 255;
            for (int y = top; y <= bottom; ++y) darkest = std::min(darkest, page.at(x, y));
            if (ink == NoUnderline) {
                ASSERT_GT(darkest, 200) << "line " << line << " x " << x;
            } else {
                ASSERT_LT(darkest, 128) << "line " << line << " x " << x;
            }
        }
    };
    expectUnder(6, 0, 4, Underline);     // Parts, by CR
    expectUnder(6, 5, 31, NoUnderline);  // the TABs between
    expectUnder(6, 32, 34, Underline);   // Qty
    expectUnder(6, 40, 44, Underline);   // Price
    expectUnder(8, 0, 4, Underline);     // Total, by BS
    expectUnder(7, 0, 6, NoUnderline);   // Fuse 5A
    expectUnder(3, 0, 8, NoUnderline);   // Customer:
    expectUnder(9, 11, 30, UnderscoreGlyph);
    // The text over the lines is still read (ExpectPrintedPages shows it all).
    EXPECT_EQ(testing::PdfPageLines(pdf)[0][7], "Total");
}

TEST(PrintoutPdf, TheSameStreamGivesTheSameBytesEveryTime) {
    const ScratchFolder folder;
    const std::string first = Render(kJobSheet, folder / "first.pdf");
    const std::string second = Render(kJobSheet, folder / "second.pdf");
    ASSERT_EQ(first.substr(0, 5), "%PDF-");
    EXPECT_TRUE(first == second) << "two renders differ";
    // Nothing of the moment is written: no dates, no document id.
    for (const char* changing : {"/CreationDate", "/ModDate", "/ID"})
        EXPECT_EQ(first.find(changing), std::string::npos) << changing;
}

TEST(PrintoutPdf, APdfIsWrittenWholeOrNotAtAllAndFileFailuresAreNamed) {
    const ScratchFolder folder;
    std::string error;
    auto renderTo = [&](const std::string& path) {
        return platform::RenderLinePrinterPdf("x", 1, path.c_str(), error);
    };
    // An older PDF is replaced whole.
    testing::WriteFile(folder / "out.pdf", "old");
    EXPECT_TRUE(renderTo(folder / "out.pdf")) << error;
    EXPECT_EQ(testing::FileBytes(folder / "out.pdf").substr(0, 5), "%PDF-");

    EXPECT_FALSE(renderTo(folder / "missing/out.pdf"));
    EXPECT_EQ(error, folder / "missing/out.pdf" + ": No such file or directory");
    fs::create_directory(folder / "taken.pdf");
    EXPECT_FALSE(renderTo(folder / "taken.pdf"));
    EXPECT_EQ(error, folder / "taken.pdf" + ": Is a directory");
    // No half-written file is left behind.
    EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"out.pdf", "taken.pdf"}));

    // A saved stream that cannot be read: missing, a folder, a FIFO (refused, not waited on).
    ASSERT_EQ(::mkfifo((folder / "fifo.prn").c_str(), 0600), 0);
    const std::pair<const char*, const char*> unreadable[] = {
        {"none.prn", "No such file or directory"},
        {"taken.pdf", "Is a directory"},
        {"fifo.prn", "not a regular file"},
    };
    for (const auto& [name, reason] : unreadable) {
        const std::string stream = folder / name;
        EXPECT_FALSE(
            platform::RenderLinePrinterFile(stream.c_str(), (folder / "x.pdf").c_str(), error));
        EXPECT_EQ(error, stream + ": " + reason);
    }
    EXPECT_FALSE(fs::exists(folder / "x.pdf"));
}

TEST(PrintoutPdf, APdfGoesBesideItsStreamWithTheExtensionReplaced) {
    const std::pair<const char*, const char*> cases[] = {
        {"print/0007.prn", "print/0007.pdf"}, {"JOB.PRN", "JOB.pdf"},           {"job", "job.pdf"},
        {"a.b/job", "a.b/job.pdf"},           {"/tmp/job.txt", "/tmp/job.pdf"},
    };
    for (const auto& [stream, pdf] : cases) EXPECT_EQ(platform::PdfPathBeside(stream), pdf);
}

std::unique_ptr<platform::Printer> Spool() {
    std::string error;
    std::unique_ptr<platform::Printer> printer = platform::OpenPrinter("", error);
    EXPECT_NE(printer, nullptr) << error;
    return printer;
}

void PrintJob(platform::Printer& printer, const std::string& job) {
    printer.write(job.data(), job.size());
    std::string error;
    EXPECT_TRUE(printer.flush(error)) << error;
}

TEST(SpoolPdfs, EachSpoolJobGetsItsPdfBesideItUntilTheyAreTakenAway) {
    testing::TemporaryDirectory folder;
    const auto printer = Spool();
    std::vector<std::string> problems;
    {
        platform::SpoolPdfs pdfs(*printer);
        pdfs.reportTo([&](const char* problem) { problems.emplace_back(problem); });
        PrintJob(*printer, "JOB ONE\r\n\fPAGE\tTWO");
        PrintJob(*printer, "second");
    }
    PrintJob(*printer, "after");
    EXPECT_EQ(testing::FileBytes("print/0001.prn"), "JOB ONE\r\n\fPAGE\tTWO");
    EXPECT_EQ(testing::PdfPageLines("print/0001.pdf"),
              (std::vector<PageLines>{{"JOB ONE"}, {"PAGE    TWO"}}));
    EXPECT_EQ(testing::PdfPageLines("print/0002.pdf"), (std::vector<PageLines>{{"second"}}));
    EXPECT_EQ(Names("print"),
              (std::set<std::string>{"0001.prn", "0001.pdf", "0002.prn", "0002.pdf", "0003.prn"}));
    EXPECT_TRUE(problems.empty());
}

TEST(SpoolPdfs, APdfThatCannotBeMadeIsReportedAndTheJobStays) {
    testing::TemporaryDirectory folder;
    const auto printer = Spool();
    platform::SpoolPdfs pdfs(*printer);
    fs::create_directories("print/0100.pdf");
    testing::WriteFile("print/0100.prn", "kept");
    const std::string prn = fs::absolute("print/0100.prn").string();

    // With no reporter yet, the problem goes to standard error.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(pdfs.render(prn.c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "wrench: PDF not made: print/0100.pdf: Is a directory\n");

    std::vector<std::string> problems;
    pdfs.reportTo([&](const char* problem) { problems.emplace_back(problem); });
    EXPECT_FALSE(pdfs.render(prn.c_str()));
    EXPECT_EQ(problems, (std::vector<std::string>{"PDF not made: print/0100.pdf: Is a directory"}));
    EXPECT_EQ(testing::FileBytes("print/0100.prn"), "kept");
    EXPECT_EQ(Names("print"), (std::set<std::string>{"0100.prn", "0100.pdf"}));
}

}  // namespace
}  // namespace wrench
