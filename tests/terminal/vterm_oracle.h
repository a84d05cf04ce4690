// SPDX-License-Identifier: Apache-2.0
// A terminal emulator to check the screen writer against: libvterm fed the
// writer's bytes, and what its screen then shows compared with the cells the
// writer was given, as a terminal of that type would show them (LookOf).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cell_grid.h"
#include "platform/console.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_keys.h"

struct VTerm;

namespace wrench::testing {

class VtermOracle {
  public:
    explicit VtermOracle(int rows = platform::kScreenRows, int columns = platform::kMaxColumns);
    ~VtermOracle();
    VtermOracle(const VtermOracle&) = delete;
    VtermOracle& operator=(const VtermOracle&) = delete;

    void feed(const char* bytes, std::size_t count);
    // The window changes size, as a terminal's does when the user drags it.
    void resize(int rows, int columns);

    // "" when the first grid.columns() cells of each of the 25 rows show the
    // grid's cells as LookOf has them on this terminal, the cursor stands at
    // cursor (when that is on the screen), the cursor shows or hides as
    // visibility says (where the terminal can hide it) and nothing scrolled;
    // otherwise what differs first.
    std::string compare(const platform::CellGrid& grid, platform::CursorPosition cursor,
                        int visibility, const platform::terminal::TerminalCapabilities& caps) const;

    // Whether the cursor shows (VTERM_PROP_CURSORVISIBLE).
    bool cursorVisible() const { return cursorVisible_; }

    // Lines the window scrolled off its top since it was made or resized:
    // the writer never scrolls.
    int scrolledLines() const { return scrolled_; }

  private:
    // vterm 0.1.4 sets or resets only the first of several private modes in
    // one sequence (after "CSI ? 12 ; 25 h" the cursor is still hidden),
    // where terminals set every one: such a sequence is handed on one mode
    // at a time. The bytes of a sequence may come in more than one feed.
    enum class Scan : std::uint8_t { Text, Escape, Csi, PrivateModes };
    void scan(const char* bytes, std::size_t count);
    void take(char byte);
    void write(const char* bytes, std::size_t count);

    struct Free {
        void operator()(VTerm* terminal) const;
    };

    std::unique_ptr<VTerm, Free> terminal_;
    bool cursorVisible_ = true;
    int scrolled_ = 0;
    Scan scan_ = Scan::Text;
    std::string held_;  // the start of what may be a private-mode sequence
    // The bytes of a character not yet whole.
    platform::terminal::Utf8Keys utf8_;
    char partial_[4] = {};
    std::size_t partialLength_ = 0;

    friend struct OracleCallbacks;
};

// The writer's sink that feeds the oracle, counting what went through; one
// write can be made to fail after handing on part of its bytes, as a
// terminal write cut short does.
class OracleSink final : public platform::terminal::ByteSink {
  public:
    explicit OracleSink(VtermOracle& oracle) : oracle_(oracle) {}

    bool write(const char* bytes, std::size_t count) override;

    // The write numbered index (from 0, among every write of this sink) hands
    // on its first `delivered` bytes, at most all of them, and fails.
    void failWrite(std::size_t index, std::size_t delivered) {
        failing_ = index;
        delivered_ = delivered;
    }

    std::size_t writes = 0;        // every call, a failed one too
    std::size_t received = 0;      // the bytes that reached the oracle
    std::size_t largestWrite = 0;  // the most bytes one call was given
    // When set, a copy of each write's bytes is appended to it.
    std::vector<std::string>* record = nullptr;

  private:
    VtermOracle& oracle_;
    std::size_t failing_ = static_cast<std::size_t>(-1);
    std::size_t delivered_ = 0;
};

// The capabilities of a terminal type (terminal::LoadTerminalType), loaded
// once in a process and kept for the rest of it; nullptr, with the message,
// for a type the terminfo database does not know.
const platform::terminal::TerminalCapabilities* CapabilitiesOf(const char* type,
                                                               std::string& error);

}  // namespace wrench::testing
