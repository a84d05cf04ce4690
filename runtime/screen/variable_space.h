// SPDX-License-Identifier: Apache-2.0
// The VariableSpace: 8100 bytes of the workspace (and one for the end byte of
// the last block) that hold the saved window levels and, last, the current
// level's DefinitionBlock with its VariableTable of 18-byte entries.
#pragma once

#include <cstdint>

#include "runtime/command/arguments.h"
#include "runtime/screen/form_format.h"
#include "runtime/screen/words.h"

namespace wrench::runtime {

inline constexpr int kVariableSpaceSize = 8100;
// Own address and block length, 16 bits each, in front of the entries.
inline constexpr int kBlockHeaderLength = 4;
inline constexpr int kEmptyBlockLength = kBlockHeaderLength + 1;

// The block of the current level, in place: own address, block length, the
// entries, the end byte.
class DefinitionBlock {
  public:
    DefinitionBlock(const std::uint8_t* space, int start) : space_(space), start_(start) {}
    int start() const { return start_; }
    std::uint16_t length() const { return word(2); }
    int firstEntry() const { return start_ + kBlockHeaderLength; }
    // Where the end byte stands.
    int endPosition() const { return start_ + length() - 1; }
    int entryCount() const { return (length() - kEmptyBlockLength) / kVariableEntryLength; }

  private:
    std::uint16_t word(int at) const { return ReadWord(space_ + start_ + at); }
    const std::uint8_t* space_;
    int start_;
};

// The entries of the current block, in loading order.
class VariableTable {
  public:
    VariableTable(std::uint8_t* first, int count) : first_(first), count_(count) {}
    int count() const { return count_; }
    EntryRef operator[](int n) const { return EntryAt(first_, n); }

  private:
    std::uint8_t* first_;
    int count_;
};

class VariableSpace final : public VariableDirectory {
  public:
    VariableSpace();

    // Name lookups search the fields (kind 1) of the current block from its first entry.
    int findVariable(const char (&name)[kFieldNameLength]) const override;

    DefinitionBlock block() const { return {bytes_, blockStart_}; }
    VariableTable table() { return {bytes_ + block().firstEntry(), block().entryCount()}; }

    // Makes the block at the start of the space the current one (window levels
    // dropped); its own address becomes 0, so that a later window that covers
    // it moves it back there.
    void dropLevels();
    // The block standing at start becomes the current one, as it is.
    void setBlockStart(int start) { blockStart_ = start; }
    // Moves the current block to start (start + its length within the space);
    // its own address is left as it was.
    void moveBlock(int start);
    // An empty block where the current one starts: own address, length 5, end byte.
    void emptyBlock();

    // Loading reads entries over the end byte of the block: at most this many
    // bytes fit from there, the end byte's room included.
    int roomAtEnd() const { return kVariableSpaceSize + 1 - block().endPosition(); }
    // Ends the block with its end byte at position (a position in the space).
    void closeBlockAt(int position);

    // The whole space, for the window levels that are saved and brought back.
    std::uint8_t* bytes() { return bytes_; }
    const std::uint8_t* bytes() const { return bytes_; }
    int blockStart() const { return blockStart_; }

    // Block inside the space, length a whole number of entries, every entry of
    // kind 1 to 7, the end byte 0: what every command leaves behind.
    bool wellFormed() const;

  private:
    std::uint8_t bytes_[kVariableSpaceSize + 1];
    int blockStart_ = 0;
};

}  // namespace wrench::runtime
