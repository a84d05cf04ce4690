// SPDX-License-Identifier: Apache-2.0
// The terminal back end in-process: the decoding and colour tables on their
// own, then the whole back end on a pseudo-terminal under both terminal
// types the tmux checks use.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "platform/terminal/curses.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_restore.h"
#include "platform/terminal/terminal_screen.h"
#include "tests/terminal/pseudo_terminal.h"

namespace wrench::platform {
namespace {

using terminal::Palette;
using testing::PseudoTerminal;

// The character byte comes first, then the scan code. A zero character marks a key with no
// character of its own, so F1 is told from F10 by the scan code alone.
constexpr RawKey Key(std::uint8_t character, std::uint8_t scanCode) {
    return {RawKey::Kind::Key, {character, scanCode}};
}
constexpr RawKey kBreak{RawKey::Kind::Break, {}};

// Turns a key into text so that a failed comparison prints something readable, and so that "no key
// at all" can be compared like the rest. Key(0x0D, 0x1C) becomes "key 0D 1C". Break is settled
// before the event is looked at, since its event is empty.
std::string Describe(const std::optional<RawKey>& key) {
    if (!key) return "nothing";
    if (key->kind == RawKey::Kind::Break) return "break";
    char text[32];
    std::snprintf(text, sizeof text, "key %02X %02X", key->event.character, key->event.scan);
    return text;
}

// For readKey, which gives a plain RawKey. The optional has to be spelled out: passing key on as
// it is would pick this overload again and never return.
std::string Describe(const RawKey& key) {
    return Describe(std::optional<RawKey>(key));
}

// Several characters may end in one key: 0x08 and 0x7F are both Backspace, since terminals differ
// in which they send. A character outside ASCII becomes its code page 437 byte with scan code 0, é
// giving 0x82; the euro sign has no place in that code page and gives no key.
TEST(TerminalKeys, CharactersBecomeTheKeysOfAPcKeyboard) {
    struct Row {
        char32_t character;
        std::optional<RawKey> key;
    };
    const Row rows[] = {
        {0x03, kBreak},          {0x0D, Key(0x0D, 0x1C)}, {0x0A, Key(0x0A, 0x1C)},
        {0x09, Key(0x09, 0x0F)}, {0x1B, Key(0x1B, 0x01)}, {0x08, Key(0x08, 0x0E)},
        {0x7F, Key(0x08, 0x0E)}, {0x00, Key(0x00, 0x03)}, {U'a', Key('a', 0x1E)},
        {U'A', Key('A', 0x1E)},  {U'+', Key('+', 0x0D)},  {U' ', Key(' ', 0x39)},
        {U'é', Key(0x82, 0x00)}, {U'╔', Key(0xC9, 0x00)}, {U'€', std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Describe(terminal::DecodeCharacter(row.character)), Describe(row.key))
            << "character U+" << std::hex << static_cast<unsigned>(row.character);
}

// The function key numbers follow xterm's terminfo entries, which count twelve keys for each set
// of modifiers: plain, Shift, Ctrl, Ctrl-Shift, then Alt. Alt-F10 is therefore 4 * 12 + 10 = 58,
// while F11 is a code the decoder knows and yet has no key for.
TEST(TerminalKeys, CursesKeyCodesBecomeExtendedKeys) {
    struct Row {
        int code;
        std::optional<KeyEvent> event;
    };
    const Row rows[] = {
        {KEY_F(1), KeyEvent{0, scan::kF1}},
        {KEY_F(10), KeyEvent{0, scan::kF10}},
        {KEY_F(58), KeyEvent{0, scan::kAltF10}},
        {KEY_BTAB, KeyEvent{0, scan::kShiftTab}},
        {KEY_HOME, KeyEvent{0, scan::kHome}},
        {KEY_NPAGE, KeyEvent{0, scan::kPageDown}},
        {KEY_BACKSPACE, KeyEvent{8, scan::kBackspace}},
        {KEY_ENTER, KeyEvent{13, scan::kEnter}},
        {KEY_F(11), std::nullopt},
        {KEY_MOUSE, std::nullopt},
    };
    for (const Row& row : rows) {
        std::optional<KeyEvent> got = terminal::DecodeKeyCode(row.code);
        // Stops the test when only one side holds a key. Past this line got and row.event are both
        // full or both empty, so the check on got alone is enough before both are dereferenced.
        ASSERT_EQ(got.has_value(), row.event.has_value()) << "code " << row.code;
        if (got) {
            EXPECT_EQ(*got, *row.event) << "code " << row.code;
        }
    }
}

// A code above KEY_MAX has no fixed meaning in curses, so it can be known only through the
// bindings handed in. A code the bindings lack is still looked up among the fixed ones, as KEY_UP
// shows, and one found in neither gives nothing.
TEST(TerminalKeys, RuntimeBindingsComeBeforeTheFixedCodes) {
    const terminal::KeyBinding bindings[] = {{KEY_MAX + 7, {0, scan::kCtrlLeft}}};
    EXPECT_EQ(terminal::DecodeKeyCode(KEY_MAX + 7, bindings, 1), (KeyEvent{0, scan::kCtrlLeft}));
    EXPECT_EQ(terminal::DecodeKeyCode(KEY_UP, bindings, 1), (KeyEvent{0, scan::kUp}));
    EXPECT_FALSE(terminal::DecodeKeyCode(KEY_MAX + 8, bindings, 1).has_value());
}

// Two report forms carry the same facts: "27;modifier;code" ended by ~ and "code;modifier" ended
// by u. The modifier is 1 plus a sum of bits, Shift 1, Alt 2, Ctrl 4, so 2 means Shift and 5 means
// Ctrl. Ctrl with a letter gives its control character: 106 is j, and 106 & 0x1F is 0x0A. A
// missing modifier, as in "97", counts as none.
TEST(TerminalKeys, ModifiedKeyReportsAreDecodedOrDropped) {
    struct Row {
        std::string_view parameters;
        char final;
        std::optional<RawKey> key;
    };
    const Row rows[] = {
        {"27;5;13", '~', Key(0x0A, 0x1C)},  // Ctrl-Enter from xterm
        {"13;5", 'u', Key(0x0A, 0x1C)},     // and from tmux
        {"27;2;13", '~', Key(0x0D, 0x1C)},  // Shift-Enter is Enter
        {"13;2", 'u', Key(0x0D, 0x1C)},
        {"9;2", 'u', Key(0x00, 0x0F)},    // Shift-Tab
        {"99;5", 'u', kBreak},            // Ctrl-C
        {"106;5", 'u', Key(0x0A, 0x1C)},  // Ctrl-J
        {"49;5", 'u', Key('1', 0x02)},    // Ctrl-1 has no control character
        {"97", 'u', Key('a', 0x1E)},
        {"233;1", 'u', Key(0x82, 0x00)},
        {"1;5", 'D', std::nullopt},  // a cursor key curses did not know
        {"27;5", '~', std::nullopt},
        {"", '~', std::nullopt},
        {"13;x", 'u', std::nullopt},
        {"1;2;3;4", 'u', std::nullopt},
        {"99999999", 'u', std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Describe(terminal::DecodeModifiedKey(row.parameters, row.final)),
                  Describe(row.key))
            << "CSI " << row.parameters << row.final;
}

// Bit 0 is blue and bit 2 red in a PC colour, the other way round in a terminal colour; green and
// the bright bit keep their places. So 1 becomes 4, 6 (red and green, 110) becomes 3 (011), and 9
// becomes 12.
TEST(TerminalColours, PcColoursSwapBlueAndRedForTheTerminal) {
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(terminal::TerminalColour(pc), expected[pc]) << pc;
}

// Sixteen is enough for the full palette, so 256 colours give nothing more. A terminal with two
// colours is treated like one that reports -1, the value terminfo gives for a number the entry
// does not have.
TEST(TerminalColours, ThePaletteFollowsTheNumberOfColours) {
    EXPECT_EQ(terminal::ChoosePalette(256), Palette::Sixteen);
    EXPECT_EQ(terminal::ChoosePalette(16), Palette::Sixteen);
    EXPECT_EQ(terminal::ChoosePalette(8), Palette::Eight);
    EXPECT_EQ(terminal::ChoosePalette(2), Palette::None);
    EXPECT_EQ(terminal::ChoosePalette(-1), Palette::None);
}

// Every attribute in each palette: its colours, its modes, and its glyph.
TEST(TerminalColours, EveryAttributeLooksAsItsPaletteShowsIt) {
    for (int attribute = 0; attribute < 0x100; ++attribute) {
        const ScreenCell cell{'x', static_cast<std::uint8_t>(attribute)};
        // The low four bits are the foreground, the next three the background, and the top bit is
        // blink, which is why the background is masked with 7. Attribute 0x9E is foreground 14 on
        // background 1, blinking.
        const int foreground = attribute & 0x0F;
        const int background = (attribute >> 4) & 0x07;

        const terminal::CellLook sixteen = terminal::LookOf(cell, Palette::Sixteen, true);
        EXPECT_EQ(sixteen.foreground, terminal::TerminalColour(foreground)) << attribute;
        EXPECT_EQ(sixteen.background, terminal::TerminalColour(background)) << attribute;
        // With sixteen colours the bright bit is already part of the colour number, so bold would
        // brighten or thicken the text a second time.
        EXPECT_FALSE(sixteen.bold || sixteen.reverse) << attribute;
        EXPECT_EQ(sixteen.glyph, U'x') << attribute;

        const terminal::CellLook eight = terminal::LookOf(cell, Palette::Eight, true);
        // Eight colours leave no room for the bright bit, so it is taken off the number and shown
        // as bold. Foreground 14 becomes terminal colour 3 and bold.
        EXPECT_EQ(eight.foreground, terminal::TerminalColour(foreground & 7)) << attribute;
        EXPECT_EQ(eight.background, terminal::TerminalColour(background)) << attribute;
        EXPECT_EQ(eight.bold, (foreground & 8) != 0) << attribute;

        const terminal::CellLook none = terminal::LookOf(cell, Palette::None, true);
        EXPECT_EQ(none.foreground, -1) << attribute;
        EXPECT_EQ(none.background, -1) << attribute;
        // Without colours a background can only be told by reverse video, so 0x70 and 0x1F both
        // come out reversed, and 0x1F is bold as well.
        EXPECT_EQ(none.reverse, background != 0) << attribute;
        EXPECT_EQ(none.bold, (foreground & 8) != 0) << attribute;
        // Attributes 0x00 and 0x80 are black on black, which a program uses for text that must not
        // be seen. With no colours that text would show in the terminal's own, so the glyph itself
        // has to become a space.
        EXPECT_EQ(none.glyph, (attribute & 0x7F) == 0 ? U' ' : U'x') << "black on black hides";
    }
}

// 0x8C is the blink bit 0x80 on bright red, 0x0C. The last argument of LookOf says whether the
// terminal can blink; it can take blink away but does not add it, as the third check shows.
TEST(TerminalColours, BlinkIsShownOnlyWhereTheTerminalHasIt) {
    const ScreenCell blinking{'x', 0x8C};
    EXPECT_TRUE(terminal::LookOf(blinking, Palette::Sixteen, true).blink);
    EXPECT_FALSE(terminal::LookOf(blinking, Palette::Sixteen, false).blink);
    EXPECT_FALSE(terminal::LookOf({'x', 0x0C}, Palette::Sixteen, true).blink);
}

// 0x10 is a control code in ASCII but a picture in code page 437, so it must go out as that
// picture and not as a raw byte. Code 0 has no picture and becomes a space.
TEST(TerminalColours, CodePage437CharactersKeepTheirGlyphs) {
    EXPECT_EQ(terminal::LookOf({0xCD, 0x07}, Palette::Sixteen, true).glyph, U'═');
    EXPECT_EQ(terminal::LookOf({0x10, 0x07}, Palette::Sixteen, true).glyph, U'►');
    EXPECT_EQ(terminal::LookOf({0x00, 0x07}, Palette::Sixteen, true).glyph, U' ');
}

TEST(TerminalCursor, ShapesBecomeVisibilities) {
    struct Row {
        CursorShape shape;
        bool monochrome;
        int visibility;
    };
    const Row rows[] = {
        {{0x20, 0x20}, false, 0}, {{0x20, 0x20}, true, 0}, {{6, 7}, false, 1}, {{11, 13}, true, 1},
        {{0, 7}, false, 2},       {{0, 13}, true, 2},      {{7, 2}, false, 2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(terminal::CursorVisibility(row.shape, row.monochrome), row.visibility)
            << int(row.shape.first) << "-" << int(row.shape.last) << " mono " << row.monochrome;
}

TEST(TerminalRestore, PaddingIsLeftOutOfTheRestoreSequence) {
    char out[16];
    // $<2> is terminfo's way to ask for a delay of two milliseconds and must not reach the
    // terminal as text. The call returns the new length, 3 + 6 = 9 bytes, which is then the place
    // where the next call goes on.
    int length = terminal::AppendWithoutPadding("\033[m$<2>\033[?25h", out, 0, sizeof out);
    EXPECT_EQ(std::string(out, length), "\033[m\033[?25h");
    // Terminfo's tigetstr returns this pointer, -1, for a name that is not a string capability. It
    // is not null, so a null check alone would let it be read; here it must add nothing and leave
    // the length at 9.
    length = terminal::AppendWithoutPadding(reinterpret_cast<const char*>(-1), out, length, 16);
    EXPECT_EQ(length, 9);
    // Nine bytes are in use and ten more would make 19, so seven digits are taken and the length
    // stops at 16.
    length = terminal::AppendWithoutPadding("0123456789", out, length, sizeof out);
    EXPECT_EQ(length, 16) << "kept within its capacity";
}

TEST(TerminalScreen, RefusesWhatIsNotATerminal) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    TerminalScreen::Options options;
    options.input = file;
    options.output = file;
    std::string error;
    EXPECT_EQ(TerminalScreen::Open(options, error), nullptr);
    EXPECT_EQ(error, "standard input and output must be a terminal");
    // Still the test's to close: a refused Open must leave the caller's streams open.
    std::fclose(file);
}

// The back end on a pseudo-terminal of the given type.
class OnPseudoTerminal : public ::testing::TestWithParam<const char*> {
  protected:
    // curses would take an exported size for the terminal's own.
    void SetUp() override {
        ::unsetenv("LINES");
        ::unsetenv("COLUMNS");
    }

    // Opens the back end under the terminal type of this run. Since it returns a value it cannot
    // use ASSERT, so a failure is recorded here and each test has to check the pointer before it
    // goes on.
    std::unique_ptr<TerminalScreen> open(PseudoTerminal& pty, bool silent = false) {
        TerminalScreen::Options options;
        options.input = pty.input();
        options.output = pty.output();
        options.terminalType = GetParam();
        options.silent = silent;
        std::string error;
        auto screen = TerminalScreen::Open(options, error);
        EXPECT_NE(screen, nullptr) << error;
        return screen;
    }

    // A member of the fixture, so it outlives the screen a test holds as a local: the back end
    // still has open streams to write its restore sequence to when the test body ends.
    PseudoTerminal pty_;
};

TEST_P(OnPseudoTerminal, OnlyOneMayBeOpenAtATime) {
    auto screen = open(pty_);
    ASSERT_NE(screen, nullptr);
    // A terminal of its own, so the refusal can only come from the one-per-program rule and not
    // from two screens sharing a device.
    PseudoTerminal other;
    TerminalScreen::Options options;
    options.input = other.input();
    options.output = other.output();
    options.terminalType = GetParam();
    std::string error;
    EXPECT_EQ(TerminalScreen::Open(options, error), nullptr);
    EXPECT_EQ(error, "the terminal is already in use by this program");
    // Closing must give the claim up at once, or no later test in this process could open a
    // screen.
    screen.reset();
    EXPECT_NE(TerminalScreen::Open(options, error), nullptr) << error;
}

TEST_P(OnPseudoTerminal, GivesBackExactlyTheCellsWrittenInEveryMode) {
    auto screen = open(pty_);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->videoMode(), kMode80Colour);
    EXPECT_EQ(screen->columns(), 80);
    EXPECT_EQ(screen->activePage(), 0);
    ScreenCell cells[kMaxCells];
    // The character repeats every 256 cells, and so does the attribute, since 7 shares no factor
    // with 256: each 256 cells in a row hold every character and every attribute. Cell 40 is
    // character 0x28 with attribute 280 - 256 = 0x18. Control codes are among them, and must come
    // back as the bytes they were, not as the glyphs drawn for them.
    for (int i = 0; i < kMaxCells; ++i)
        cells[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7)};
    screen->copyScreenIn(cells);
    // Drawn before reading back, to show that drawing leaves the stored cells alone.
    screen->present();
    ScreenCell back[kMaxCells];
    screen->copyScreenOut(back);
    for (int i = 0; i < kMaxCells; ++i) ASSERT_EQ(back[i], cells[i]) << "cell " << i;

    screen->setVideoMode(kMode40Colour);
    EXPECT_EQ(screen->columns(), 40);
    screen->readCells(0, 1, back);
    EXPECT_EQ(back[0], (ScreenCell{0x20, 0x07})) << "a mode change clears the screen";
    // Cell 999, the last one of a 40 by 25 screen: offsets count in the columns of the present
    // mode, not in 80.
    screen->writeCells(40 * 25 - 1, 1, cells + 5);
    screen->readCells(40 * 25 - 1, 1, back);
    EXPECT_EQ(back[0], cells[5]);
    screen->present();

    screen->setVideoMode(kModeMonochrome);
    EXPECT_EQ(screen->videoMode(), kModeMonochrome);
    EXPECT_EQ(screen->columns(), 80);
    screen->setCursorShape({11, 13});
    screen->setCursorPosition({24, 79});
    EXPECT_EQ(screen->cursorShape().first, 11);
    EXPECT_EQ(screen->cursorPosition().column, 79);
    screen->present();
}

TEST_P(OnPseudoTerminal, PresentDrawsOnlyWhatChanged) {
    auto screen = open(pty_);
    ASSERT_NE(screen, nullptr);
    screen->present();
    // The first frame also carries the sequences that set the terminal up. Taking it here leaves
    // the later checks with just what their own present wrote.
    const std::string first = pty_.takeOutput();
    EXPECT_NE(first.find("\033[>4;1m"), std::string::npos) << "modifyOtherKeys is asked for";

    screen->present();
    EXPECT_EQ(pty_.takeOutput(), "") << "nothing changed, nothing written";

    const ScreenCell corner{0xC9, 0x1E};
    // Offset 165 is row 2, column 5. In attribute 0x1E the foreground 14 becomes terminal colour
    // 11, which is 8 + 3 and goes out as 90 + 3; the background 1 becomes 4 and goes out as 40 +
    // 4.
    screen->writeCells(2 * 80 + 5, 1, &corner);
    screen->present();
    const std::string drawn = pty_.takeOutput();
    EXPECT_NE(drawn.find("╔"), std::string::npos);
    EXPECT_NE(drawn.find("\033[93m"), std::string::npos) << "yellow is bright colour 11";
    EXPECT_NE(drawn.find("\033[44m"), std::string::npos) << "PC blue is curses blue";
    // Room for a cursor move, the colours and one glyph, far too little for a redraw of 2000
    // cells.
    EXPECT_LT(drawn.size(), 60u);

    // What counts is whether the cell differs from what is on the terminal, not whether it was
    // written to.
    screen->writeCells(2 * 80 + 5, 1, &corner);  // the same again
    screen->present();
    EXPECT_EQ(pty_.takeOutput(), "");
}

TEST_P(OnPseudoTerminal, KeysTypedIntoTheTerminalArriveAsKeyEvents) {
    auto screen = open(pty_);
    ASSERT_NE(screen, nullptr);
    struct Row {
        std::string_view bytes;
        RawKey key;
    };
    const Row rows[] = {
        {"\r", Key(0x0D, 0x1C)},
        {"\n", Key(0x0A, 0x1C)},
        {"\t", Key(0x09, 0x0F)},
        {"\033[Z", Key(0x00, 0x0F)},
        {"\x7F", Key(0x08, 0x0E)},
        {"\x08", Key(0x08, 0x0E)},
        {"\033OP", Key(0x00, scan::kF1)},
        {"\033[21~", Key(0x00, scan::kF10)},
        {"\033[21;3~", Key(0x00, scan::kAltF10)},
        {"\033[1;5D", Key(0x00, scan::kCtrlLeft)},
        {"\033[1;5C", Key(0x00, scan::kCtrlRight)},
        {"\033[1;5F", Key(0x00, scan::kCtrlEnd)},
        {"\033[1~", Key(0x00, scan::kHome)},
        {"\033[4~", Key(0x00, scan::kEnd)},
        {"\033OH", Key(0x00, scan::kHome)},
        {"\033OF", Key(0x00, scan::kEnd)},
        {"\033[H", Key(0x00, scan::kHome)},
        {"\033[F", Key(0x00, scan::kEnd)},
        {"\033[2~", Key(0x00, scan::kInsert)},
        {"\033[3~", Key(0x00, scan::kDelete)},
        {"\033[27;5;13~", Key(0x0A, 0x1C)},
        {"\033[13;5u", Key(0x0A, 0x1C)},
        {"\033[99;9X", Key('a', 0x1E)},  // an unknown sequence is dropped
        {"\xC3\xA9", Key(0x82, 0x00)},
        {"\x03", kBreak},
        {"\033", Key(0x1B, 0x01)},  // alone, after the escape delay
    };
    // One screen serves all rows, so a byte left over from one sequence would show up as a wrong
    // key in the next. The lone escape can be told from the start of a sequence only because
    // nothing follows it in time.
    for (const Row& row : rows) {
        pty_.type(row.bytes);
        // The dropped sequence gives no key, and readKey would go on waiting; the letter behind it
        // ends the wait and shows that nothing of the sequence leaked out as keys.
        if (row.bytes == "\033[99;9X") pty_.type("a");
        EXPECT_EQ(Describe(screen->readKey()), Describe(row.key))
            << GetParam() << ": " << ::testing::PrintToString(std::string(row.bytes));
    }
}

// A byte no UTF-8 character starts or goes on with (a Latin-1 terminal's é,
// a stray continuation, 0xFF, a lead cut short by a letter) is dropped with
// the chirp; every kind of key typed after it still arrives.
TEST_P(OnPseudoTerminal, ABadByteIsDroppedWithAChirpAndTheKeysAfterItArrive) {
    auto screen = open(pty_);
    ASSERT_NE(screen, nullptr);
    screen->present();
    pty_.takeOutput();
    // In order: a lead byte that wants two more, a continuation without a lead, a byte UTF-8 never
    // uses, a lead that wants one more, a four-byte character cut in half, and the start of a
    // surrogate.
    const std::string_view bad[] = {"\xE9", "\x82", "\xFF", "\xC3", "\xF0\x9F", "\xED\xA0"};
    for (std::string_view bytes : bad) {
        const std::string name = ::testing::PrintToString(std::string(bytes));
        pty_.type(bytes);
        pty_.type("a");
        // The letter ends the bad sequence but is not part of it, so it must be kept and read as a
        // key.
        EXPECT_EQ(Describe(screen->readKey()), "key 61 1E") << name << " then a letter";
        EXPECT_NE(pty_.takeOutput().find('\a'), std::string::npos) << name << " chirps";
        // Alone: given up on once no byte follows in time.
        pty_.type(bytes);
        // keyAvailable does not wait for a first byte. Without this it could look before the byte
        // got through, and would then say false for the wrong reason and not chirp.
        pty_.waitForInput();
        EXPECT_FALSE(screen->keyAvailable()) << name;
        EXPECT_NE(pty_.takeOutput().find('\a'), std::string::npos) << name << " alone chirps";
        // An escape sequence, a control character and break in a single write: three ways of
        // decoding that a leftover of the bad bytes would upset.
        pty_.type("\033[21~\r\x03");
        EXPECT_EQ(Describe(screen->readKey()), Describe(Key(0x00, scan::kF10))) << name;
        EXPECT_EQ(Describe(screen->readKey()), Describe(Key(0x0D, 0x1C))) << name;
        EXPECT_EQ(Describe(screen->readKey()), Describe(kBreak)) << name;
        pty_.type("\033");
        EXPECT_EQ(Describe(screen->readKey()), Describe(Key(0x1B, 0x01))) << name;
    }
    pty_.type("\xC3\xA9");
    EXPECT_EQ(Describe(screen->readKey()), "key 82 00") << "a whole character still arrives";
}

// Characters arrive one byte at a time from curses; a character split
// across two reads is still one key.
TEST(TerminalKeys, Utf8BytesGatherIntoOneCharacterOrAreRefused) {
    using Step = terminal::Utf8Keys::Step;
    // The step is the answer to the last byte of the row; the character counts only when that step
    // is Done.
    struct Row {
        std::string_view bytes;
        Step last;
        char32_t character;
    };
    // Refused means the byte itself is bad. RefusedBefore means the bytes before it are given up
    // and this one has to be looked at again. The limits show at the second byte: after E0 it must
    // be at least A0, after ED at most 9F, after F4 at most 8F. As a whole character, E2 95 90
    // gives 0x2000 + 0x540 + 0x10 = U+2550.
    const Row rows[] = {
        {"a", Step::Done, U'a'},
        {"\xC3\xA9", Step::Done, U'é'},
        {"\xE2\x95\x90", Step::Done, U'═'},
        {"\xF0\x9F\x98\x80", Step::Done, U'\U0001F600'},
        {"\x82", Step::Refused, 0},
        {"\xFF", Step::Refused, 0},
        {"\xC0", Step::Refused, 0},  // would be an overlong form
        {"\xC3"
         "a",
         Step::RefusedBefore, 0},              // the letter is read again
        {"\xE0\x80", Step::RefusedBefore, 0},  // overlong
        {"\xED\xA0", Step::RefusedBefore, 0},  // a surrogate
        {"\xF4\x90", Step::RefusedBefore, 0},  // past U+10FFFF
        {"\xE2\x95", Step::More, 0},
    };
    for (const Row& row : rows) {
        terminal::Utf8Keys keys;
        Step step = Step::More;
        for (char byte : row.bytes) step = keys.add(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(step, row.last) << ::testing::PrintToString(std::string(row.bytes));
        if (step == Step::Done) {
            EXPECT_EQ(keys.character(), row.character);
        }
        // Whatever came before, the next byte starts afresh.
        keys.reset();
        // Matters most after the row that ends in More: with half a character still held, the z
        // would be taken for a broken continuation.
        EXPECT_EQ(keys.add('z'), Step::Done);
        EXPECT_EQ(keys.character(), U'z');
    }
}

// A terminal that cannot place the cursor could show no form: refused with
// a word on which terminal will do, and the terminal left as it was.
TEST(TerminalScreen, RefusesATerminalThatCannotPlaceTheCursor) {
    PseudoTerminal pty;
    // The local flags hold echo, line editing and the signal keys. Had a refused Open left them
    // changed, the shell the user returns to would be hard to use.
    termios before{};
    ASSERT_EQ(::tcgetattr(fileno(pty.output()), &before), 0);
    TerminalScreen::Options options;
    options.input = pty.input();
    options.output = pty.output();
    // A real terminfo entry, so the refusal is about what the terminal can do and not about an
    // unknown name.
    options.terminalType = "dumb";
    std::string error;
    EXPECT_EQ(TerminalScreen::Open(options, error), nullptr);
    EXPECT_EQ(error,
              "the terminal type dumb cannot place the cursor; the screen needs one that can, "
              "such as xterm-256color, linux or vt100");
    termios after{};
    ::tcgetattr(fileno(pty.output()), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST_P(OnPseudoTerminal, NoColorGivesTheRenderingOfATerminalWithoutColours) {
    ::setenv("NO_COLOR", "1", 1);
    // The variable is removed right after this call, so the choice has to be made while opening
    // and hold for everything drawn later.
    auto screen = open(pty_);
    ::unsetenv("NO_COLOR");
    ASSERT_NE(screen, nullptr);
    screen->present();
    pty_.takeOutput();
    // One cell for each case: 0x70 has a background and is reversed, 0x1F has a background and a
    // bright foreground and is reversed and bold, 0x07 is plain.
    const ScreenCell cells[] = {{'M', 0x70}, {'B', 0x1F}, {'p', 0x07}};
    screen->writeCells(24 * 80, 3, cells);
    screen->present();
    const std::string drawn = pty_.takeOutput();
    EXPECT_EQ(drawn.find("\033[3"), std::string::npos) << "no foreground colour";
    EXPECT_EQ(drawn.find("\033[4"), std::string::npos) << "no background colour";
    EXPECT_EQ(drawn.find("\033[9"), std::string::npos) << "no bright colour";
    // Reverse for the highlight, bold added for bright white on blue, then
    // both off for plain grey on black.
    const std::size_t bold = drawn.find("\033[7mM\033[1mB");
    // Reverse is already on when B is drawn, so just bold is added between the two letters.
    ASSERT_NE(bold, std::string::npos) << drawn;
    const std::size_t plain = drawn.find('p', bold);
    ASSERT_NE(plain, std::string::npos) << drawn;
    // The reset must lie between B and p. Were it missing, find would give npos, the largest value
    // there is, and the check would fail as it should.
    EXPECT_LT(drawn.find("\033[m", bold), plain) << drawn;

    ::setenv("NO_COLOR", "", 1);  // empty: the convention says colours stay
    // Closed first on purpose: the assignment below calls open before it lets go of the old
    // screen, and a second screen is refused while one is open.
    screen.reset();
    screen = open(pty_);
    ::unsetenv("NO_COLOR");
    ASSERT_NE(screen, nullptr);
    screen->present();
    pty_.takeOutput();
    screen->writeCells(24 * 80, 3, cells);
    screen->present();
    EXPECT_NE(pty_.takeOutput().find("\033[47m"), std::string::npos);
}

TEST_P(OnPseudoTerminal, KeyAvailableSeesAKeyWithoutTakingIt) {
    auto screen = open(pty_);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->keyAvailable());
    pty_.type("x");
    pty_.waitForInput();
    EXPECT_TRUE(screen->keyAvailable());
    // Asked twice, because finding out may mean reading the byte: the key has to be held for
    // readKey and not lost or counted twice.
    EXPECT_TRUE(screen->keyAvailable());
    EXPECT_EQ(Describe(screen->readKey()), "key 78 2D");
    EXPECT_FALSE(screen->keyAvailable());
}

TEST_P(OnPseudoTerminal, TheBellRingsUnlessSilenced) {
    {
        // Each case closes its screen at the end of its block, as the next open would be refused
        // otherwise.
        auto screen = open(pty_);
        ASSERT_NE(screen, nullptr);
        screen->present();
        pty_.takeOutput();
        screen->play(Tone::Chirp);
        EXPECT_NE(pty_.takeOutput().find('\a'), std::string::npos);
    }
    {
        auto screen = open(pty_, /*silent=*/true);
        ASSERT_NE(screen, nullptr);
        screen->present();
        pty_.takeOutput();
        screen->play(Tone::Low);
        EXPECT_EQ(pty_.takeOutput().find('\a'), std::string::npos);
    }
    ::setenv("WRENCH_SILENT", "1", 1);
    // Silence is settled while opening: the variable is gone again before the tone is played.
    auto screen = open(pty_);
    ::unsetenv("WRENCH_SILENT");
    ASSERT_NE(screen, nullptr);
    screen->present();
    pty_.takeOutput();
    screen->play(Tone::High);
    EXPECT_EQ(pty_.takeOutput().find('\a'), std::string::npos);
}

TEST_P(OnPseudoTerminal, ClosingPutsTheTerminalBackAsItWas) {
    termios before{};
    ASSERT_EQ(::tcgetattr(fileno(pty_.output()), &before), 0);
    auto screen = open(pty_);
    ASSERT_NE(screen, nullptr);
    screen->present();
    termios during{};
    ::tcgetattr(fileno(pty_.output()), &during);
    // No gathering into lines, no echo, and no signal keys. With ISIG left on, Ctrl-C would become
    // a signal and never be read as the break key.
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw while it runs";
    pty_.takeOutput();
    screen.reset();
    // The streams belong to the pseudo-terminal and stay open after the screen is gone, so what
    // closing wrote can still be collected.
    const std::string restore = pty_.takeOutput();
    EXPECT_NE(restore.find("\033[>4;0m"), std::string::npos) << "modifyOtherKeys off again";
    EXPECT_NE(restore.find("\033[?1049l"), std::string::npos) << "the alternate screen left";
    termios after{};
    ::tcgetattr(fileno(pty_.output()), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// How a SIGSEGV ends the process: the address sanitizer reports it and
// exits with status 1; without it the signal kills.
std::function<bool(int)> EndsAsAFault() {
    // The two predicates are of different types; std::function lets one return type carry either.
    if (kAddressSanitizer) return ::testing::ExitedWithCode(1);
    return ::testing::KilledBySignal(SIGSEGV);
}

// A real fault: the sanitizer's own null check is kept out of the way, so
// that the read itself raises SIGSEGV.
__attribute__((no_sanitize("null"))) void ReadThroughNull() {
    // The volatile pointer keeps the compiler from knowing that it is null, and the volatile value
    // keeps the read from being dropped as unused.
    int* volatile pointer = nullptr;
    [[maybe_unused]] volatile int value = *pointer;
}

// Called from signal handlers, where write is allowed and the stdio streams are not.
void WriteToStandardError(const char* text) {
    [[maybe_unused]] ssize_t written = ::write(2, text, std::strlen(text));
}

// Handlers of the program's own, there before the terminal was taken over.
void InstallOwnTermHandler() {
    struct sigaction action {};
    // Reads the sender from info, so whoever passes the signal on must hand over the siginfo as
    // well as the number. The exit status 3 tells this handler from the plain one, which ends with
    // 4.
    action.sa_sigaction = [](int signalNumber, siginfo_t* info, void*) {
        char text[80];
        std::snprintf(text, sizeof text, "own handler: signal %d from %s\n", signalNumber,
                      info->si_pid == ::getpid() ? "this process" : "elsewhere");
        WriteToStandardError(text);
        ::_exit(3);
    };
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGTERM, &action, nullptr);
}

// The one-argument kind, installed without SA_SIGINFO, so that a signal passed on is tried with
// both forms of handler.
void InstallPlainIntHandler() {
    std::signal(SIGINT, [](int) {
        WriteToStandardError("plain handler: SIGINT\n");
        ::_exit(4);
    });
}

// The order in which the bytes going out set the scroll region of a
// 25-line window, clear the screen (either terminal type's way) and leave
// the alternate screen.
std::string OrderOfLeaving(std::string_view bytes) {
    struct Step {
        const char* name;
        std::size_t at;
    };
    std::size_t clear = bytes.find("\033[H\033[J");
    if (clear == std::string_view::npos) clear = bytes.find("\033[H\033[2J");
    Step steps[] = {{"region", bytes.find("\033[1;25r")},
                    {"clear", clear},
                    {"leave", bytes.find("\033[?1049l")}};
    // A step that was not found stands at npos and so sorts to the end, where the loop skips it.
    // The result then lacks a word, and one comparison with "region clear leave" checks that all
    // three are there and in order.
    std::sort(std::begin(steps), std::end(steps),
              [](const Step& a, const Step& b) { return a.at < b.at; });
    std::string order;
    for (const Step& step : steps) {
        if (step.at == std::string_view::npos) continue;
        if (!order.empty()) order += ' ';
        order += step.name;
    }
    return order;
}

// A child process takes the terminal over and leaves in one of the ways a
// program ends, once in a window of the screen's size and once in one that
// grew to it after the start; the terminal must be back as it was each
// time, with nothing of the screen left, and the signal must reach what
// handled it before, a sanitizer or the program itself.
TEST_P(OnPseudoTerminal, EveryWayOutPutsTheTerminalBack) {
    // before runs in the child ahead of the screen being opened, and leave ends the child. endsAs
    // judges the exit status, and saysOnStandardError is a pattern searched for in what the child
    // wrote there; an empty one accepts anything.
    struct Way {
        const char* name;
        void (*before)();
        void (*leave)();
        std::function<bool(int)> endsAs;
        const char* saysOnStandardError;
    };
    // None of these ways runs the destructor of the child's local screen, not even std::exit, so
    // the terminal has to be put back by some other route.
    const Way ways[] = {
        {"exit() without closing", nullptr, [] { std::exit(0); }, ::testing::ExitedWithCode(0), ""},
        {"std::terminate", nullptr, [] { std::terminate(); }, ::testing::KilledBySignal(SIGABRT),
         ""},
        {"SIGTERM", nullptr, [] { std::raise(SIGTERM); }, ::testing::KilledBySignal(SIGTERM), ""},
        {"SIGINT", nullptr, [] { std::raise(SIGINT); }, ::testing::KilledBySignal(SIGINT), ""},
        {"SIGHUP", nullptr, [] { std::raise(SIGHUP); }, ::testing::KilledBySignal(SIGHUP), ""},
        {"SIGSEGV raised", nullptr, [] { std::raise(SIGSEGV); }, EndsAsAFault(),
         kAddressSanitizer ? "AddressSanitizer: SEGV" : ""},
        {"a read through a null pointer", nullptr, ReadThroughNull, EndsAsAFault(),
         kAddressSanitizer ? "AddressSanitizer: SEGV on unknown address (0x)?0+ " : ""},
        {"SIGTERM to a handler taking siginfo", InstallOwnTermHandler, [] { std::raise(SIGTERM); },
         ::testing::ExitedWithCode(3), "own handler: signal 15 from this process"},
        {"SIGINT to a plain handler", InstallPlainIntHandler, [] { std::raise(SIGINT); },
         ::testing::ExitedWithCode(4), "plain handler: SIGINT"},
    };
    // Written by the child just before it leaves. It parts what was drawn from what the way out
    // sent, so a sequence from the start cannot pass for part of the restore.
    static constexpr std::string_view kLeaving = "\x01leaving\x02";
    // The threadsafe style would start the test program afresh in the child, with a
    // pseudo-terminal of its own that this process never sees.
    GTEST_FLAG_SET(death_test_style, "fast");  // the child must share this terminal
    termios before{};
    ASSERT_EQ(::tcgetattr(fileno(pty_.output()), &before), 0);
    for (bool grown : {false, true}) {
        for (const Way& way : ways) {
            const std::string name = std::string(way.name) + (grown ? " after growing" : "");
            if (grown) pty_.resize(20, 60);
            // Has to come before the reader is stopped: takeOutput waits for its marker, and it is
            // the reader that brings it in.
            pty_.takeOutput();
            pty_.stopDraining();
            EXPECT_EXIT(
                {
                    if (way.before != nullptr) way.before();
                    auto screen = open(pty_);
                    screen->present();
                    if (grown) {
                        pty_.resize(25, 80);
                        // The pseudo-terminal is not the child's controlling terminal, so the
                        // resize sends it no signal. The keyAvailable call after it gives the back
                        // end its chance to act on the new size.
                        std::raise(SIGWINCH);
                        screen->keyAvailable();
                    }
                    [[maybe_unused]] ssize_t written =
                        ::write(fileno(pty_.output()), kLeaving.data(), kLeaving.size());
                    way.leave();
                },
                way.endsAs, way.saysOnStandardError)
                << name;
            // The reader first, then takeOutput, which would otherwise wait in vain. What the
            // child wrote has been held by the terminal meanwhile.
            pty_.startDraining();
            pty_.resize(25, 80);
            const std::string output = pty_.takeOutput();
            const std::size_t leaving = output.find(kLeaving);
            // Must stop the test here: substr throws when it is given npos.
            ASSERT_NE(leaving, std::string::npos) << name;
            const std::string restore = output.substr(leaving);
            EXPECT_NE(restore.find("\033[>4;0m"), std::string::npos) << name;
            EXPECT_EQ(OrderOfLeaving(restore), "region clear leave") << name;
            termios after{};
            ::tcgetattr(fileno(pty_.output()), &after);
            EXPECT_EQ(after.c_lflag, before.c_lflag) << name;
            EXPECT_EQ(after.c_iflag, before.c_iflag) << name;
        }
    }
}

TEST_P(OnPseudoTerminal, ASmallTerminalShowsTheNoticeUntilItGrows) {
    PseudoTerminal small(20, 60);
    TerminalScreen::Options options;
    options.input = small.input();
    options.output = small.output();
    options.terminalType = GetParam();
    std::string error;
    auto screen = TerminalScreen::Open(options, error);
    ASSERT_NE(screen, nullptr) << error;
    const ScreenCell corner{0xC9, 0x1E};
    // Too small a window hides the screen but does not lose it: this cell is kept and has to
    // appear once there is room.
    screen->writeCells(0, 1, &corner);
    screen->present();
    std::string shown = small.takeOutput();
    EXPECT_NE(shown.find("The screen needs 80 x 25."), std::string::npos);
    EXPECT_NE(shown.find("This window is 60 x 20."), std::string::npos);
    EXPECT_EQ(shown.find("╔"), std::string::npos);

    small.resize(25, 80);
    std::raise(SIGWINCH);  // the pseudo-terminal is not this process's own
    // No key was typed, so the answer is false; the call is made because it is where the new size
    // is noticed. The redraw follows from it without another present.
    EXPECT_FALSE(screen->keyAvailable());
    shown = small.takeOutput();
    EXPECT_NE(shown.find("╔"), std::string::npos) << "growing back redraws the screen";
    EXPECT_LT(shown.find("\033[1;25r"), shown.find("╔")) << "the scroll region grows with it";
}

// GoogleTest allows letters, digits and underscores in these names, so tmux-256color has to become
// tmux_256color.
std::string TerminalTypeName(const ::testing::TestParamInfo<const char*>& type) {
    std::string name = type.param;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

// Runs each OnPseudoTerminal test once for each type. The two differ in the sequences they use,
// for clearing the screen among others, which is why OrderOfLeaving looks for two forms.
INSTANTIATE_TEST_SUITE_P(TerminalTypes, OnPseudoTerminal,
                         ::testing::Values("tmux-256color", "xterm-256color"), TerminalTypeName);

}  // namespace
}  // namespace wrench::platform
