// SPDX-License-Identifier: Apache-2.0
// The application's standard output and input on the console: a teletype
// that writes at the console cursor and scrolls the whole screen, and a line
// reader that echoes there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"

namespace wrench::platform {

class Teletype {
  public:
    Teletype(Console& console, Keyboard& keyboard, Interrupts& interrupts)
        : console_(console), keyboard_(keyboard), interrupts_(interrupts) {}

    // CR returns, LF moves down (and returns, as a text-mode stream does),
    // BS moves back, TAB moves to the next of every eighth column, BEL is
    // ignored, everything else is drawn.
    void write(const char* text, std::size_t length);
    void write(const char* text);
    // Writes text until it has made `rows` new lines (a line feed, or a wrap
    // at the right edge) or the text ends. Returns how many bytes it wrote and
    // takes the new lines made off rows, so that a pager can stop at a page.
    std::size_t writeRows(const char* text, std::size_t length, int& rows);

    // Reads one line into buffer (at most capacity - 1 characters, NUL-ended)
    // and echoes it; Enter ends it and moves to the next line. Returns the
    // length. Ctrl-Break goes to the interrupt services.
    std::size_t readLine(char* buffer, std::size_t capacity);
    // The same, but Ctrl-D or Ctrl-Z as the first key of a line ends the
    // input instead: false, nothing stored, the line left as it stands.
    bool readLineOrEnd(char* buffer, std::size_t capacity, std::size_t& length);

    // The interrupt services this teletype's key waits hand Ctrl-Break to.
    Interrupts& interrupts() const { return interrupts_; }

    static constexpr std::uint8_t kAttribute = 0x07;

  private:
    // True when the character moved the cursor to a new line.
    bool put(std::uint8_t character);
    // A character's cell at the cursor; true when that ended the row.
    bool draw(std::uint8_t character);
    bool tab();
    void newLine();
    void scrollUp();

    Console& console_;
    Keyboard& keyboard_;
    Interrupts& interrupts_;
};

// Waits for one key, showing what was written first. Each Ctrl-Break on the
// way goes to the interrupt services, and the wait goes on.
KeyEvent WaitForKey(Console& console, Keyboard& keyboard, Interrupts& interrupts);

}  // namespace wrench::platform
