// SPDX-License-Identifier: Apache-2.0
// One key as the keyboard gives it, and the two ways of reading it.
#pragma once

#include <cstdint>

namespace wrench::platform {

// character 0 marks an extended key, named by its scan code. For a character
// key the scan code is meaningful only when read the BIOS way.
struct KeyEvent {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Scan codes of the keys the runtime knows by name.
namespace scan {
inline constexpr std::uint8_t kEscape = 0x01, kMinus = 0x0C, kEquals = 0x0D, kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
inline constexpr std::uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40, kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
inline constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPageUp = 0x49, kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52, kDelete = 0x53, kAltF10 = 0x71;
inline constexpr std::uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75;
inline constexpr std::uint8_t kShiftTab = 0x0F;  // with character 0
}  // namespace scan

// Ctrl-Enter: the line feed character on the Enter key.
inline constexpr KeyEvent kCtrlEnterKey{0x0A, scan::kEnter};

// What a raw read yields: a key, or the interrupt key (Ctrl-Break, Ctrl-C on a
// terminal), which the interrupt services decide about.
struct RawKey {
    enum class Kind : std::uint8_t { Key, Break };
    Kind kind = Kind::Key;
    KeyEvent event;
};

class Keyboard {
  public:
    virtual ~Keyboard() = default;

    // Blocks until a key or the interrupt key arrives. A key carries its scan
    // code always; the runtime drops it where the reading mode has none.
    virtual RawKey readKey() = 0;
    // True when a key is waiting; does not take it.
    virtual bool keyAvailable() = 0;
    // A timed wait of the runtime ran out without a key (a back end that
    // marks pauses in scripted typing consumes the pause here).
    virtual void waitExpired() {}
};

// The scan code a US keyboard gives for a character key (0 where none).
std::uint8_t ScanCodeForCharacter(std::uint8_t character);

}  // namespace wrench::platform
