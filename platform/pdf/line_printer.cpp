// SPDX-License-Identifier: Apache-2.0
#include "platform/pdf/line_printer.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace wrench::platform {

// An underscore sets a flag and uses up none of the kGlyphs places, so it may come before or after
// the character it underlines.
void PrintedCell::strike(char glyph) {
    if (glyph == '_') {
        underscore = true;
        return;
    }
    char* const struck = glyphs.data() + count;
    // Searches only the filled places; getting their end back means the glyph is new. A struck
    // twice is kept once, and a fifth distinct glyph is dropped.
    if (count < kGlyphs && std::find(glyphs.data(), struck, glyph) == struck)
        glyphs[count++] = glyph;
}

std::string PrintedPage::text(int line) const {
    std::string text;
    for (int column = 0; column < kPrinterColumns; ++column) {
        const PrintedCell& place = cell(line, column);
        text.push_back(place.count > 0 ? place.glyphs[0] : place.underscore ? '_' : ' ');
    }
    // On a blank line the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

namespace {

// The head past the right margin still counts columns, so that BS and CR
// find their way back; it stops counting long before the int would overflow.
constexpr int kFarRight = INT_MAX / 2;

class LinePrinter {
  public:
    explicit LinePrinter(PageSink& sink) : sink_(sink) {}

    void feed(unsigned char byte) {
        switch (byte) {
            case '\t':
                // From column 3 this gives (0 + 1) * 8 = 8, and from column 8 it gives 16: a TAB
                // on a stop still moves.
                column_ = std::min(kFarRight, (column_ / kTabStop + 1) * kTabStop);
                break;
            case '\b':
                column_ = std::max(0, column_ - 1);
                break;
            case '\r':
                column_ = 0;
                break;
            case '\n':
                lineFeed();
                break;
            case '\f':
                formFeed();
                break;
            default:
                if (byte >= 0x20 && byte < 0x7F) print(static_cast<char>(byte));
                if (byte >= 0x80) print('?');
                break;
        }
    }

    void finish() {
        // After "A" and FF the fresh page is blank and one was handed over, so nothing more goes
        // out.
        if (!page_->blank() || !handedOver_) sink_.page(*page_);
    }

  private:
    void print(char glyph) {
        // A space only moves the head: it wipes out nothing struck there and leaves a blank page
        // blank.
        if (column_ < kPrinterColumns && glyph != ' ') {
            page_->cell(line_, column_).strike(glyph);
            page_->markPrinted();
        }
        column_ = std::min(kFarRight, column_ + 1);
    }

    void lineFeed() {
        column_ = 0;
        // Lines count from 0, so the 66th LF on a page takes line_ from 65 to 66 and ends it.
        if (++line_ == kPrinterLines) endPage(true);
    }

    void formFeed() {
        const bool atTopOfForm = ranOver_ && line_ == 0 && page_->blank();
        if (atTopOfForm) {
            ranOver_ = false;  // this FF has begun the page: the next one ends it
        } else {
            endPage(false);
        }
        // Needed when the FF was absorbed: spaces or a TAB may have moved the head without
        // printing.
        column_ = 0;
    }

    void endPage(bool ranOver) {
        // The sink must see the page before it is cleared for reuse below.
        sink_.page(*page_);
        handedOver_ = true;
        *page_ = PrintedPage{};
        line_ = 0;
        column_ = 0;
        ranOver_ = ranOver;
    }

    PageSink& sink_;
    std::unique_ptr<PrintedPage> page_ = std::make_unique<PrintedPage>();
    int line_ = 0;
    int column_ = 0;
    bool handedOver_ = false;  // a page has gone to the sink
    bool ranOver_ = false;     // this page began when line 66 ran over
};

}  // namespace

void LayOutLinePrinter(const char* bytes, std::size_t size, PageSink& sink) {
    LinePrinter printer(sink);
    // Where char is signed, bytes from 80h up would be negative without the cast and miss the '?'
    // test.
    for (std::size_t i = 0; i < size; ++i) printer.feed(static_cast<unsigned char>(bytes[i]));
    printer.finish();
}

}  // namespace wrench::platform
