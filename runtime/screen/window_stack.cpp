// SPDX-License-Identifier: Apache-2.0
#include "runtime/screen/window_stack.h"

#include <algorithm>

#include "platform/cell_grid.h"
#include "runtime/screen/words.h"

namespace wrench::runtime {

namespace {

using platform::FileError;
using platform::FileResult;
using platform::ScreenCell;
// Cells go into the space as adapter memory holds them.
using platform::PackCells;
using platform::UnpackCells;

constexpr int kLetterAt = 4;

// A saved screen of another size than the screen now (the mode changed
// meanwhile) puts back what it holds; the rest of the screen stays.
void RestoreScreen(Device& device, ScreenCell* cells, const std::uint8_t* saved, int savedBytes) {
    const int count = device.columns() * platform::kScreenRows;
    const int given = std::clamp(savedBytes / 2, 0, count);
    if (given < count) device.copyScreenOut(cells);
    UnpackCells(saved, given, cells);
    device.copyScreenIn(cells);
}

// The length of the block at the start of a saved state of size bytes, found
// by walking its entries to the end byte; -1 unless the walk ends inside the
// state at the length the block gives itself.
int SavedBlockLength(const std::uint8_t* state, int size) {
    if (size < kEmptyBlockLength) return -1;
    int p = kBlockHeaderLength;
    while (p < size && IsEntry(state + p)) p += kVariableEntryLength;
    if (p >= size || state[p] != 0) return -1;
    if (ReadWord(state + 2) != p + 1) return -1;
    return p + 1;
}

// A save file is all or nothing: one that could not be written whole is
// removed, so that no level is ever read back from it.
PushOutcome WriteSaveFile(platform::Files& files, const WindowFileName& name,
                          const std::uint8_t* state, int size) {
    const FileResult created = files.create(name.text);
    if (created.error == FileError::GaveUp) {
        files.remove(name.text);
        return PushOutcome::GaveUp;
    }
    if (!created.ok()) return PushOutcome::NoSaveFile;
    const FileResult written = files.write(created.value, state, static_cast<std::size_t>(size));
    files.close(created.value);
    if (written.ok()) return PushOutcome::Pushed;
    files.remove(name.text);
    return written.error == FileError::GaveUp ? PushOutcome::GaveUp : PushOutcome::NoSaveFile;
}

// Reads the saved state of size bytes into the start of the space and
// deletes its file; positionAt receives where its field position stands. A
// file that is missing, short or not a saved state is left as it is. The
// base level (holdsBase) stands at the start of the space, so its block must
// say so: one that names another address would come back there once the
// window over it closes, where "USE" no longer finds it.
PopOutcome ReadSaveFile(platform::Files& files, const WindowFileName& name, std::uint8_t* state,
                        int size, bool holdsBase, int& positionAt) {
    const FileResult opened = files.openRead(name.text);
    if (opened.error == FileError::GaveUp) return PopOutcome::GaveUp;
    if (!opened.ok()) return PopOutcome::LevelsLost;
    const FileResult got = files.read(opened.value, state, static_cast<std::size_t>(size));
    files.close(opened.value);
    if (got.error == FileError::GaveUp) return PopOutcome::GaveUp;
    if (!got.ok() || got.value != size) return PopOutcome::LevelsLost;
    const int length = SavedBlockLength(state, size);
    if (length < 0 || length + kSavedPositionLength > size) return PopOutcome::LevelsLost;
    if (holdsBase && ReadWord(state) != 0) return PopOutcome::LevelsLost;
    files.remove(name.text);
    positionAt = length;
    return PopOutcome::Popped;
}

// The whole of a file into out (capacity bytes); size receives its length,
// or more than capacity when it is longer.
bool ReadWholeFile(platform::Files& files, const WindowFileName& name, std::uint8_t* out,
                   int capacity, int& size) {
    const FileResult opened = files.openRead(name.text);
    if (!opened.ok()) return false;
    size = 0;
    bool ok = true;
    for (;;) {
        const bool full = size >= capacity;
        std::uint8_t spill[1];
        const FileResult got =
            full ? files.read(opened.value, spill, 1)
                 : files.read(opened.value, out + size, static_cast<std::size_t>(capacity - size));
        if (!got.ok()) ok = false;
        if (!got.ok() || got.value == 0) break;
        size += got.value;
        if (full) break;
    }
    files.close(opened.value);
    return ok;
}

}  // namespace

WindowFileName WindowFileFor(int count) {
    WindowFileName name;
    name.text[kLetterAt] = static_cast<char>('A' + std::clamp(count, 2, kMaxWindowLevels) - 2);
    return name;
}

bool WindowStack::RoomFor(const VariableSpace& variables, int screenBytes, int entryPlaces) {
    // The new block's end byte must stand within the space, as the load requires.
    const long end = static_cast<long>(variables.block().length()) + kSavedPositionLength +
                     screenBytes + kBlockHeaderLength +
                     static_cast<long>(kVariableEntryLength) * entryPlaces;
    return end <= kVariableSpaceSize;
}

PushOutcome WindowStack::push(WindowParts& parts, std::uint16_t fieldPosition, int entryPlaces) {
    VariableSpace& variables = parts.variables;
    Device& device = parts.device;
    const int cells = device.columns() * platform::kScreenRows;
    if (!RoomFor(variables, 2 * cells, entryPlaces)) return PushOutcome::NoRoom;
    const int count = levels_ + 1;
    if (count >= 2) {
        const PushOutcome saved = WriteSaveFile(device.platform().files, WindowFileFor(count),
                                                variables.bytes(), variables.blockStart());
        if (saved != PushOutcome::Pushed) return saved;
    }
    const int length = variables.block().length();
    variables.moveBlock(0);
    std::uint8_t* bytes = variables.bytes();
    WriteWord(bytes + length, fieldPosition);
    WriteWord(bytes + length + 2, 0);
    device.copyScreenOut(parts.scratch.screen);
    PackCells(parts.scratch.screen, cells, bytes + length + kSavedPositionLength);
    // Empty at once: a load that fails before it empties the block finds a
    // well-formed table on the new level.
    variables.setBlockStart(length + kSavedPositionLength + 2 * cells);
    variables.emptyBlock();
    savedPositionAt_ = length;
    levels_ = count;
    return PushOutcome::Pushed;
}

PopOutcome WindowStack::pop(WindowParts& parts, std::uint16_t& fieldPosition) {
    if (levels_ == 0) return PopOutcome::NoWindow;
    VariableSpace& variables = parts.variables;
    std::uint8_t* bytes = variables.bytes();
    const int screenAt = savedPositionAt_ + kSavedPositionLength;
    fieldPosition = static_cast<std::uint16_t>(ReadWord(bytes + savedPositionAt_));
    RestoreScreen(parts.device, parts.scratch.screen, bytes + screenAt,
                  variables.blockStart() - screenAt);

    variables.setBlockStart(0);
    const int home = ReadWord(bytes);
    const int count = levels_;
    if (home + variables.block().length() > kVariableSpaceSize + 1) {
        // Not where any level can have stood: keep what is known, as "USE" would.
        dropLevels(variables);
        return PopOutcome::LevelsLost;
    }
    variables.moveBlock(home);
    levels_ = count - 1;
    if (count < 2) return PopOutcome::Popped;

    const PopOutcome read = ReadSaveFile(parts.device.platform().files, WindowFileFor(count), bytes,
                                         home, count == 2, savedPositionAt_);
    if (read != PopOutcome::Popped) {
        variables.moveBlock(0);
        dropLevels(variables);
    }
    return read;
}

void WindowStack::dropLevels(VariableSpace& variables) {
    levels_ = 0;
    savedPositionAt_ = 0;
    variables.dropLevels();
}

bool WindowStack::consistent(const VariableSpace& variables, platform::Files& files,
                             int screenBytes) const {
    if (!variables.wellFormed() || levels_ < 0 || levels_ > kMaxWindowLevels) return false;
    const std::uint8_t* bytes = variables.bytes();
    const int start = variables.blockStart();
    if (ReadWord(bytes + start) != start) return false;
    if (levels_ == 0) return start == 0;

    const int length = SavedBlockLength(bytes, start);
    if (length < 0 || length != savedPositionAt_ ||
        start != length + kSavedPositionLength + screenBytes || ReadWord(bytes + length + 2) != 0)
        return false;
    // Each saved block's own address is the size of the state under it.
    int expected = ReadWord(bytes);
    std::uint8_t state[kVariableSpaceSize + 1];
    for (int count = levels_; count >= 2; --count) {
        int size = 0;
        if (!ReadWholeFile(files, WindowFileFor(count), state, sizeof state, size)) return false;
        if (size != expected) return false;
        const int saved = SavedBlockLength(state, size);
        if (saved < 0 || size != saved + kSavedPositionLength + screenBytes ||
            ReadWord(state + saved + 2) != 0)
            return false;
        expected = ReadWord(state);
    }
    return expected == 0;
}

}  // namespace wrench::runtime
