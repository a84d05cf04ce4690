// SPDX-License-Identifier: Apache-2.0
// The line printer: where each byte of a printer stream puts ink on the
// page, on a form of 66 lines of 80 columns. The PDF renderer draws what this
// lays out; the layout knows nothing of PDF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace wrench::platform {

inline constexpr int kPrinterColumns = 80;
inline constexpr int kPrinterLines = 66;  // 11 inches at 6 lines an inch
inline constexpr int kTabStop = 8;

// What was struck at one place on the page. An underscore struck over other
// characters underlines them instead of hiding among them.
struct PrintedCell {
    static constexpr int kGlyphs = 4;  // distinct characters kept; more are dropped
    std::array<char, kGlyphs> glyphs{};
    std::uint8_t count = 0;
    bool underscore = false;

    bool blank() const { return count == 0 && !underscore; }
    void strike(char glyph);
};

class PrintedPage {
  public:
    const PrintedCell& cell(int line, int column) const { return cells_[Index(line, column)]; }
    PrintedCell& cell(int line, int column) { return cells_[Index(line, column)]; }
    bool blank() const { return blank_; }
    void markPrinted() { blank_ = false; }

    // Line `line` (from 0) as text: each place's first character (an
    // underscore where only that was struck), trailing blanks dropped.
    std::string text(int line) const;

  private:
    static std::size_t Index(int line, int column) {
        return static_cast<std::size_t>(line * kPrinterColumns + column);
    }

    static constexpr std::size_t kCells = kPrinterLines * kPrinterColumns;
    std::array<PrintedCell, kCells> cells_{};
    bool blank_ = true;
};

// Takes each finished page, in order.
class PageSink {
  public:
    virtual ~PageSink() = default;
    virtual void page(const PrintedPage& page) = 0;
};

// Lays a printer stream out page by page, as the line printer moves:
// - 20h..7Eh print a character at the head and move it one column right;
//   80h..FFh print '?' (outside the printer's character set);
// - TAB moves to the next stop of every 8 columns, BS one column back (never
//   before the first), CR back to the first column: what is printed after
//   that strikes over what is there;
// - LF goes to the first column of the next line, and past line 66 to the
//   top of the next page; FF ends the page, except right after line 66 ran
//   over into a page nothing is on yet (the paper is at the top of a form);
// - every other control byte (NUL, BEL, ESC, DEL, ...) is ignored;
// - what goes past column 80 is not printed.
// Every page is handed to the sink, blank ones between others too, except a
// last page nothing was printed on; an empty stream gives one blank page.
// The sink sees each page once, and a page may be reused after the call.
void LayOutLinePrinter(const char* bytes, std::size_t size, PageSink& sink);

}  // namespace wrench::platform
