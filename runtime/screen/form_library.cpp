// SPDX-License-Identifier: Apache-2.0
#include "runtime/screen/form_library.h"

#include <algorithm>
#include <cstring>

namespace wrench::runtime {

namespace {

using platform::FileError;
using platform::FileResult;

// Finds forms inside one library file through the directory at its start, and reads their bytes
// from that file or from a copy in memory. openFile() sets handle_, which check() tests again
// before each lookup in the file; locate() then fills a FormSource from which ReadFromSource()
// reads on. Between uses the file has to stand at position 0, since check() and closeFile() take
// any other position to mean that the handle is no longer the library's. After a load from the
// file, rewind() restores that position.
constexpr int kMagicLength = 4;

bool GaveUp(const FileResult& result) {
    return result.error == FileError::GaveUp;
}

}  // namespace

FileResult ReadFromSource(platform::Files& files, FormSource& source, std::uint8_t* out,
                          int count) {
    if (source.kind != FormSource::Kind::Memory) return files.read(source.handle, out, count);
    // A cursor at or past memorySize leaves 0, so the source ends with value 0 and no error: with
    // 10 bytes, the cursor at 8 and a count of 4, n is 2 and the next call returns 0.
    const long left = std::max(0L, source.memorySize - source.cursor);
    const int n = static_cast<int>(std::min<long>(count, left));
    if (n > 0) std::memcpy(out, source.memory + source.cursor, static_cast<std::size_t>(n));
    source.cursor += n;
    return {FileError::None, n};
}

FormLibrary::~FormLibrary() {
    closeFile();
}

FileFailure FormLibrary::closeFile() {
    if (handle_ < 0) return FileFailure::None;
    const FileResult position = files_.position(handle_);
    // Giving up returns with handle_ still set, so a later call can try again; every other outcome
    // leaves it at -1.
    if (GaveUp(position)) return FileFailure::GaveUp;
    if (!position.ok() || position.value != 0) {
        handle_ = -1;
        return FileFailure::None;
    }
    std::uint8_t magic[kMagicLength] = {};
    const FileResult read = files_.read(handle_, magic, kMagicLength);
    if (GaveUp(read)) return FileFailure::GaveUp;
    // The handle may live on with another user, so the position goes back to 0 before it is known
    // whether the file is closed.
    if (GaveUp(files_.seek(handle_, 0))) return FileFailure::GaveUp;
    if (read.ok() && BeginsAsLibrary(magic, read.value)) files_.close(handle_);
    handle_ = -1;
    return FileFailure::None;
}

void FormLibrary::closeOpenedFile(int handle) {
    files_.close(handle);
    if (handle_ == handle) handle_ = -1;
}

FileFailure FormLibrary::openFile(const FileName& name) {
    name_ = name;
    int handle = -1;
    if (FileFailure failure = OpenByName(files_, name, handle); failure != FileFailure::None)
        return failure;
    // The previous handle_ is overwritten here, not closed, so closeFile() has to come first.
    handle_ = handle;
    bool gaveUp = false;
    if (check(gaveUp)) return FileFailure::None;
    // The check may have forgotten it already; the handle is still ours to close.
    closeOpenedFile(handle);
    return gaveUp ? FileFailure::GaveUp : FileFailure::NotALibrary;
}

bool FormLibrary::check(bool& gaveUp) {
    if (handle_ < 0) return false;
    const FileResult position = files_.position(handle_);
    if (GaveUp(position)) {
        gaveUp = true;
        return false;
    }
    if (!position.ok()) return false;
    if (position.value != 0) {
        handle_ = -1;
        return false;
    }
    const FileResult read = files_.read(handle_, directory_, kDirectoryReadLength);
    if (GaveUp(read)) {
        gaveUp = true;
        return false;
    }
    // A failed read leaves nothing that could pass for a directory.
    directorySize_ = read.ok() ? read.value : 0;
    const bool library = BeginsAsLibrary(directory_, directorySize_);
    if (GaveUp(files_.seek(handle_, 0))) {
        gaveUp = true;
        return false;
    }
    if (!library) handle_ = -1;
    return library;
}

MemberLookup FormLibrary::locate(std::string_view requested, FormSource& source) {
    if (held_) {
        const std::uint16_t member = FindMember(memory_, static_cast<int>(memoryHeld_), requested);
        if (member != 0) {
            // Member numbers count in steps of kMemberAlignment from the start of the library. An
            // offset beyond the held bytes still counts as Found, but with memorySize 0, so the
            // first read returns nothing.
            const long offset = static_cast<long>(member) * kMemberAlignment;
            source = {FormSource::Kind::Memory, -1, memory_ + std::min<long>(offset, memoryHeld_),
                      std::max(0L, static_cast<long>(memoryHeld_) - offset), 0};
            return MemberLookup::Found;
        }
    }
    bool gaveUp = false;
    if (check(gaveUp)) {
        const std::uint16_t member = FindMember(directory_, directorySize_, requested);
        if (member == 0) return MemberLookup::NotMember;
        source = {FormSource::Kind::LibraryFile, handle_, nullptr, 0, 0};
        const FileResult seek =
            files_.seek(handle_, static_cast<std::int32_t>(member) * kMemberAlignment);
        if (GaveUp(seek)) return MemberLookup::GaveUp;
        return seek.ok() ? MemberLookup::Found : MemberLookup::Unreadable;
    }
    return gaveUp ? MemberLookup::GaveUp : MemberLookup::NotMember;
}

void FormLibrary::rewind() {
    if (handle_ >= 0) files_.seek(handle_, 0);
}

FileFailure FormLibrary::readIntoMemory() {
    FileFailure failure = FileFailure::None;
    const FileResult seek = files_.seek(handle_, 0);
    FileResult read{FileError::None, 0};
    if (memoryCapacity_ > 0 && seek.ok()) read = files_.read(handle_, memory_, memoryCapacity_);
    if (GaveUp(seek) || GaveUp(read)) {
        failure = FileFailure::GaveUp;
    } else if (!seek.ok() || !read.ok()) {
        failure = FileFailure::NotALibrary;
    } else if (static_cast<std::size_t>(read.value) < memoryCapacity_) {
        memoryHeld_ = static_cast<std::size_t>(read.value);
        held_ = true;
    } else {
        // A read that fills the buffer cannot show whether more follows, so the library must be
        // shorter than the capacity: with 1000 bytes reserved, 999 are held and 1000 are too
        // large. Without reserved memory nothing is read, and 0 < 0 leads here too.
        failure = FileFailure::LibraryTooLarge;
    }
    closeOpenedFile(handle_);
    return failure;
}

void FormLibrary::reserveMemory(std::uint8_t* storage, std::size_t capacity) {
    memory_ = storage;
    // Capacity 0 for null storage keeps readIntoMemory() from reading into a null pointer.
    memoryCapacity_ = storage == nullptr ? 0 : capacity;
    held_ = false;
    memoryHeld_ = 0;
}

}  // namespace wrench::runtime
