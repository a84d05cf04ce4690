// SPDX-License-Identifier: Apache-2.0
// The screen writer against a terminal emulator, under each terminal type
// the program meets: after every frame it draws, the emulator must show the
// frame's cells as LookOf has them on that terminal, the cursor where the
// frame has it, shown or hidden as it says, and nothing scrolled. The frames
// are the program's own (every shipped form drawn over every other, the
// screens of the menu-tree flows) and made ones that press the writer where
// it can go wrong: a new look at every cell, every glyph, frames larger than
// its buffer, a write that fails, the 40-column mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/cell_grid.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_colours.h"
#include "tests/support/program_runs.h"
#include "tests/support/runtime_harness.h"
#include "tests/terminal/vterm_oracle.h"

namespace wrench::platform {
namespace {

using terminal::ScreenWriter;
using terminal::TerminalCapabilities;
using testing::OracleSink;
using testing::VtermOracle;

constexpr const char* kTerminalTypes[] = {"xterm-256color", "tmux-256color", "screen-256color",
                                          "linux", "vt100"};

// One frame as a console holds it.
struct Shown {
    explicit Shown(std::string title) : name(std::move(title)) {}

    std::string name;
    CellGrid grid;
    CursorPosition cursor;
    int visibility = 1;
};

// The writer, the emulator it writes to, and the sink between them.
struct EmulatedTerminal {
    explicit EmulatedTerminal(const TerminalCapabilities& capabilities)
        : caps(capabilities), sink(oracle), writer(capabilities) {}

    // Draws the frame; what the emulator then shows differently, or "".
    std::string show(const Shown& frame, const bool* changedRows = nullptr) {
        const bool written =
            writer.draw({frame.grid, frame.cursor, frame.visibility, changedRows}, sink);
        std::string differences = oracle.compare(frame.grid, frame.cursor, frame.visibility, caps);
        if (!written) differences += "the sink failed\n";
        return differences;
    }

    const TerminalCapabilities& caps;
    VtermOracle oracle;
    OracleSink sink;
    ScreenWriter writer;
};

// Whether the terminal shows the frame once it is drawn, and if not, how not.
::testing::AssertionResult Shows(EmulatedTerminal& terminal, const Shown& frame,
                                 const bool* changedRows = nullptr) {
    const std::string differences = terminal.show(frame, changedRows);
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << frame.name << " shows differently:\n" << differences;
}

bool RowDiffers(const CellGrid& a, const CellGrid& b, int row) {
    if (a.columns() != b.columns()) return true;
    const ScreenCell* first = a.cells() + row * a.columns();
    return !std::equal(first, first + a.columns(), b.cells() + row * b.columns());
}

class ScreenWriterOnTerminal : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        std::string error;
        loaded_ = testing::CapabilitiesOf(GetParam(), error);
        ASSERT_NE(loaded_, nullptr) << error;
    }

    std::unique_ptr<EmulatedTerminal> newTerminal() const {
        return std::make_unique<EmulatedTerminal>(*loaded_);
    }

    // Draws the frames in turn on one terminal, comparing after each; false
    // (with the failure) at the first that does not show as it should.
    // rowsSaid: each frame says which rows changed since the one before, as
    // the terminal console does, rather than leave the writer to look at all.
    bool showInTurn(const std::vector<const Shown*>& frames, const std::string& label,
                    bool rowsSaid = false) const {
        const std::unique_ptr<EmulatedTerminal> terminal = newTerminal();
        const Shown* before = nullptr;
        for (const Shown* frame : frames) {
            bool changed[kScreenRows];
            for (int row = 0; row < kScreenRows; ++row)
                changed[row] = before == nullptr || RowDiffers(before->grid, frame->grid, row);
            const std::string differences = terminal->show(*frame, rowsSaid ? changed : nullptr);
            before = frame;
            if (differences.empty()) continue;
            ADD_FAILURE() << label << ": " << frame->name << " after "
                          << (frame == frames.front() ? "nothing" : "the frames before it")
                          << " shows differently:\n"
                          << differences;
            return false;
        }
        return true;
    }

    // Every ordered pair of the frames, each pair on a terminal of its own:
    // the second is drawn as a change from the first. A few failures are
    // enough to tell.
    void showEveryPair(const std::vector<Shown>& frames) const {
        int failures = 0;
        for (const Shown& first : frames)
            for (const Shown& second : frames)
                if (!showInTurn({&first, &second}, first.name + " then " + second.name) &&
                    ++failures == 3)
                    return;
    }

  private:
    const TerminalCapabilities* loaded_ = nullptr;
};

std::string ParameterName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, ScreenWriterOnTerminal, ::testing::ValuesIn(kTerminalTypes),
                         ParameterName);

// ---- the frames -------------------------------------------------------------

std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// A new look every `run` cells: the attribute steps by 37, which is odd, so
// that it goes through all 256 and neighbours differ in both colours; the
// glyphs and the cursor move with it.
Shown ColourRuns(int run, int offset, int columns = kMaxColumns) {
    Shown shown("colour runs of " + std::to_string(run) + " from " + std::to_string(offset));
    shown.grid.setColumns(columns);
    for (int i = 0; i < shown.grid.cellCount(); ++i) {
        const int k = i / run + offset;
        shown.grid.cells()[i] = {Byte(k * 7 + 1), Byte(k * 37)};
    }
    shown.cursor = {offset % kScreenRows, (offset * 13) % columns};
    shown.visibility = offset % 3;
    return shown;
}

// Every code page 437 character, in one attribute.
Shown Glyphs(std::uint8_t attribute, int step, int columns = kMaxColumns) {
    Shown shown("every glyph in attribute " + std::to_string(attribute));
    shown.grid.setColumns(columns);
    for (int i = 0; i < shown.grid.cellCount(); ++i)
        shown.grid.cells()[i] = {Byte(i * step), attribute};
    shown.cursor = {kScreenRows - 1, columns - 1};
    return shown;
}

// A checkerboard of two attributes: every cell looks unlike the cells beside,
// above and below it.
Shown Alternating(std::uint8_t even, std::uint8_t odd) {
    Shown shown("alternating " + std::to_string(even) + " and " + std::to_string(odd));
    for (int row = 0; row < kScreenRows; ++row)
        for (int column = 0; column < kMaxColumns; ++column)
            shown.grid.cells()[row * kMaxColumns + column] = {Byte('A' + (row + column) % 26),
                                                              (row + column) % 2 == 0 ? even : odd};
    shown.cursor = {12, 40};
    return shown;
}

// ---- the program's forms, as "USE" shows them --------------------------------

// Leaves the test in a fresh directory of its own for as long as it lasts.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        char pattern[] = "/tmp/wrench-oracle-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made == nullptr ? "/tmp" : made;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

Shown ShownBy(const Console& console, std::string name) {
    Shown shown(std::move(name));
    shown.grid.copyFrom(console);
    shown.cursor = console.cursorPosition();
    shown.visibility =
        terminal::CursorVisibility(console.cursorShape(), console.videoMode() == kModeMonochrome);
    return shown;
}

// Every form of the program's library, each "USE"d on a console of its own.
const std::vector<Shown>& ShippedForms() {
    static const std::vector<Shown> forms = [] {
        std::vector<Shown> shown;
        const std::filesystem::path built = WRENCH_BUILT_FORMS_DIR;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(built))
            if (entry.path().extension() == ".AID")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        ScratchDirectory directory;
        std::filesystem::copy_file(built / "GRAPHICS.LBR", "GRAPHICS.LBR");
        for (const std::string& name : names) {
            testing::RuntimeHarness h;
            EXPECT_EQ(h.rawReply("LIBRARY,GRAPHICS.LBR,RC"), "200\r");
            EXPECT_EQ(h.rawReply("USE," + name + ",RC"), "200\r") << name;
            shown.push_back(ShownBy(h.console, name));
        }
        return shown;
    }();
    return forms;
}

// ---- the application's flows --------------------------------------------------

// The keys of each row of the menu-tree table (KEYS | STATUS | TEXT).
std::vector<std::string> MenuTreeKeys() {
    std::ifstream table(std::string(WRENCH_SOURCE_DIR) + "/tests/app/menus.table");
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(table, line)) {
        std::string keys = line.substr(0, line.find('|'));
        const std::size_t first = keys.find_first_not_of(' ');
        if (first == std::string::npos || keys[first] == '#') continue;
        keys = keys.substr(first, keys.find_last_not_of(' ') - first + 1);
        rows.push_back(keys);
    }
    return rows;
}

// The records of a --frames-out file; a record that is cut short or not a
// frame fails the test.
std::vector<Shown> ReadFrames(const std::string& bytes, const std::string& name) {
    constexpr std::size_t kHeader = 8;
    std::vector<Shown> frames;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto* record = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
        const int columns = at + kHeader <= bytes.size() ? record[1] : 0;
        const std::size_t size = kHeader + static_cast<std::size_t>(columns) * kScreenRows * 2;
        if (record[0] != 'F' || (columns != kMaxColumns && columns != kNarrowColumns) ||
            at + size > bytes.size() || record[6] != 0 || record[7] != 0) {
            ADD_FAILURE() << name << ": no frame at byte " << at;
            break;
        }
        Shown frame(name + " frame " + std::to_string(frames.size() + 1));
        frame.grid.setColumns(columns);
        UnpackCells(record + kHeader, columns * kScreenRows, frame.grid.cells());
        frame.cursor = {record[2], record[3]};
        frame.visibility = terminal::CursorVisibility({record[4], record[5]}, false);
        frames.push_back(std::move(frame));
        at += size;
    }
    return frames;
}

// One headless run of the program on a fresh demo installation in folder;
// its exit status, the frames in frames.
int RunProgram(const std::filesystem::path& folder, const std::string& keys,
               std::vector<std::string> options, std::string* frames = nullptr) {
    const std::string shop = (folder / "shop").string();
    if (!std::filesystem::exists(shop)) {
        EXPECT_EQ(testing::Spawn({WRENCH_PROGRAM, "init", shop, "--demo"}), 0);
    }
    testing::WriteAll(folder / "keys", keys);
    std::vector<std::string> words = {WRENCH_PROGRAM, shop, "--headless", "--keys",
                                      (folder / "keys").string()};
    words.insert(words.end(), options.begin(), options.end());
    const int status = testing::Spawn(words);
    if (frames != nullptr) *frames = testing::ReadAll(folder / "frames");
    return status;
}

// ---- the tests ------------------------------------------------------------------

TEST_P(ScreenWriterOnTerminal, EveryShippedFormShowsDrawnOverEveryOther) {
    const std::vector<Shown>& forms = ShippedForms();
    ASSERT_GE(forms.size(), 20U);
    showEveryPair(forms);
}

TEST_P(ScreenWriterOnTerminal, EveryScreenOfTheMenuTreeFlowsShowsInTurn) {
    const std::vector<std::string> rows = MenuTreeKeys();
    ASSERT_GE(rows.size(), 30U);
    ScratchDirectory directory;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::filesystem::path folder = directory.path() / std::to_string(n + 1);
        std::filesystem::create_directory(folder);
        std::string bytes;
        const int status =
            RunProgram(folder, rows[n], {"--frames-out", (folder / "frames").string()}, &bytes);
        ASSERT_TRUE(status == 0 || status == 3) << rows[n] << ": exit status " << status;
        const std::vector<Shown> frames = ReadFrames(bytes, rows[n]);
        ASSERT_GE(frames.size(), 3U) << rows[n];
        std::vector<const Shown*> inTurn;
        for (const Shown& frame : frames) inTurn.push_back(&frame);
        if (!showInTurn(inTurn, rows[n], true)) return;
    }
}

TEST_P(ScreenWriterOnTerminal, ANewLookEveryFewCellsShowsOverEveryOther) {
    std::vector<Shown> frames;
    for (int run : {1, 2, 3, 10})
        for (int offset : {0, 1, 2, 130}) frames.push_back(ColourRuns(run, offset));
    showEveryPair(frames);
}

TEST_P(ScreenWriterOnTerminal, EveryGlyphShowsInEveryKindOfLook) {
    // Plain, reverse, bright on blue, blinking bright on red, black on black,
    // blinking dark grey, white on white.
    std::vector<Shown> frames;
    for (int attribute : {0x07, 0x70, 0x1F, 0xCE, 0x00, 0x88, 0x77})
        frames.push_back(Glyphs(Byte(attribute), attribute % 2 == 0 ? 1 : 3));
    std::vector<const Shown*> inTurn;
    for (const Shown& frame : frames) inTurn.push_back(&frame);
    showInTurn(inTurn, "every glyph");
}

// A frame larger than the writer's buffer reaches the terminal whole, in
// pieces no larger than the buffer.
TEST_P(ScreenWriterOnTerminal, AFullFrameOfAlternatingLooksAfterAnotherArrivesWhole) {
    struct Case {
        std::uint8_t even, odd;
    };
    // Colours only; colours and blink (a mode going off at every other cell);
    // every mode against none.
    const Case cases[] = {{0x1E, 0x61}, {0x9F, 0x2A}, {0xFF, 0x07}};
    const Shown first = ColourRuns(10, 3);
    for (const Case& c : cases) {
        const Shown second = Alternating(c.even, c.odd);
        const Shown third = Alternating(c.odd, c.even);
        const std::unique_ptr<EmulatedTerminal> terminal = newTerminal();
        ASSERT_TRUE(Shows(*terminal, first));
        const std::size_t before = terminal->sink.received;
        EXPECT_TRUE(Shows(*terminal, second));
        EXPECT_GT(terminal->sink.received - before, 8192U) << second.name;
        EXPECT_TRUE(Shows(*terminal, third));
        EXPECT_LE(terminal->sink.largestWrite, ScreenWriter::kBufferSize);
    }
}

// Where a write that fails is cut short: what reaches the terminal of it.
enum class Cut { Nothing, InsideASequence, InsideAGlyph, Everything };

// How many bytes of a write arrive when it is cut there: up to the "[" or
// "(" after its first escape, or up to the first byte of its first glyph of
// more than one byte.
std::size_t Delivered(const std::string& bytes, Cut cut) {
    std::size_t at = std::string::npos;
    if (cut == Cut::Nothing) return 0;
    if (cut == Cut::InsideASequence) at = bytes.find('\033');
    if (cut == Cut::InsideAGlyph)
        at = std::find_if(bytes.begin(), bytes.end(),
                          [](char c) { return static_cast<unsigned char>(c) >= 0xC0; }) -
             bytes.begin();
    if (at >= bytes.size()) return bytes.size();
    return std::min(bytes.size(), at + (cut == Cut::InsideASequence ? 2 : 1));
}

const char* CutName(Cut cut) {
    switch (cut) {
        case Cut::Nothing:
            return "nothing";
        case Cut::InsideASequence:
            return "up to inside an escape sequence";
        case Cut::InsideAGlyph:
            return "up to inside a glyph";
        case Cut::Everything:
            return "everything";
    }
    return "";
}

// A write that fails leaves the terminal showing who knows what, part of a
// sequence or of a glyph among it: the next frame clears it and draws every
// cell, even one the grid says did not change, and the terminal shows it.
TEST_P(ScreenWriterOnTerminal, AfterAFailedWriteTheNextFrameDrawsEverything) {
    struct Case {
        int frame;       // the frame whose write fails (from 0)
        bool lastPiece;  // its last piece, else its first
        Cut cut;         // what of that write arrives
    };
    const Case cases[] = {
        {0, false, Cut::Nothing},         {0, false, Cut::InsideASequence},
        {0, false, Cut::InsideAGlyph},    {1, false, Cut::Nothing},
        {1, false, Cut::InsideASequence}, {1, true, Cut::InsideASequence},
        {1, true, Cut::Everything},       {2, false, Cut::InsideAGlyph},
    };
    const Shown frames[] = {ColourRuns(3, 0), Alternating(0x9F, 0x2A), ColourRuns(1, 7)};
    const bool unchanged[kScreenRows] = {};

    // Each write of a run that does not fail, and where each frame's start.
    std::vector<std::string> writes;
    std::size_t firstWrite[4] = {};
    {
        const std::unique_ptr<EmulatedTerminal> terminal = newTerminal();
        terminal->sink.record = &writes;
        for (int f = 0; f < 3; ++f) {
            ASSERT_TRUE(Shows(*terminal, frames[f]));
            firstWrite[f + 1] = terminal->sink.writes;
        }
    }
    for (const Case& c : cases) {
        const std::size_t failing = c.lastPiece ? firstWrite[c.frame + 1] - 1 : firstWrite[c.frame];
        const std::size_t delivered = Delivered(writes[failing], c.cut);
        const std::string label = "the write of frame " + std::to_string(c.frame) +
                                  (c.lastPiece ? " (its last piece)" : " (its first piece)") +
                                  " failing with " + CutName(c.cut) + " through (" +
                                  std::to_string(delivered) + " bytes)";
        const std::unique_ptr<EmulatedTerminal> terminal = newTerminal();
        terminal->sink.failWrite(failing, delivered);
        for (int f = 0; f < c.frame; ++f) {
            ASSERT_TRUE(Shows(*terminal, frames[f])) << label;
        }
        const Shown& cutShort = frames[c.frame];
        EXPECT_FALSE(terminal->writer.draw({cutShort.grid, cutShort.cursor, cutShort.visibility},
                                           terminal->sink))
            << label;
        EXPECT_FALSE(terminal->writer.knowsScreen()) << label;
        // The same frame again, said to have no row changed.
        EXPECT_TRUE(Shows(*terminal, cutShort, unchanged)) << label;
        if (c.frame < 2) {
            EXPECT_TRUE(Shows(*terminal, frames[c.frame + 1])) << label;
        }
    }
}

// Hidden, normal and very visible, from each to each, and after the notice
// of a window too small (which hides the cursor).
TEST_P(ScreenWriterOnTerminal, TheCursorHidesAndShowsAsEachFrameSays) {
    const char* const notice[] = {"The window is too small."};
    for (int from = 0; from < 3; ++from) {
        for (int to = 0; to < 3; ++to) {
            Shown first = Glyphs(0x07, 1);
            first.visibility = from;
            Shown second = ColourRuns(2, 4);
            second.visibility = to;
            second.name += ", the cursor " + std::to_string(from) + " then " + std::to_string(to);
            const std::unique_ptr<EmulatedTerminal> terminal = newTerminal();
            EXPECT_TRUE(Shows(*terminal, first));
            EXPECT_TRUE(Shows(*terminal, second));
        }
        Shown after = Glyphs(0x1F, 3);
        after.visibility = from;
        after.name += " after the notice, the cursor " + std::to_string(from);
        const std::unique_ptr<EmulatedTerminal> terminal = newTerminal();
        EXPECT_TRUE(terminal->writer.drawNotice(notice, 1, terminal->sink));
        EXPECT_TRUE(Shows(*terminal, after));
    }
}

TEST_P(ScreenWriterOnTerminal, FortyColumnsAndBackShowWhole) {
    const Shown frames[] = {
        ColourRuns(3, 0), Glyphs(0x1F, 1, kNarrowColumns),   ColourRuns(1, 5, kNarrowColumns),
        ColourRuns(2, 1), ColourRuns(10, 2, kNarrowColumns), Glyphs(0x70, 3)};
    std::vector<const Shown*> inTurn;
    for (const Shown& frame : frames) inTurn.push_back(&frame);
    showInTurn(inTurn, "80, 40 and 80 columns");
}

// ---- the emulator itself ------------------------------------------------------

// Each private mode of a sequence is set, however the sequence is cut up
// between writes; what is no such sequence arrives unchanged.
TEST(VtermOracle, SetsEveryPrivateModeOfASequenceInWhateverPiecesItComes) {
    struct Case {
        std::vector<std::string> feeds;
        bool visible;
    };
    const Case cases[] = {
        {{"\033[?25l"}, false},
        {{"\033[?25l", "\033[?12;25h"}, true},
        {{"\033[?25l\033", "[?1", "2;2", "5h"}, true},
        {{"\033[?25;12l"}, false},
        {{"\033[?25l\033[?h\033[25h"}, false},
        {{"\033[?25l\033\033[?25h"}, true},
        {{"\033[?25l\033[1;2H\033[?7;25;1h"}, true},
    };
    for (const Case& c : cases) {
        VtermOracle oracle;
        std::string all;
        for (const std::string& feed : c.feeds) {
            oracle.feed(feed.data(), feed.size());
            all += feed;
        }
        EXPECT_EQ(oracle.cursorVisible(), c.visible) << ::testing::PrintToString(all);
    }
    // Text and other sequences around it are not touched.
    VtermOracle oracle;
    const std::string text = "a\033[2;3Hb\033[?25hc\033[?d";
    oracle.feed(text.data(), text.size());
    CellGrid grid;
    grid.cells()[0].character = 'a';
    grid.cells()[kMaxColumns + 2].character = 'b';
    grid.cells()[kMaxColumns + 3].character = 'c';
    TerminalCapabilities plain;  // no colours, no way to hide the cursor
    EXPECT_EQ(oracle.compare(grid, {1, 4}, 1, plain), "");
}

// ---- --frames-out ------------------------------------------------------------

TEST(FramesOut, HoldsEachNewScreenAtAKeyReadAndEndsWithTheLastShown) {
    ScratchDirectory directory;
    const std::string frames = (directory.path() / "frames").string();
    const std::string cells = (directory.path() / "cells").string();
    std::string bytes;
    EXPECT_EQ(RunProgram(directory.path(), "xx{FK0}14243443",
                         {"--frames-out", frames, "--cells-out", cells}, &bytes),
              3);
    const std::vector<Shown> shown = ReadFrames(bytes, "the run");
    ASSERT_GE(shown.size(), 4U);
    // Every record (of 4008 bytes at 80 columns) differs from the one before.
    const std::size_t size = bytes.size() / shown.size();
    ASSERT_EQ(size, 8U + 4000U);
    for (std::size_t n = 1; n < shown.size(); ++n) {
        EXPECT_NE(bytes.substr((n - 1) * size, size), bytes.substr(n * size, size))
            << "frame " << n + 1 << " repeats the one before";
    }
    const std::string last = testing::ReadAll(cells);
    ASSERT_EQ(last.size(), 4000U);
    std::uint8_t packed[4000];
    PackCells(shown.back().grid.cells(), kMaxCells, packed);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packed), sizeof packed), last);
}

TEST(FramesOut, GoesOnlyWithHeadlessAndAFileThatTakesEveryWrite) {
    struct Case {
        const char* why;
        std::vector<std::string> options;
    };
    ScratchDirectory directory;
    const std::string folder = directory.path().string();
    const Case cases[] = {
        {"without --headless", {"--frames-out", "frames"}},
        {"a folder", {"--headless", "--keys", "/dev/null", "--frames-out", folder}},
        {"a full device", {"--headless", "--keys", "/dev/null", "--frames-out", "/dev/full"}},
        {"screens on a full device",
         {"--headless", "--keys", "/dev/null", "--screens-out", "/dev/full"}},
    };
    ASSERT_EQ(testing::Spawn({WRENCH_PROGRAM, "init", folder + "/shop", "--demo"}), 0);
    for (const Case& c : cases) {
        std::vector<std::string> words = {WRENCH_PROGRAM, folder + "/shop"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(testing::Spawn(words), 2) << c.why;
    }
}

}  // namespace
}  // namespace wrench::platform
