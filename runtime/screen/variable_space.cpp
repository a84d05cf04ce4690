// SPDX-License-Identifier: Apache-2.0
#include "runtime/screen/variable_space.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace wrench::runtime {

// Keeps the current block inside one byte array, with blockStart_ telling the other methods where
// it stands. The constructor puts an empty block at 0, so lookups find a valid table before
// anything is loaded. The entry count follows from the block's length word, so newly written
// entries count only after closeBlockAt().
VariableSpace::VariableSpace() {
    std::fill(std::begin(bytes_), std::end(bytes_), std::uint8_t{0});
    emptyBlock();
}

void VariableSpace::emptyBlock() {
    WriteWord(bytes_ + blockStart_, static_cast<std::uint16_t>(blockStart_));
    WriteWord(bytes_ + blockStart_ + 2, kEmptyBlockLength);
    bytes_[blockStart_ + kBlockHeaderLength] = 0;
}

void VariableSpace::dropLevels() {
    blockStart_ = 0;
    WriteWord(bytes_, 0);
}

void VariableSpace::moveBlock(int start) {
    const int length = block().length();
    // The old and new places may overlap, hence memmove. The block's own address travels
    // unchanged, and WindowStack::pop() later reads it to put the block back.
    std::memmove(bytes_ + start, bytes_ + blockStart_, static_cast<std::size_t>(length));
    blockStart_ = start;
}

void VariableSpace::closeBlockAt(int position) {
    bytes_[position] = 0;
    // The length covers header and end byte: start 0 and position 22 give 23, which is 4 + 18 + 1,
    // one entry.
    WriteWord(bytes_ + blockStart_ + 2, static_cast<std::uint16_t>(position + 1 - blockStart_));
}

int VariableSpace::findVariable(const char (&name)[kFieldNameLength]) const {
    const DefinitionBlock current = block();
    for (int n = 0; n < current.entryCount(); ++n) {
        const EntryView entry = EntryAt(bytes_ + current.firstEntry(), n);
        if (entry.is(EntryKind::Field) &&
            std::memcmp(entry.name().data(), name, kFieldNameLength) == 0)
            return n;
    }
    return -1;
}

bool VariableSpace::wellFormed() const {
    const DefinitionBlock current = block();
    // The start is checked before length() reads from the space, and the length before the entries
    // are walked, so bad values cannot lead outside the array.
    if (blockStart_ < 0 || blockStart_ + kEmptyBlockLength > kVariableSpaceSize + 1) return false;
    if (current.length() < kEmptyBlockLength ||
        (current.length() - kEmptyBlockLength) % kVariableEntryLength != 0)
        return false;
    if (current.endPosition() > kVariableSpaceSize) return false;
    for (int n = 0; n < current.entryCount(); ++n) {
        if (!IsEntryKind(EntryAt(bytes_ + current.firstEntry(), n).kind())) return false;
    }
    return bytes_[current.endPosition()] == 0;
}

}  // namespace wrench::runtime
