// SPDX-License-Identifier: Apache-2.0
// The window levels opened by "OPEN" over the base form: up to 26 of them.
// The level directly under the top window is held at the start of the
// VariableSpace (its DefinitionBlock as it was, its field position, a 16-bit
// zero and the screen); every deeper one lives in a save file "WIN-?.$HS" in
// the current directory, written when it was covered and read back (and
// deleted) when the window over it closes.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "runtime/screen/device.h"
#include "runtime/screen/form_file.h"
#include "runtime/screen/variable_space.h"

namespace wrench::runtime {

inline constexpr int kMaxWindowLevels = 26;
// Behind a saved block: the field position and a 16-bit zero.
inline constexpr int kSavedPositionLength = 4;

// "WIN-A.$HS" holds the level saved when the count became 2, up to
// "WIN-Y.$HS" for 26; the name never carries a path.
struct WindowFileName {
    char text[10] = {'W', 'I', 'N', '-', '?', '.', '$', 'H', 'S', 0};
};
WindowFileName WindowFileFor(int count);

// The parts of the workspace a push or a pop works on. Their lifetimes must
// exceed that of the parts.
struct WindowParts {
    Device& device;
    VariableSpace& variables;
    // Its screen buffer carries the cells between the screen and the space.
    FormLoadScratch& scratch;
};

enum class PushOutcome : std::uint8_t {
    Pushed,
    NoRoom,      // the level and the new form's entries do not fit: nothing changed
    NoSaveFile,  // the save file could not be made: nothing changed
    GaveUp,      // a disk error given up while it was made: nothing changed
};

enum class PopOutcome : std::uint8_t {
    NoWindow,  // nothing changed
    Popped,
    // The level below came back from memory, but the save file of the one
    // under it could not be read or does not hold a level that checks out:
    // the deeper levels are dropped, as by "USE".
    LevelsLost,
    GaveUp,  // the same, after a disk error given up while the file was read
};

class WindowStack {
  public:
    int levels() const { return levels_; }
    bool full() const { return levels_ == kMaxWindowLevels; }

    // Whether a push and then entryPlaces entries of the new form fit the
    // space, with a screen of screenBytes.
    static bool RoomFor(const VariableSpace& variables, int screenBytes, int entryPlaces);

    // Covers the current level: saves the one under it to its file (count 2
    // and up), moves the current block to the start with fieldPosition and
    // the screen behind it, and starts an empty block after them. Refused as
    // a whole, with nothing changed, unless it fits with entryPlaces entries.
    PushOutcome push(WindowParts& parts, std::uint16_t fieldPosition, int entryPlaces);

    // Closes the top level: its screen, block and field position come back
    // (fieldPosition receives it), and the level below that is read from its
    // file into memory.
    PopOutcome pop(WindowParts& parts, std::uint16_t& fieldPosition);

    // "USE": every level dropped, their files left on disk.
    void dropLevels(VariableSpace& variables);

    // The stack agrees with the space and the files: the table well-formed,
    // the count 0 to 26, the saved state at the start laid out as it must be,
    // and for every count from 2 up to the current one the save file there,
    // of exactly the size of the state it holds. Reads the files; for checks.
    bool consistent(const VariableSpace& variables, platform::Files& files, int screenBytes) const;

  private:
    int levels_ = 0;
    // Where the field position of the saved state at the start stands: just
    // behind its block.
    int savedPositionAt_ = 0;
};

}  // namespace wrench::runtime
