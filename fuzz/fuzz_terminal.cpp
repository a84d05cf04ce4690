// SPDX-License-Identifier: Apache-2.0
// The screen writer against a terminal emulator (libvterm), under one of the
// five terminal types (the first byte chooses): random sequences of runs of
// cells written, windows opened (the rectangle under them saved, a framed
// box drawn in some attribute) and closed (the rectangle put back), 40/80
// column switches, the terminal's window resized (the writer told, and made
// to forget what it shows), cursor moves and shows, a write that fails, the
// small-window notice, the bell, and draws. After every draw that was
// written the emulator must show the grid, the cursor and its visibility;
// a difference is described on stderr and aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/cell_grid.h"
#include "platform/terminal/screen_writer.h"
#include "tests/terminal/vterm_oracle.h"

namespace {

using namespace wrench;
using platform::CellGrid;
using platform::CursorPosition;
using platform::kScreenRows;
using platform::ScreenCell;
using platform::terminal::TerminalCapabilities;

constexpr const char* kTypes[] = {"xterm-256color", "tmux-256color", "screen-256color", "linux",
                                  "vt100"};
constexpr int kTypeCount = 5;
constexpr int kMaxOperations = 400;
constexpr std::size_t kMaxWindows = 12;

// All five, loaded once for the whole run.
const TerminalCapabilities* const* Capabilities() {
    static const TerminalCapabilities* loaded[kTypeCount] = {};
    if (loaded[0] == nullptr) {
        for (int n = 0; n < kTypeCount; ++n) {
            std::string error;
            loaded[n] = testing::CapabilitiesOf(kTypes[n], error);
            if (loaded[n] == nullptr) {
                std::fprintf(stderr, "fuzz_terminal: %s\n", error.c_str());
                std::abort();
            }
        }
    }
    return loaded;
}

class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    int next() { return at_ < size_ ? data_[at_++] : 0; }
    // 0 to limit - 1, from one byte or two.
    int below(int limit) {
        if (limit <= 256) return next() % limit;
        return ((next() << 8) | next()) % limit;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Window {
    int top, left, height, width;
    std::vector<ScreenCell> under;
};

// The screen as a program changes it, and the terminal it is drawn on.
class Run {
  public:
    Run(const TerminalCapabilities& caps, const char* type)
        : caps_(caps), type_(type), sink_(oracle_), writer_(caps) {
        markAll();
    }

    void run(Bytes& in) {
        for (int n = 0; n < kMaxOperations && !in.done(); ++n) {
            operation_ = n;
            step(in);
        }
        draw(false);
    }

  private:
    int columns() const { return grid_.columns(); }

    void markAll() { std::fill(std::begin(changed_), std::end(changed_), true); }
    void markRows(int first, int last) {
        for (int row = first; row <= last && row < kScreenRows; ++row) changed_[row] = true;
    }

    void step(Bytes& in) {
        switch (in.next() % 11) {
            case 0:
                writeRun(in);
                break;
            case 1:
                openWindow(in);
                break;
            case 2:
                closeWindow();
                break;
            case 3:
                // A mode set clears the screen.
                grid_.setColumns(columns() == platform::kMaxColumns ? platform::kNarrowColumns
                                                                    : platform::kMaxColumns);
                grid_.fill(ScreenCell{});
                windows_.clear();
                cursor_.column = std::min(cursor_.column, columns() - 1);
                markAll();
                break;
            case 4: {
                const int rows = kScreenRows + in.below(16);
                const int width = platform::kMaxColumns + in.below(48);
                oracle_.resize(rows, width);
                writer_.setWindowSize(rows, width);
                writer_.forget();
                break;
            }
            case 5:
                cursor_ = {in.below(kScreenRows), in.below(columns())};
                break;
            case 6:
                visibility_ = in.below(3);
                break;
            case 7:
                // The next write hands on only some of its bytes, and fails.
                sink_.failWrite(sink_.writes, static_cast<std::size_t>(in.next()) * 64);
                break;
            case 8: {
                const char* lines[] = {"The window is too small", "for the screen."};
                writer_.drawNotice(lines, 2, sink_);
                break;
            }
            case 9:
                writer_.ringBell(sink_);
                break;
            default:
                draw((in.next() & 1) != 0);
                break;
        }
    }

    void writeRun(Bytes& in) {
        const int cells = grid_.cellCount();
        const int first = in.below(cells);
        const int count = std::min(1 + in.next(), cells - first);
        const int character = in.next();
        const auto attribute = static_cast<std::uint8_t>(in.next());
        const bool counting = (in.next() & 1) != 0;
        for (int i = 0; i < count; ++i)
            grid_.cells()[first + i] = {
                static_cast<std::uint8_t>(counting ? character + i : character), attribute};
        markRows(first / columns(), (first + count - 1) / columns());
    }

    void openWindow(Bytes& in) {
        if (windows_.size() == kMaxWindows) return;
        Window window{in.below(kScreenRows - 1), in.below(columns() - 1), 0, 0, {}};
        window.height = 2 + in.below(kScreenRows - window.top - 1);
        window.width = 2 + in.below(columns() - window.left - 1);
        const auto attribute = static_cast<std::uint8_t>(in.next());
        for (int row = 0; row < window.height; ++row)
            for (int column = 0; column < window.width; ++column) {
                ScreenCell& cell = at(window.top + row, window.left + column);
                window.under.push_back(cell);
                cell = {frameCharacter(row, column, window.height, window.width), attribute};
            }
        markRows(window.top, window.top + window.height - 1);
        windows_.push_back(std::move(window));
    }

    void closeWindow() {
        if (windows_.empty()) return;
        const Window& window = windows_.back();
        auto saved = window.under.begin();
        for (int row = 0; row < window.height; ++row)
            for (int column = 0; column < window.width; ++column)
                at(window.top + row, window.left + column) = *saved++;
        markRows(window.top, window.top + window.height - 1);
        windows_.pop_back();
    }

    // A double-lined frame round a blank inside.
    static std::uint8_t frameCharacter(int row, int column, int height, int width) {
        const bool top = row == 0, bottom = row == height - 1;
        const bool left = column == 0, right = column == width - 1;
        if (top && left) return 0xC9;
        if (top && right) return 0xBB;
        if (bottom && left) return 0xC8;
        if (bottom && right) return 0xBC;
        if (top || bottom) return 0xCD;
        if (left || right) return 0xBA;
        return ' ';
    }

    ScreenCell& at(int row, int column) { return grid_.cells()[row * columns() + column]; }

    void draw(bool withChangedRows) {
        const platform::terminal::Frame frame{grid_, cursor_, visibility_,
                                              withChangedRows ? changed_ : nullptr};
        const bool written = writer_.draw(frame, sink_);
        if (!written) return;  // the next frame draws everything
        std::fill(std::begin(changed_), std::end(changed_), false);
        const std::string differences = oracle_.compare(grid_, cursor_, visibility_, caps_);
        if (differences.empty()) return;
        std::fprintf(stderr, "fuzz_terminal: under %s, the draw of operation %d shows:\n%s", type_,
                     operation_, differences.c_str());
        std::abort();
    }

    const TerminalCapabilities& caps_;
    const char* type_;
    testing::VtermOracle oracle_;
    testing::OracleSink sink_;
    platform::terminal::ScreenWriter writer_;
    CellGrid grid_;
    CursorPosition cursor_;
    int visibility_ = 1;
    bool changed_[kScreenRows] = {};
    std::vector<Window> windows_;
    int operation_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const TerminalCapabilities* const* capabilities = Capabilities();
    Bytes in(data, size);
    const int type = in.next() % kTypeCount;
    auto run = std::make_unique<Run>(*capabilities[type], kTypes[type]);
    run->run(in);
    return 0;
}
