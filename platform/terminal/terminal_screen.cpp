#include "platform/terminal/terminal_screen.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "platform/terminal/curses.h"
#include "platform/terminal/terminal_restore.h"
#include "platform/utf8.h"

namespace wrench::platform {

namespace {

// About 25 ms: long enough for a sequence to arrive in one piece, short
// enough that a lone Esc feels immediate.
constexpr int kEscapeDelayMilliseconds = 25;

// Asked for so that Ctrl-Enter comes as its own sequence instead of as Enter.
constexpr char kModifyOtherKeysOn[] = "\033[>4;1m";
constexpr char kModifyOtherKeysOff[] = "\033[>4;0m";

TerminalScreen* g_open = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

void CloseAtExit() {
    if (g_open != nullptr) g_open->close();
}

[[noreturn]] void CloseOnTerminate() {
    std::terminate_handler previous = g_previousTerminate;
    if (g_open != nullptr) g_open->close();
    if (previous != nullptr) previous();
    std::abort();
}

void RegisterExitHookOnce() {
    static bool registered = false;
    if (!registered) registered = std::atexit(CloseAtExit) == 0;
}

void WriteBytes(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void WriteString(int fd, const char* text) {
    WriteBytes(fd, text, std::strlen(text));
}

bool CodesetIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// The glyphs need a UTF-8 character type; the user's own when it is one.
bool UseUtf8CharacterType() {
    std::setlocale(LC_CTYPE, "");
    if (CodesetIsUtf8()) return true;
    return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && CodesetIsUtf8();
}

bool IsCapability(const char* value) {
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != 0;
}

constexpr int kSequenceCapacity = 256;

// What presentDirectly writes, gathered for one write. curses hands its
// colour sequences to a function of one byte, so the buffer is the one
// open screen's, at file scope.
struct DirectOutput {
    char bytes[8192];
    std::size_t length = 0;

    bool roomFor(std::size_t count) const { return length + count <= sizeof bytes; }
    void append(const char* text, std::size_t count) {
        if (!roomFor(count)) return;
        std::memcpy(bytes + length, text, count);
        length += count;
    }
};
DirectOutput g_direct;

int AppendDirectByte(int byte) {
    const char c = static_cast<char>(byte);
    g_direct.append(&c, 1);
    return byte;
}

// The scroll region of the whole window as it is now. curses sets one for
// the size it starts in, and a terminal may keep it when the window grows.
const char* WholeWindowScrollRegion() {
    const char* region = tigetstr("csr");
    return IsCapability(region) ? tiparm(region, 0, LINES - 1) : nullptr;
}

// What goes out before the alternate screen is left, on every way out:
// plain attributes, the scroll region of the whole window, and a cleared
// screen. A terminal that changed size meanwhile first shrinks the
// alternate screen back to the size it was entered at, and some of the
// lines it rewraps there stay on the shell's screen; empty lines cannot.
// Without an alternate screen the screen is left as it is.
int AppendLeavingSequence(char* out, int length, int capacity) {
    length = terminal::AppendWithoutPadding(tigetstr("sgr0"), out, length, capacity);
    length = terminal::AppendWithoutPadding(WholeWindowScrollRegion(), out, length, capacity);
    if (IsCapability(tigetstr("rmcup")))
        length = terminal::AppendWithoutPadding(tigetstr("clear"), out, length, capacity);
    return length;
}

}  // namespace

TerminalScreen::TerminalScreen(Passkey, const Options& options) : options_(options) {
    std::fill(std::begin(rowDirty_), std::end(rowDirty_), true);
}

std::unique_ptr<TerminalScreen> TerminalScreen::Open(const Options& options, std::string& error) {
    if (g_open != nullptr) {
        error = "the terminal is already in use by this program";
        return nullptr;
    }
    auto screen = std::make_unique<TerminalScreen>(Passkey{}, options);
    if (!screen->start(error)) return nullptr;
    return screen;
}

bool TerminalScreen::start(std::string& error) {
    std::FILE* input = options_.input != nullptr ? options_.input : stdin;
    std::FILE* output = options_.output != nullptr ? options_.output : stdout;
    inputFd_ = fileno(input);
    outputFd_ = fileno(output);
    if (!::isatty(inputFd_) || !::isatty(outputFd_)) {
        error = "standard input and output must be a terminal";
        return false;
    }
    const char* silent = std::getenv("WRENCH_SILENT");
    silent_ = options_.silent || (silent != nullptr && std::strcmp(silent, "1") == 0);
    if (!UseUtf8CharacterType()) {
        error = "the screen needs a UTF-8 locale, and C.UTF-8 is not installed";
        return false;
    }
    const char* type =
        options_.terminalType != nullptr ? options_.terminalType : std::getenv("TERM");
    if (type == nullptr || *type == 0) {
        error = "TERM is not set";
        return false;
    }
    // Before curses: with handlers in place it installs none of its own for
    // INT and TERM (which would exit with status 1).
    if (!terminal::InstallEmergencyRestore(outputFd_)) {
        error = "cannot read the terminal's modes";
        return false;
    }
    g_open = this;
    RegisterExitHookOnce();
    g_previousTerminate = std::set_terminate(CloseOnTerminate);

    // Before curses too: with the stop signal left to it, curses takes it
    // and then blocks and unblocks it around every refresh, two system calls
    // each time. In raw mode no key sends it; the program does not stop for
    // it (SIGSTOP still stops it).
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    stopSignalTaken_ = ::sigaction(SIGTSTP, &ignore, &previousStopAction_) == 0;

    use_extended_names(TRUE);
    screen_ = newterm(type, output, input);
    if (screen_ == nullptr) {
        error = std::string("unknown terminal type ") + type;
        return false;
    }
    prepareRestoreSequence();
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Every refresh goes out whole: without this curses polls the keyboard
    // during each one, to cut it short when a key is waiting.
    typeahead(-1);
    keypad(stdscr, TRUE);
    set_escdelay(kEscapeDelayMilliseconds);
    setUpColours();
    bindingCount_ = terminal::BindTerminalKeys(bindings_);
    const char* address = tigetstr("cup");
    cursorAddress_ = IsCapability(address) ? address : nullptr;
    WriteString(outputFd_, kModifyOtherKeysOn);
    tooSmall_ = LINES < kScreenRows || COLS < kMaxColumns;
    return true;
}

void TerminalScreen::prepareRestoreSequence() {
    char sequence[kSequenceCapacity];
    int length =
        terminal::AppendWithoutPadding(kModifyOtherKeysOff, sequence, 0, kSequenceCapacity);
    length = AppendLeavingSequence(sequence, length, kSequenceCapacity);
    for (const char* name : {"cnorm", "rmkx", "rmcup"})
        length =
            terminal::AppendWithoutPadding(tigetstr(name), sequence, length, kSequenceCapacity);
    terminal::SetRestoreSequence({sequence, static_cast<std::size_t>(length)});
}

void TerminalScreen::setUpColours() {
    bool colours = has_colors();
    if (colours) {
        start_color();
        // Pair 0 is the terminal's own colours: the notice and whatever lies
        // beyond the 80x25 cells use them, and the attribute reset that ends
        // every refresh is shorter.
        use_default_colors();
    }
    pairs_ = colours ? COLOR_PAIRS : 0;
    palette_ = terminal::ChoosePalette(colours, colours ? COLORS : 0, pairs_);
    int count = terminal::PairCount(palette_, pairs_);
    for (int pair = 1; pair <= count; ++pair) {
        terminal::PairColours c = terminal::PairColoursOf(palette_, pairs_, pair);
        init_pair(static_cast<short>(pair), static_cast<short>(c.foreground),
                  static_cast<short>(c.background));
    }
    canBlink_ = IsCapability(tigetstr("blink"));
}

TerminalScreen::~TerminalScreen() {
    close();
}

void TerminalScreen::close() {
    if (screen_ != nullptr) {
        putCursorWhereCursesHasIt();
        // Ahead of what endwin writes; curses has nothing left unwritten
        // once a refresh is over.
        char leaving[kSequenceCapacity];
        const int length = AppendLeavingSequence(leaving, 0, kSequenceCapacity);
        WriteBytes(outputFd_, leaving, static_cast<std::size_t>(length));
        endwin();
        WriteString(outputFd_, kModifyOtherKeysOff);
        delscreen(screen_);
        screen_ = nullptr;
    }
    if (stopSignalTaken_) {
        ::sigaction(SIGTSTP, &previousStopAction_, nullptr);
        stopSignalTaken_ = false;
    }
    if (g_open == this) {
        terminal::RemoveEmergencyRestore();
        g_open = nullptr;
        std::set_terminate(g_previousTerminate);
    }
}

void TerminalScreen::setVideoMode(int mode) {
    GridConsole::setVideoMode(mode);
    redrawEverything();
}

void TerminalScreen::writeCells(int first, int count, const ScreenCell* cells) {
    if (count <= 0) return;
    GridConsole::writeCells(first, count, cells);
    const int columns = grid().columns();
    int lastRow = std::min((first + count - 1) / columns, kScreenRows - 1);
    for (int row = first / columns; row <= lastRow; ++row) rowDirty_[row] = true;
}

void TerminalScreen::present() {
    if (screen_ == nullptr) return;
    if (tooSmall_) {
        if (!noticeShown_) showSizeNotice();
        return;
    }
    if (presentDirectly()) return;
    bool changed = false;
    for (int row = 0; row < kScreenRows; ++row) {
        if (!rowDirty_[row]) continue;
        drawRow(row);
        changed = true;
    }
    // Drawing leaves the curses cursor behind the last cell drawn: put it
    // back where the console has it, even when that has not moved.
    if (changed) shownCursor_ = {-1, -1};
    placeCursor(changed);
    if (!changed) return;
    putCursorWhereCursesHasIt();
    wnoutrefresh(stdscr);
    doupdate();
    // A refresh ends with the cursor where it was asked for and the
    // attributes reset.
    cursesCursor_ = terminalCursor_ = shownCursor_;
    terminalAttributes_ = A_NORMAL;
    terminalPair_ = 0;
    canWriteDirectly_ = cursorAddress_ != nullptr;
}

// A change of cells and of the cursor position only, none of them the
// bottom right cell (which may scroll the terminal) and every row drawn
// before: written in one piece, with the colours changed only where they
// change. Anything else is left to curses.
bool TerminalScreen::presentDirectly() {
    if (!canWriteDirectly_) return false;
    const int visibility =
        terminal::CursorVisibility(cursorShape(), videoMode() == kModeMonochrome);
    if (visibility != shownVisibility_) return false;
    const int columns = grid().columns();
    const int lastCell = kScreenRows * columns - 1;
    for (int row = 0; row < kScreenRows; ++row) {
        if (rowDirty_[row] && !rowKnown_[row]) return false;
    }
    if (rowDirty_[kScreenRows - 1] && !(grid().cells()[lastCell] == shown_.cells()[lastCell]))
        return false;

    g_direct.length = 0;
    bool changed = false;
    for (int row = 0; row < kScreenRows; ++row) {
        if (!rowDirty_[row]) continue;
        const int first = row * columns;
        for (int column = 0; column < columns; ++column) {
            const ScreenCell cell = grid().cells()[first + column];
            if (shown_.cells()[first + column] == cell) continue;
            writeCellDirectly(row, column, cell);
            shown_.cells()[first + column] = cell;
            changed = true;
        }
        rowDirty_[row] = false;
    }
    const CursorPosition cursor = cursorPosition();
    const CursorPosition at{std::clamp(cursor.row, 0, kScreenRows - 1),
                            std::clamp(cursor.column, 0, columns - 1)};
    moveCursorDirectly(at);
    if (changed || at.row != shownCursor_.row || at.column != shownCursor_.column) {
        wmove(stdscr, at.row, at.column);
        shownCursor_ = at;
        // Into curses' screen to come; nothing is written.
        wnoutrefresh(stdscr);
    }
    WriteBytes(outputFd_, g_direct.bytes, g_direct.length);
    return true;
}

void TerminalScreen::writeCellDirectly(int row, int column, ScreenCell cell) {
    drawCell(row, column, cell);
    const terminal::CellLook look = terminal::LookOf(cell, palette_, pairs_, canBlink_);
    attr_t attributes = A_NORMAL;
    if (look.bold) attributes |= A_BOLD;
    if (look.blink) attributes |= A_BLINK;
    if (look.reverse) attributes |= A_REVERSE;
    moveCursorDirectly({row, column});
    if (attributes != terminalAttributes_ || look.pair != terminalPair_) {
        vid_puts(attributes, static_cast<short>(look.pair), nullptr, AppendDirectByte);
        terminalAttributes_ = attributes;
        terminalPair_ = look.pair;
    }
    char glyph[kMaxUtf8Bytes];
    g_direct.append(glyph, EncodeUtf8(look.glyph, glyph));
    // At the last column the terminal holds the cursor there until the
    // next character; where it stands then is not certain.
    terminalCursor_ =
        column + 1 < columns() ? CursorPosition{row, column + 1} : CursorPosition{-1, -1};
}

void TerminalScreen::moveCursorDirectly(CursorPosition to) {
    if (terminalCursor_.row == to.row && terminalCursor_.column == to.column) return;
    char address[kSequenceCapacity];
    const int length = terminal::AppendWithoutPadding(tiparm(cursorAddress_, to.row, to.column),
                                                      address, 0, kSequenceCapacity);
    g_direct.append(address, static_cast<std::size_t>(length));
    terminalCursor_ = to;
}

// Before curses writes: it moves the cursor from where its last refresh
// left it.
void TerminalScreen::putCursorWhereCursesHasIt() {
    if (!canWriteDirectly_) return;
    if (terminalCursor_.row == cursesCursor_.row && terminalCursor_.column == cursesCursor_.column)
        return;
    g_direct.length = 0;
    moveCursorDirectly(cursesCursor_);
    WriteBytes(outputFd_, g_direct.bytes, g_direct.length);
}

void TerminalScreen::drawRow(int row) {
    const int columns = grid().columns();
    const int first = row * columns;
    for (int column = 0; column < columns; ++column) {
        const ScreenCell cell = grid().cells()[first + column];
        if (rowKnown_[row] && shown_.cells()[first + column] == cell) continue;
        drawCell(row, column, cell);
        shown_.cells()[first + column] = cell;
    }
    rowKnown_[row] = true;
    rowDirty_[row] = false;
}

void TerminalScreen::drawCell(int row, int column, ScreenCell cell) {
    const terminal::CellLook look = terminal::LookOf(cell, palette_, pairs_, canBlink_);
    attr_t attributes = A_NORMAL;
    if (look.bold) attributes |= A_BOLD;
    if (look.blink) attributes |= A_BLINK;
    if (look.reverse) attributes |= A_REVERSE;
    const wchar_t text[2] = {static_cast<wchar_t>(look.glyph), 0};
    cchar_t shown;
    setcchar(&shown, text, attributes, static_cast<short>(look.pair), nullptr);
    // Adding cells without moving the cursor: the bottom right cell
    // neither scrolls nor fails.
    mvwadd_wchnstr(stdscr, row, column, &shown, 1);
}

void TerminalScreen::placeCursor(bool& changed) {
    const int visibility =
        terminal::CursorVisibility(cursorShape(), videoMode() == kModeMonochrome);
    if (visibility != shownVisibility_) {
        // A terminal without a very visible cursor shows the normal one.
        if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
        shownVisibility_ = visibility;
        changed = true;
    }
    const CursorPosition cursor = cursorPosition();
    CursorPosition at{std::clamp(cursor.row, 0, kScreenRows - 1),
                      std::clamp(cursor.column, 0, columns() - 1)};
    if (at.row != shownCursor_.row || at.column != shownCursor_.column) {
        wmove(stdscr, at.row, at.column);
        shownCursor_ = at;
        changed = true;
    }
}

void TerminalScreen::redrawEverything() {
    if (screen_ != nullptr) werase(stdscr);
    std::fill(std::begin(rowDirty_), std::end(rowDirty_), true);
    std::fill(std::begin(rowKnown_), std::end(rowKnown_), false);
    shownCursor_ = {-1, -1};
}

void TerminalScreen::showSizeNotice() {
    char lines[3][64];
    std::snprintf(lines[0], sizeof lines[0], "The screen needs %d x %d.", kMaxColumns, kScreenRows);
    std::snprintf(lines[1], sizeof lines[1], "This window is %d x %d.", COLS, LINES);
    std::snprintf(lines[2], sizeof lines[2], "Make it larger to go on.");
    werase(stdscr);
    const int top = std::max(0, LINES / 2 - 1);
    for (int i = 0; i < 3 && top + i < LINES; ++i) {
        const int length = static_cast<int>(std::strlen(lines[i]));
        const int column = std::max(0, (COLS - length) / 2);
        mvwaddnstr(stdscr, top + i, column, lines[i], COLS - column);
    }
    curs_set(0);
    shownVisibility_ = 0;
    putCursorWhereCursesHasIt();
    wnoutrefresh(stdscr);
    doupdate();
    noticeShown_ = true;
    // Where the notice's refresh left the cursor is curses' affair.
    canWriteDirectly_ = false;
}

void TerminalScreen::resized() {
    tooSmall_ = LINES < kScreenRows || COLS < kMaxColumns;
    noticeShown_ = false;
    // The region set for the old size would keep scrolling within it; the
    // full redraw below puts the cursor back where it belongs.
    char region[kSequenceCapacity];
    const int length =
        terminal::AppendWithoutPadding(WholeWindowScrollRegion(), region, 0, kSequenceCapacity);
    WriteBytes(outputFd_, region, static_cast<std::size_t>(length));
    prepareRestoreSequence();
    // Whatever the terminal did with its contents, paint it all afresh.
    clearok(curscr, TRUE);
    redrawEverything();
    shownVisibility_ = -1;
    present();
}

TerminalScreen::Input TerminalScreen::readInput(int waitMilliseconds) {
    if (held_.kind != Input::Kind::None) {
        Input input = held_;
        held_ = {};
        return input;
    }
    wtimeout(stdscr, waitMilliseconds);
    wint_t value = 0;
    const int result = wget_wch(stdscr, &value);
    if (result == KEY_CODE_YES) return {Input::Kind::Code, static_cast<int>(value)};
    if (result == OK) return {Input::Kind::Character, static_cast<int>(value)};
    return {};
}

std::optional<RawKey> TerminalScreen::nextKey(int waitMilliseconds) {
    const Input input = readInput(waitMilliseconds);
    std::optional<RawKey> key;
    switch (input.kind) {
        case Input::Kind::None:
            if (waitMilliseconds < 0) checkHangUp();
            return std::nullopt;
        case Input::Kind::Code:
            if (input.value == KEY_RESIZE) {
                resized();
                return std::nullopt;
            }
            if (auto event = terminal::DecodeKeyCode(input.value, bindings_, bindingCount_))
                key = RawKey{RawKey::Kind::Key, *event};
            break;
        case Input::Kind::Character:
            key = input.value == 0x1B
                      ? afterEscape()
                      : terminal::DecodeCharacter(static_cast<char32_t>(input.value));
            break;
    }
    // Keys typed while the screen cannot be seen would act on what nobody
    // saw: only the break key gets through.
    if (key && tooSmall_ && key->kind == RawKey::Kind::Key) return std::nullopt;
    return key;
}

// An Esc that curses could not match with what followed: a lone Esc, or a
// CSI sequence it has no binding for (a modified key), which is decoded or
// dropped instead of being typed as its characters.
std::optional<RawKey> TerminalScreen::afterEscape() {
    const RawKey escape{RawKey::Kind::Key, {0x1B, scan::kEscape}};
    const Input next = readInput(0);
    if (next.kind != Input::Kind::Character || next.value != '[') {
        held_ = next;
        return escape;
    }
    char parameters[16];
    std::size_t length = 0;
    for (;;) {
        const Input piece = readInput(0);
        if (piece.kind != Input::Kind::Character || piece.value < 0x20 || piece.value > 0x7E) {
            held_ = piece;
            return std::nullopt;
        }
        if (piece.value >= 0x40) {
            if (length == sizeof parameters) return std::nullopt;
            return terminal::DecodeModifiedKey({parameters, length},
                                               static_cast<char>(piece.value));
        }
        if (length < sizeof parameters) parameters[length++] = static_cast<char>(piece.value);
    }
}

// A blocking read that came back empty: when the terminal has gone away the
// program goes as it would on a hang-up, instead of reading nothing forever.
void TerminalScreen::checkHangUp() {
    pollfd terminal{inputFd_, POLLIN, 0};
    if (::poll(&terminal, 1, 0) <= 0) return;
    if ((terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) return;
    std::raise(SIGHUP);
    // Hang-ups ignored: end all the same.
    close();
    std::_Exit(128 + SIGHUP);
}

RawKey TerminalScreen::readKey() {
    present();
    if (pending_) {
        const RawKey key = *pending_;
        pending_.reset();
        return key;
    }
    for (;;) {
        if (auto key = nextKey(-1)) return *key;
    }
}

bool TerminalScreen::keyAvailable() {
    present();
    if (!pending_) pending_ = nextKey(0);
    return pending_.has_value();
}

void TerminalScreen::play(Tone) {
    if (!silent_ && screen_ != nullptr) beep();
}

}  // namespace wrench::platform
