// SPDX-License-Identifier: Apache-2.0
// Wrench's side of the side-by-side benchmark: every operation goes through
// SendCommand, the application's only door, on the headless back end, or on
// the terminal back end over a pseudo terminal for the terminal figures.
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bench/headless_rig.h"
#include "bench/value_fields.h"
#include "fuzz/fixture_forms.h"
#include "peer_measure.h"
#include "platform/terminal/terminal_screen.h"
#include "tests/terminal/pseudo_terminal.h"

namespace {

using namespace wrench;

// Ends the process with status 1, which makes the driver stop the whole benchmark, so a broken
// setup never turns into a figure.
void Fail(const char* what) {
    std::fprintf(stderr, "wrench: %s\n", what);
    std::exit(1);
}

// Runs the pair of commands once and compares the answer before timing them, so that a rejected
// command cannot pass for a fast one. One operation is both commands together.
void RoundTrip(const char* name, double seconds, const char* display, const char* recover,
               const char* answer) {
    bench::HeadlessRig rig(fixture::BuildForm(bench::ValueFields()));
    runtime::SendCommand(rig.record, display);
    runtime::SendCommand(rig.record, recover);
    if (!rig.loaded() || std::strcmp(rig.record.TextValue, answer) != 0)
        Fail("the field did not answer its value");
    peer::Measure(name, seconds, [&](long n) {
        const double start = peer::Now();
        for (long i = 0; i < n; ++i) {
            runtime::SendCommand(rig.record, display);
            runtime::SendCommand(rig.record, recover);
        }
        return peer::Now() - start;
    });
}

// Hands out a run of characters and then Enter to each "INPU", and times the
// run from the read of its first character to the read of Enter: each
// character read, edited into the field and shown (the runtime shows the
// screen before it reads a key). Optionally it counts what reached the
// terminal for each character.
class TypingKeyboard final : public platform::Keyboard {
  public:
    explicit TypingKeyboard(testing::PseudoTerminal* terminal = nullptr) : terminal_(terminal) {}

    platform::RawKey readKey() override {
        if (typed_ == 0) {
            // Throws away what was written before the run's first character, such as the drawing
            // of the form, and does so before the clock starts.
            if (terminal_ != nullptr) terminal_->takeOutput();
            start_ = peer::Now();
        } else if (terminal_ != nullptr) {
            // What is drained at one read was written for the character handed out by the read
            // before it. The read that answers Enter therefore still collects the last character's
            // bytes, and a run of 64 adds up 64 portions.
            bytes_ += static_cast<double>(terminal_->takeOutput().size());
        }
        // With a length of 2 in run 0, three reads answer 'a', 'b' and Enter, and the time spans
        // from the first read to the third.
        if (typed_ < length_) {
            const auto letter = static_cast<std::uint8_t>(peer::Letter(run_, typed_++));
            return {platform::RawKey::Kind::Key, {letter, platform::ScanCodeForCharacter(letter)}};
        }
        // Adds up rather than assigns, because one measured batch usually spans several runs.
        elapsed_ += peer::Now() - start_;
        // Makes the next read start a new run, with its own start time and letters.
        typed_ = 0;
        ++run_;
        return {platform::RawKey::Kind::Key, {0x0D, platform::scan::kEnter}};
    }
    bool keyAvailable() override { return false; }

    void nextRun(int length) { length_ = length; }
    // Reading the sum clears it, so each batch gets only its own time.
    double takeElapsed() {
        const double elapsed = elapsed_;
        elapsed_ = 0;
        return elapsed;
    }
    // A running total that is never cleared; a caller takes the difference of two readings.
    double bytes() const { return bytes_; }

  private:
    testing::PseudoTerminal* terminal_;
    int length_ = peer::kRun;
    int typed_ = 0;
    long run_ = 0;
    double start_ = 0;
    double elapsed_ = 0;
    double bytes_ = 0;
};

// n characters in runs of at most kRun, one "INPU" each.
double TypeCharacters(bench::HeadlessRig& rig, TypingKeyboard& keyboard, long n) {
    // For n = 150 the runs are 64, 64 and 22 characters. Only the time differs from the whole
    // command: allocations are counted around the entire call, so those made while "INPU" opens
    // and closes count too.
    for (long done = 0; done < n; done += peer::kRun) {
        keyboard.nextRun(static_cast<int>(std::min<long>(peer::kRun, n - done)));
        runtime::SendCommand(rig.record, "INPU,TEXT");
    }
    return keyboard.takeElapsed();
}

void TypedCharacters(double seconds) {
    TypingKeyboard keyboard;
    bench::HeadlessRig rig(fixture::BuildForm(bench::TypingField()), nullptr, &keyboard);
    if (!rig.loaded()) Fail("the typing form did not load");
    TypeCharacters(rig, keyboard, peer::kRun);
    // A new keyboard starts at run 0, whose first letter is 'a'.
    if (rig.record.TextValue[0] != 'a') Fail("the field did not take the characters");
    peer::Measure(peer::kTyped, seconds, [&](long n) { return TypeCharacters(rig, keyboard, n); });
}

void TypedCharactersOnATerminal(double seconds) {
    testing::PseudoTerminal terminal;
    platform::TerminalScreen::Options options;
    options.input = terminal.input();
    options.output = terminal.output();
    options.terminalType = peer::kTerminalType;
    options.silent = true;
    std::string error;
    std::unique_ptr<platform::TerminalScreen> screen =
        platform::TerminalScreen::Open(options, error);
    if (screen == nullptr) Fail(error.c_str());
    {
        // This keyboard gets no terminal, so draining and counting output stay out of the times.
        // The block ends this rig before another one is set up on the same screen.
        TypingKeyboard keyboard;
        bench::HeadlessRig rig(fixture::BuildForm(bench::TypingField()), screen.get(), &keyboard);
        if (!rig.loaded()) Fail("the typing form did not load on the terminal");
        peer::Measure(peer::kTypedTerminal, seconds,
                      [&](long n) { return TypeCharacters(rig, keyboard, n); });
    }
    TypingKeyboard counting(&terminal);
    bench::HeadlessRig rig(fixture::BuildForm(bench::TypingField()), screen.get(), &counting);
    constexpr int kRuns = 8;
    // One run ahead of the first reading keeps the bytes of a freshly loaded form out of the
    // figure, which is then the average over 8 * 64 = 512 characters.
    TypeCharacters(rig, counting, peer::kRun);
    const double before = counting.bytes();
    TypeCharacters(rig, counting, kRuns * peer::kRun);
    peer::Report(peer::kTypedBytes, (counting.bytes() - before) / (kRuns * peer::kRun));
}

// Two columns of 20 items between character-0 markers.
std::vector<std::uint8_t> MenuForm() {
    fixture::Picture picture;
    for (int k = 1; k <= 40; ++k) {
        // Items go left, then right: k = 1 lands on row 3, column 4, k = 2 on row 3, column 44,
        // and k = 40 on row 22, column 44.
        const int row = 3 + (k - 1) / 2;
        const int column = (k - 1) % 2 == 0 ? 4 : 44;
        std::string text = "Menu choice " + std::to_string(k);
        // Pads each item to 30 cells, so that its text ends right before the closing marker at
        // column + 31.
        text.resize(30, ' ');
        picture.put(row, column, 0);
        picture.text(row, column + 1, text);
        picture.put(row, column + 31, 0);
    }
    return fixture::BuildForm(picture, {});
}

// One whole "MENU": the highlight moved down one row, then Enter.
void MenuMove(double seconds) {
    bench::HeadlessRig rig(MenuForm());
    const platform::KeyEvent keys[2] = {{0, platform::scan::kDown}, {0x0D, platform::scan::kEnter}};
    rig.keyboard.cycle(keys, 2);
    runtime::SendCommand(rig.record, "MENU");
    // A choice of 1 would mean that Enter was taken without the highlight having moved from the
    // first item.
    if (!rig.loaded() || rig.record.MenuChoice <= 1) Fail("the menu did not move");
    peer::Measure(peer::kMenuMove, seconds, [&](long n) {
        const double start = peer::Now();
        for (long i = 0; i < n; ++i) runtime::SendCommand(rig.record, "MENU");
        return peer::Now() - start;
    });
}

int Run(int argc, char** argv) {
    // Comes first because a counter that sees nothing would report 0, which is just what the
    // driver demands of this side.
    peer::CheckTheCounter();
    const double seconds = peer::SecondsFrom(argc, argv);
    // Must be set before the first Wanted(), which accepts every name while it is null.
    peer::g_only = peer::OnlyFrom(argc, argv);
    if (peer::Wanted(peer::kSetAlpha))
        RoundTrip(peer::kSetAlpha, seconds, "DISPLAY,ALPHA,=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
                  "RECOVER,ALPHA", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    if (peer::Wanted(peer::kSetReal))
        RoundTrip(peer::kSetReal, seconds, "DISPLAY,PRICE,=1234567.891", "RECOVER,PRICE",
                  "1234567.89");
    if (peer::Wanted(peer::kTyped)) TypedCharacters(seconds);
    // Both figures come from one function, so asking for either one measures and prints both.
    if (peer::Wanted(peer::kTypedTerminal) || peer::Wanted(peer::kTypedBytes))
        TypedCharactersOnATerminal(seconds);
    if (peer::Wanted(peer::kMenuMove)) MenuMove(seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        // Goes to the error stream, since the driver parses standard output as figures.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
