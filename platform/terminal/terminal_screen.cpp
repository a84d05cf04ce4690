// SPDX-License-Identifier: Apache-2.0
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

#include "platform/io.h"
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
// The open screen's window the keys are read through; never drawn.
WINDOW* g_keys = nullptr;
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

constexpr int kSequenceCapacity = 256;

// The scroll region of the whole window as it is now. curses sets one for
// the size it starts in, and a terminal may keep it when the window grows.
const char* WholeWindowScrollRegion() {
    const char* region = tigetstr("csr");
    return terminal::IsCapability(region) ? tiparm(region, 0, LINES - 1) : nullptr;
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
    if (terminal::IsCapability(tigetstr("rmcup")))
        length = terminal::AppendWithoutPadding(tigetstr("clear"), out, length, capacity);
    return length;
}

}  // namespace

TerminalScreen::TerminalScreen(Passkey, const Options& options) : options_(options) {
    markAllRowsChanged();
}

std::unique_ptr<TerminalScreen> TerminalScreen::Open(const Options& options, std::string& error) {
    if (g_open != nullptr) {
        error = "the terminal is already in use by this program";
        return nullptr;
    }
    auto screen = std::make_unique<TerminalScreen>(Passkey{}, options);
    const char* type = options.terminalType != nullptr ? options.terminalType : std::getenv("TERM");
    if (!screen->start(type, error)) return nullptr;
    return screen;
}

bool TerminalScreen::start(const char* type, std::string& error) {
    std::FILE* input = options_.input != nullptr ? options_.input : stdin;
    std::FILE* output = options_.output != nullptr ? options_.output : stdout;
    inputFd_ = fileno(input);
    outputFd_ = fileno(output);
    out_.fd = outputFd_;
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
    const char* colourless = std::getenv("NO_COLOR");
    terminal::LoadCapabilities(capabilities_, colourless != nullptr && *colourless != 0);
    if (capabilities_.cursorAddress[0] == 0) {
        error = std::string("the terminal type ") + type +
                " cannot place the cursor; the screen needs one that can, such as "
                "xterm-256color, linux or vt100";
        return false;
    }
    prepareRestoreSequence();
    raw();
    noecho();
    nonl();
    // Keys come through a pad: curses refreshes any other window it reads
    // through, and would then draw beside the writer.
    g_keys = newpad(1, 1);
    if (g_keys == nullptr) {
        error = "the terminal's keyboard cannot be set up";
        return false;
    }
    intrflush(g_keys, FALSE);
    keypad(g_keys, TRUE);
    set_escdelay(kEscapeDelayMilliseconds);
    bindingCount_ = terminal::BindTerminalKeys(bindings_);
    writeSetUp(kModifyOtherKeysOn, std::strlen(kModifyOtherKeysOn));
    keysModified_ = true;
    writer_.setWindowSize(LINES, COLS);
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

// The few bytes outside the frames (modifyOtherKeys, the scroll region),
// through the same output.
void TerminalScreen::writeSetUp(const char* bytes, std::size_t count) {
    if (count > 0 && !out_.write(bytes, count)) writer_.forget();
}

bool TerminalScreen::Output::write(const char* bytes, std::size_t count) {
    const int failure = WriteAll(fd, bytes, count);
    if (failure == 0) return true;
    if (!reported_) {
        reported_ = true;
        std::fprintf(stderr, "wrench: writing to the terminal failed: %s\n",
                     std::strerror(failure));
    }
    return false;
}

TerminalScreen::~TerminalScreen() {
    close();
}

void TerminalScreen::close() {
    if (screen_ != nullptr) {
        // Ahead of what endwin writes; the cursor shown again, as the writer
        // may have hidden it without curses knowing.
        char leaving[kSequenceCapacity];
        int length = AppendLeavingSequence(leaving, 0, kSequenceCapacity);
        length =
            terminal::AppendWithoutPadding(tigetstr("cnorm"), leaving, length, kSequenceCapacity);
        WriteAll(outputFd_, leaving, static_cast<std::size_t>(length));
        if (g_keys != nullptr) delwin(g_keys);
        g_keys = nullptr;
        endwin();
        if (keysModified_)
            WriteAll(outputFd_, kModifyOtherKeysOff, std::strlen(kModifyOtherKeysOff));
        keysModified_ = false;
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

void TerminalScreen::markAllRowsChanged() {
    std::fill(std::begin(rowChanged_), std::end(rowChanged_), true);
}

void TerminalScreen::setVideoMode(int mode) {
    GridConsole::setVideoMode(mode);
    markAllRowsChanged();
}

void TerminalScreen::writeCells(int first, int count, const ScreenCell* cells) {
    if (count <= 0) return;
    GridConsole::writeCells(first, count, cells);
    const int columns = grid().columns();
    int lastRow = std::min((first + count - 1) / columns, kScreenRows - 1);
    for (int row = first / columns; row <= lastRow; ++row) rowChanged_[row] = true;
}

void TerminalScreen::present() {
    if (screen_ == nullptr) return;
    if (tooSmall_) {
        if (!noticeShown_) showSizeNotice();
        return;
    }
    const int visibility =
        terminal::CursorVisibility(cursorShape(), videoMode() == kModeMonochrome);
    writer_.draw({grid(), cursorPosition(), visibility, rowChanged_}, out_);
    std::fill(std::begin(rowChanged_), std::end(rowChanged_), false);
}

void TerminalScreen::showSizeNotice() {
    char lines[3][64];
    std::snprintf(lines[0], sizeof lines[0], "The screen needs %d x %d.", kMaxColumns, kScreenRows);
    std::snprintf(lines[1], sizeof lines[1], "This window is %d x %d.", COLS, LINES);
    std::snprintf(lines[2], sizeof lines[2], "Make it larger to go on.");
    const char* const text[] = {lines[0], lines[1], lines[2]};
    writer_.drawNotice(text, 3, out_);
    noticeShown_ = true;
}

void TerminalScreen::resized() {
    tooSmall_ = LINES < kScreenRows || COLS < kMaxColumns;
    noticeShown_ = false;
    // A terminal may keep the scroll region of the old size; the leaving
    // sequence sets the region of the new one.
    char region[kSequenceCapacity];
    const int length =
        terminal::AppendWithoutPadding(WholeWindowScrollRegion(), region, 0, kSequenceCapacity);
    writeSetUp(region, static_cast<std::size_t>(length));
    prepareRestoreSequence();
    // Whatever the terminal did with its contents, paint it all afresh.
    writer_.setWindowSize(LINES, COLS);
    writer_.forget();
    markAllRowsChanged();
    present();
}

TerminalScreen::Input TerminalScreen::readInput(int waitMilliseconds) {
    if (held_.kind != Input::Kind::None) {
        Input input = held_;
        held_ = {};
        return input;
    }
    wtimeout(g_keys, waitMilliseconds);
    const int value = wgetch(g_keys);
    if (value == ERR) return {};
    if (value >= KEY_MIN) return {Input::Kind::Code, value};
    return {Input::Kind::Character, value};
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
            if (input.value == 0x1B)
                key = afterEscape();
            else if (input.value < 0x80)
                key = terminal::DecodeCharacter(static_cast<char32_t>(input.value));
            else
                key = afterUtf8Lead(input.value);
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

// The bytes of a character outside ASCII, gathered here. One that breaks
// off (a byte that cannot go on with it, or none in time) is dropped with
// the error chirp, and a byte that broke it off is read again as a key.
std::optional<RawKey> TerminalScreen::afterUtf8Lead(int lead) {
    using Step = terminal::Utf8Keys::Step;
    Step step = utf8_.add(static_cast<std::uint8_t>(lead));
    while (step == Step::More) {
        const Input next = readInput(kEscapeDelayMilliseconds);
        if (next.kind != Input::Kind::Character) {
            utf8_.reset();
            held_ = next;
            step = Step::Refused;
            break;
        }
        step = utf8_.add(static_cast<std::uint8_t>(next.value));
        if (step == Step::RefusedBefore) held_ = next;
    }
    if (step != Step::Done) {
        play(Tone::Chirp);
        return std::nullopt;
    }
    return terminal::DecodeCharacter(utf8_.character());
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
    // A byte held back (after a broken character, say) is a key waiting.
    while (!pending_) {
        pending_ = nextKey(0);
        if (held_.kind == Input::Kind::None) break;
    }
    return pending_.has_value();
}

void TerminalScreen::play(Tone) {
    if (!silent_ && screen_ != nullptr) writer_.ringBell(out_);
}

}  // namespace wrench::platform
