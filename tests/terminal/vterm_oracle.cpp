// SPDX-License-Identifier: Apache-2.0
#include "tests/terminal/vterm_oracle.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "platform/terminal/terminal_colours.h"
#include "platform/utf8.h"

namespace wrench::testing {

namespace {

using platform::terminal::CellLook;

// A colour as vterm holds it, in LookOf's numbers: -1 the terminal's own,
// -2 one given as red, green and blue (which the writer never sends).
int ColourOf(const VTermColor& colour, bool foreground) {
    // The default test has to come first: vterm keeps "default" as a flag beside the colour's
    // kind, so a default colour also carries an index or red, green and blue, and would come out
    // of the lines below as a number or -2.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -2;
}

CellLook SeenLook(const VTermScreenCell& cell) {
    CellLook look;
    // An erased cell holds 0 here and counts as a space, so a cleared cell equals one the writer
    // filled with a space. Combining characters, in chars[1] onwards, are not looked at.
    look.glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    look.foreground = ColourOf(cell.fg, true);
    look.background = ColourOf(cell.bg, false);
    look.bold = cell.attrs.bold != 0;
    look.blink = cell.attrs.blink != 0;
    look.reverse = cell.attrs.reverse != 0;
    return look;
}

bool SameLook(const CellLook& a, const CellLook& b) {
    return a.glyph == b.glyph && a.foreground == b.foreground && a.background == b.background &&
           a.bold == b.bold && a.blink == b.blink && a.reverse == b.reverse;
}

std::string ColourText(int colour) {
    if (colour == -1) return "default";
    if (colour == -2) return "rgb";
    return std::to_string(colour);
}

// The glyph buffer is not ended by a zero; the length EncodeUtf8 returns bounds it. A bold A in
// the terminal's own colours reads "'A' U+0041 fg default bg default bold".
std::string Describe(const CellLook& look) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(look.glyph));
    char glyph[platform::kMaxUtf8Bytes];
    std::string text = "'" + std::string(glyph, platform::EncodeUtf8(look.glyph, glyph)) + "' " +
                       code + " fg " + ColourText(look.foreground) + " bg " +
                       ColourText(look.background);
    if (look.bold) text += " bold";
    if (look.blink) text += " blink";
    if (look.reverse) text += " reverse";
    return text;
}

// Cells spelled out in one report; the rest are just counted, so a wholly wrong screen still gives
// a short message.
constexpr int kCellsDescribed = 4;

}  // namespace

// The screen's callbacks: the cursor's visibility (which vterm keeps to
// itself) and the lines that scroll off the top.
struct OracleCallbacks {
    static int SetTermProp(VTermProp property, VTermValue* value, void* user) {
        if (property == VTERM_PROP_CURSORVISIBLE)
            static_cast<VtermOracle*>(user)->cursorVisible_ = value->boolean != 0;
        // Properties not kept here are accepted too: vterm stores a changed property, such as the
        // alternate screen, only when this callback returns non-zero.
        return 1;
    }
    static int PushLine(int, const VTermScreenCell*, void* user) {
        ++static_cast<VtermOracle*>(user)->scrolled_;
        return 1;
    }
    // Answers to queries have nowhere to go.
    static void Output(const char*, std::size_t, void*) {}

    // Filled by position, in the order of vterm's struct: the property callback is fourth and the
    // scrollback push seventh. vterm skips the null ones.
    static constexpr VTermScreenCallbacks kScreen = {
        nullptr, nullptr, nullptr, SetTermProp, nullptr, nullptr, PushLine, nullptr,
    };
};

void VtermOracle::Free::operator()(VTerm* terminal) const {
    // This also frees the screen and the state that vterm hands out for the terminal: they belong
    // to it, so nothing else may free them.
    vterm_free(terminal);
}

VtermOracle::VtermOracle(int rows, int columns) : terminal_(vterm_new(rows, columns)) {
    vterm_set_utf8(terminal_.get(), 1);
    vterm_output_set_callback(terminal_.get(), OracleCallbacks::Output, nullptr);
    VTermScreen* screen = vterm_obtain_screen(terminal_.get());
    // vterm keeps this pointer and hands it back as user in the callbacks, so the oracle must stay
    // at its address while the terminal lives; the deleted copies in the header see to that.
    vterm_screen_set_callbacks(screen, &OracleCallbacks::kScreen, this);
    // vterm needs a reset before its first input. It comes after the callbacks are set, so that
    // the cursor property it announces reaches SetTermProp.
    vterm_screen_reset(screen, 1);
}

VtermOracle::~VtermOracle() = default;

// A character cut short by a byte that cannot go on with it is shown as
// U+FFFD at once, as terminals do; vterm 0.1.4 would keep its bytes and put
// them in front of the next text, even after a clear of the screen.
void VtermOracle::feed(const char* bytes, std::size_t count) {
    using Step = platform::terminal::Utf8Keys::Step;
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::size_t plain = 0;  // where the bytes not yet scanned start
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (partialLength_ == 0 && byte < 0x80) continue;
        // Text ahead of this byte goes out first, to keep the order. For "a", C3, A9, "b": "a" is
        // scanned at C3, C3 waits in partial_, A9 completes the pair and both are scanned
        // together, and "b" goes out after the loop.
        scan(bytes + plain, i - plain);
        plain = i + 1;
        switch (utf8_.add(byte)) {
            case Step::More:
                partial_[partialLength_++] = static_cast<char>(byte);
                break;
            case Step::Done:
                partial_[partialLength_++] = static_cast<char>(byte);
                // Through scan and not straight to vterm, so that the start of a sequence still
                // held goes out ahead of the character.
                scan(partial_, partialLength_);
                partialLength_ = 0;
                break;
            case Step::Refused:
                scan(kReplacement, 3);
                partialLength_ = 0;
                break;
            case Step::RefusedBefore:
                scan(kReplacement, 3);
                partialLength_ = 0;
                plain = i;  // the byte starts afresh
                // The loop's ++i brings i back to the same byte, now with partialLength_ at 0, so
                // an ASCII byte joins the plain run. At i == 0, when the character began in an
                // earlier feed, --i wraps round and ++i wraps it back to 0.
                --i;
                break;
        }
    }
    scan(bytes + plain, count - plain);
}

void VtermOracle::scan(const char* bytes, std::size_t count) {
    std::size_t text = 0;  // where the bytes not yet handed on start
    for (std::size_t i = 0; i < count; ++i) {
        if (scan_ == Scan::Text && bytes[i] != '\033') continue;
        // Puts out the text ahead of an escape. In the other states text already equals i and the
        // call passes no bytes.
        write(bytes + text, i - text);
        text = i + 1;
        take(bytes[i]);
    }
    if (scan_ == Scan::Text) write(bytes + text, count - text);
}

// Holds bytes back for as long as they may still be a private-mode sequence, one state per part:
// ESC, [, ?, then digits and semicolons. held_ is empty in Text and lasts from one feed to the
// next, so vterm has not yet seen a sequence that is unfinished.
void VtermOracle::take(char byte) {
    switch (scan_) {
        case Scan::Text:  // an escape
            held_.assign(1, byte);
            scan_ = Scan::Escape;
            return;
        case Scan::Escape:
            if (byte != '[') break;
            held_ += byte;
            scan_ = Scan::Csi;
            return;
        case Scan::Csi:
            if (byte != '?') break;
            held_ += byte;
            scan_ = Scan::PrivateModes;
            return;
        case Scan::PrivateModes:
            if ((byte >= '0' && byte <= '9') || byte == ';') {
                held_ += byte;
                return;
            }
            if (byte != 'h' && byte != 'l') break;
            {
                // Three is the length of ESC [ ?. With "12;25" and h the loop writes ESC[?12h and
                // then ESC[?25h.
                const std::string modes = held_.substr(3);
                std::size_t from = 0;
                // The body runs at least once, so a sequence with no mode in it still reaches
                // vterm as it came. After the last mode from is size + 1, which ends the loop.
                do {
                    std::size_t end = modes.find(';', from);
                    if (end == std::string::npos) end = modes.size();
                    const std::string one = "\033[?" + modes.substr(from, end - from) + byte;
                    write(one.data(), one.size());
                    from = end + 1;
                } while (from <= modes.size());
            }
            held_.clear();
            scan_ = Scan::Text;
            return;
    }
    // No private-mode sequence: what was held goes on as it came, and an
    // escape starts the next.
    write(held_.data(), held_.size());
    held_.clear();
    scan_ = Scan::Text;
    if (byte == '\033') {
        held_.assign(1, byte);
        scan_ = Scan::Escape;
    } else {
        // In ESC[1m this is the 1: ESC[ has just gone out and the m follows as text. vterm keeps
        // its place in a sequence between writes, so the split does no harm.
        write(&byte, 1);
    }
}

void VtermOracle::write(const char* bytes, std::size_t count) {
    if (count > 0) vterm_input_write(terminal_.get(), bytes, count);
}

void VtermOracle::resize(int rows, int columns) {
    vterm_set_size(terminal_.get(), rows, columns);
    // Cleared after the size is set, since making the window lower can itself push lines off the
    // top through PushLine, and those are not the writer's scrolling.
    scrolled_ = 0;
}

std::string VtermOracle::compare(const platform::CellGrid& grid, platform::CursorPosition cursor,
                                 int visibility,
                                 const platform::terminal::TerminalCapabilities& caps) const {
    VTermScreen* screen = vterm_obtain_screen(terminal_.get());
    std::string differences;
    int differing = 0;
    for (int row = 0; row < platform::kScreenRows; ++row) {
        for (int column = 0; column < grid.columns(); ++column) {
            const CellLook want =
                platform::terminal::LookOf(grid.at(row, column), caps.palette, caps.canBlink);
            // Zeroed because vterm leaves the cell alone for a position outside its window; such a
            // cell then reads as a space with rgb colours.
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, {row, column}, &cell);
            const CellLook seen = SeenLook(cell);
            if (SameLook(want, seen)) continue;
            // Counts each differing cell, described or not: with ten, the text has four lines and
            // then "10 cells differ in all".
            if (++differing <= kCellsDescribed)
                differences += "row " + std::to_string(row) + " column " + std::to_string(column) +
                               ": expected " + Describe(want) + ", seen " + Describe(seen) + "\n";
        }
    }
    if (differing > kCellsDescribed)
        differences += std::to_string(differing) + " cells differ in all\n";

    VTermPos at{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_.get()), &at);
    // A cursor outside the grid has no place to compare, so its position is then left out; whether
    // it shows is still checked below.
    const bool onScreen = cursor.row >= 0 && cursor.row < platform::kScreenRows &&
                          cursor.column >= 0 && cursor.column < grid.columns();
    if (onScreen && (at.row != cursor.row || at.col != cursor.column))
        differences += "cursor: expected row " + std::to_string(cursor.row) + " column " +
                       std::to_string(cursor.column) + ", seen row " + std::to_string(at.row) +
                       " column " + std::to_string(at.col) + "\n";
    if (!caps.hideCursor.empty() && cursorVisible_ != (visibility != 0))
        differences += std::string("cursor: expected ") + (visibility != 0 ? "shown" : "hidden") +
                       ", seen " + (cursorVisible_ ? "shown" : "hidden") + "\n";
    if (scrolled_ > 0)
        differences += "the window scrolled " + std::to_string(scrolled_) + " lines\n";
    return differences;
}

bool OracleSink::write(const char* bytes, std::size_t count) {
    // The count goes up whether or not the write fails, so failWrite(2, 10) hits the third call
    // and not the ones after it. failing_ starts at the largest size_t, which leaves the writes
    // whole until failWrite is called.
    const bool fails = writes++ == failing_;
    largestWrite = std::max(largestWrite, count);
    if (record != nullptr) record->emplace_back(bytes, count);
    // record and largestWrite take the whole call, received just what was handed on: 100 bytes cut
    // to 10 are recorded as 100 and received as 10.
    const std::size_t handed = fails ? std::min(count, delivered_) : count;
    oracle_.feed(bytes, handed);
    received += handed;
    return !fails;
}

const platform::terminal::TerminalCapabilities* CapabilitiesOf(const char* type,
                                                               std::string& error) {
    static std::map<std::string, platform::terminal::TerminalCapabilities> loaded;
    const auto found = loaded.find(type);
    if (found != loaded.end()) return &found->second;
    platform::terminal::TerminalCapabilities caps;
    // A failed load is not stored, so asking for the same type again tries again.
    if (!platform::terminal::LoadTerminalType(type, false, caps, error)) return nullptr;
    // A map's elements stay where they are as others are added, so pointers given out earlier
    // still hold.
    return &loaded.emplace(type, caps).first->second;
}

}  // namespace wrench::testing
