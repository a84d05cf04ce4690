// SPDX-License-Identifier: Apache-2.0
// Reading printouts back from their PDFs, the way a person would see them:
// pdftotext gives each word with its box, which lands on the line printer's
// grid (66 lines of 80 columns: column 1 at 18 pt from the left edge, 7.2 pt
// a column, 12 pt a line from the top edge); pdftoppm gives the pages as
// pictures. ExpectPrintedPages renders a stream and compares every page
// with the lines expected on it, so a printout's test is its stream and a
// picture of its pages.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pdf/line_printer.h"
#include "platform/pdf/line_printer_pdf.h"

namespace wrench::testing {

using PageLines = std::vector<std::string>;  // line 1 first, trailing blanks dropped

// A fresh folder for one test's files, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        char pattern[] = "/tmp/wrench-pdf-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made == nullptr ? "/tmp" : made;
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs a program found on PATH; its exit status (-1 when it did not run),
// its standard output in *output.
inline int RunProgram(const std::vector<std::string>& words, std::string* output = nullptr) {
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    if (failed != 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (output != nullptr) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Attribute(const std::string& tag, const char* name) {
    const std::string key = std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size();
    return tag.substr(from, tag.find('"', from) - from);
}

inline std::string UnescapeMarkup(std::string text) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [entity, plain] : kEntities) {
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::string_view(entity).size(), 1, plain);
    }
    return text;
}

// Each page of a PDF as the line printer's grid, from pdftotext's word
// boxes. A word off the grid (not on a column, wider or narrower than 7.2 pt
// a character, reaching out of its line's band, or off the page) fails the
// test. Where two words strike one place the first one read is kept.
inline std::vector<PageLines> PdfPageLines(const std::string& pdfPath) {
    constexpr double kLeft = 18, kColumn = 7.2, kLine = 12, kNear = 0.05;
    std::string html;
    EXPECT_EQ(RunProgram({"pdftotext", "-bbox", pdfPath, "-"}, &html), 0) << pdfPath;
    std::vector<PageLines> pages;
    std::vector<std::string> grid;
    auto endPage = [&] {
        PageLines lines;
        for (std::string& line : grid) lines.push_back(line.erase(line.find_last_not_of(' ') + 1));
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        pages.push_back(lines);
    };
    std::istringstream in(html);
    for (std::string tag; std::getline(in, tag);) {
        if (tag.find("<page ") != std::string::npos) {
            EXPECT_EQ(Attribute(tag, "width"), "612.000000");
            EXPECT_EQ(Attribute(tag, "height"), "792.000000");
            if (!grid.empty()) endPage();
            grid.assign(66, std::string(80, ' '));
            continue;
        }
        const std::size_t open = tag.find("<word ");
        if (open == std::string::npos) continue;
        const std::size_t start = tag.find('>', open) + 1;
        const std::string word = UnescapeMarkup(tag.substr(start, tag.find("</word>") - start));
        const double xMin = std::atof(Attribute(tag, "xMin").c_str());
        const double xMax = std::atof(Attribute(tag, "xMax").c_str());
        const double yMin = std::atof(Attribute(tag, "yMin").c_str());
        const double yMax = std::atof(Attribute(tag, "yMax").c_str());
        const long column = std::lround((xMin - kLeft) / kColumn);
        const auto line = static_cast<long>(std::floor(yMin / kLine));
        const bool onGrid =
            std::fabs(kLeft + kColumn * static_cast<double>(column) - xMin) < kNear &&
            std::fabs(xMax - xMin - kColumn * static_cast<double>(word.size())) < kNear &&
            yMax <= kLine * static_cast<double>(line + 1) && column >= 0 &&
            column + static_cast<long>(word.size()) <= 80 && line >= 0 && line < 66;
        EXPECT_TRUE(onGrid) << "\"" << word << "\" is off the grid: " << tag;
        if (!onGrid || grid.empty()) continue;
        std::string& row = grid[static_cast<std::size_t>(line)];
        for (std::size_t i = 0; i < word.size(); ++i) {
            char& place = row[static_cast<std::size_t>(column) + i];
            if (place == ' ') place = word[i];
        }
    }
    if (!grid.empty()) endPage();
    return pages;
}

// A page as pdftoppm draws it, in grey (0 black, 255 white).
struct PageImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

inline PageImage PdfPageImage(const std::string& pdfPath, int page, int dpi) {
    const ScratchFolder folder;
    const std::string n = std::to_string(page);
    EXPECT_EQ(RunProgram({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", n, "-l", n,
                          "-singlefile", pdfPath, folder / "page"}),
              0);
    std::istringstream in(FileBytes(folder / "page.pgm"));
    std::string magic;
    int most = 0;
    PageImage image;
    in >> magic >> image.width >> image.height >> most;
    in.get();
    EXPECT_EQ(magic, "P5");
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()),
            static_cast<std::streamsize>(image.pixels.size()));
    EXPECT_TRUE(in) << "no picture of page " << page << " of " << pdfPath;
    return image;
}

// The number of pages pdftoppm draws.
inline int PdfPageCount(const std::string& pdfPath) {
    const ScratchFolder folder;
    EXPECT_EQ(RunProgram({"pdftoppm", "-gray", "-r", "4", pdfPath, folder / "page"}), 0);
    int pages = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++pages;
    return pages;
}

// The lines numbered, for a failure that shows where they differ.
inline std::string PageText(const PageLines& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char number[24];
        std::snprintf(number, sizeof number, "%2zu|", i + 1);
        text.append(number).append(lines[i]).append("\n");
    }
    return text;
}

// Renders the stream and expects exactly these pages, read back from the PDF
// by pdftotext and counted by pdftoppm. Each page is given as its lines from
// line 1; lines after the last one given are blank.
inline void ExpectPrintedPages(std::string_view stream, const std::vector<PageLines>& expected) {
    const ScratchFolder folder;
    const std::string pdf = folder / "printout.pdf";
    std::string error;
    ASSERT_TRUE(platform::RenderLinePrinterPdf(stream.data(), stream.size(), pdf.c_str(), error))
        << error;
    const std::vector<PageLines> pages = PdfPageLines(pdf);
    EXPECT_EQ(PdfPageCount(pdf), static_cast<int>(expected.size()));
    ASSERT_EQ(pages.size(), expected.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        PageLines want = expected[p];
        while (!want.empty() && want.back().empty()) want.pop_back();
        EXPECT_EQ(PageText(pages[p]), PageText(want)) << "page " << p + 1;
    }
}

// The pages the line printer lays a stream out on, kept in order.
inline std::vector<platform::PrintedPage> LaidOutPages(std::string_view stream) {
    struct Keeper : platform::PageSink {
        std::vector<platform::PrintedPage> pages;
        void page(const platform::PrintedPage& page) override { pages.push_back(page); }
    } keeper;
    platform::LayOutLinePrinter(stream.data(), stream.size(), keeper);
    return keeper.pages;
}

// Expects the PDF at pdfPath to show the stream as the line printer lays it
// out: as many pages, every character at its line and column, a stroke
// under each place an underscore was struck over, and none under a blank
// place. The strokes are looked for in a 144 dpi picture of each page, where
// a column is 14.4 dots from 36 and line L's stroke (from 0) about 24L + 20.
inline void ExpectPdfShowsStream(std::string_view stream, const std::string& pdfPath) {
    const std::vector<platform::PrintedPage> laidOut = LaidOutPages(stream);
    const std::vector<PageLines> pages = PdfPageLines(pdfPath);
    EXPECT_EQ(PdfPageCount(pdfPath), static_cast<int>(laidOut.size()));
    ASSERT_EQ(pages.size(), laidOut.size());
    for (std::size_t p = 0; p < laidOut.size(); ++p) {
        PageLines want;
        for (int line = 0; line < platform::kPrinterLines; ++line)
            want.push_back(laidOut[p].text(line));
        while (!want.empty() && want.back().empty()) want.pop_back();
        EXPECT_EQ(PageText(pages[p]), PageText(want)) << "page " << p + 1;
        const PageImage image = PdfPageImage(pdfPath, static_cast<int>(p) + 1, 144);
        ASSERT_EQ(image.width, 1224);
        ASSERT_EQ(image.height, 1584);
        for (int line = 0; line < platform::kPrinterLines; ++line) {
            for (int column = 0; column < platform::kPrinterColumns; ++column) {
                const platform::PrintedCell& cell = laidOut[p].cell(line, column);
                const bool underlined = cell.underscore && cell.count > 0;
                if (!underlined && !cell.blank()) continue;  // a glyph's own ink may reach down
                int darkest = 255;
                const int from = static_cast<int>(36 + 14.4 * column) + 2;
                const int to = static_cast<int>(36 + 14.4 * (column + 1)) - 2;
                for (int x = from; x <= to; ++x)
                    for (int y = 24 * line + 19; y <= 24 * line + 21; ++y)
                        darkest = std::min(darkest, image.at(x, y));
                if (underlined)
                    EXPECT_LT(darkest, 128) << "no stroke under page " << p + 1 << " line "
                                            << line + 1 << " column " << column + 1;
                else
                    EXPECT_GT(darkest, 200) << "ink under the blank place at page " << p + 1
                                            << " line " << line + 1 << " column " << column + 1;
            }
        }
    }
}

}  // namespace wrench::testing
