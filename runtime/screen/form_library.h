// SPDX-License-Identifier: Apache-2.0
// Form libraries: one file of many forms found through a directory at its
// start. The runtime keeps at most one library file open (always at position
// 0 between uses) and may hold one library in the LibraryMemory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "runtime/screen/file_services.h"
#include "runtime/screen/form_format.h"

namespace wrench::runtime {

// Where the bytes of one form are read from.
struct FormSource {
    enum class Kind : std::uint8_t { NamedFile, LibraryFile, Memory };
    Kind kind = Kind::NamedFile;
    int handle = -1;                       // NamedFile, LibraryFile
    const std::uint8_t* memory = nullptr;  // Memory: from the member on
    long memorySize = 0;
    long cursor = 0;
};

// Reads up to count bytes on from where the source stands; value is the count read.
platform::FileResult ReadFromSource(platform::Files& files, FormSource& source, std::uint8_t* out,
                                    int count);

enum class MemberLookup : std::uint8_t {
    Found,       // the source stands at the member
    NotMember,   // look for a file of that name
    Unreadable,  // the member's place could not be reached
    GaveUp,      // a disk error given up
};

class FormLibrary {
  public:
    // The lifetime of files must exceed that of the library state.
    explicit FormLibrary(platform::Files& files) : files_(files) {}
    ~FormLibrary();
    FormLibrary(const FormLibrary&) = delete;
    FormLibrary& operator=(const FormLibrary&) = delete;

    // First step of "LIBR" and "MEMO": a file that still is the library (at
    // position 0, beginning with ".BIB") is closed; any other is only
    // forgotten, since the handle may now belong to someone else.
    FileFailure closeFile();
    // Opens a library by name and checks it; a file that is not a library is
    // closed again.
    FileFailure openFile(const FileName& name);
    // "MEMO" after a successful open: the whole library into the
    // LibraryMemory if it fits; the file is closed either way.
    FileFailure readIntoMemory();
    void forgetMemory() { held_ = false; }

    // The member of that name: in the library held in memory, then in the
    // open library file (checked first: one that has become invalid is
    // forgotten silently).
    MemberLookup locate(std::string_view requested, FormSource& source);
    // After every load from the library file, its position goes back to 0.
    void rewind();

    // The LibraryMemory: none is reserved unless storage is given here. The
    // lifetime of storage must exceed that of the library state.
    void reserveMemory(std::uint8_t* storage, std::size_t capacity);

    bool fileOpen() const { return handle_ >= 0; }
    int fileHandle() const { return handle_; }
    bool heldInMemory() const { return held_; }
    std::string_view name() const { return name_.view(); }

  private:
    // The check made before every lookup; true when the open file is the library.
    bool check(bool& gaveUp);
    void closeOpenedFile(int handle);

    platform::Files& files_;
    FileName name_;
    int handle_ = -1;
    std::uint8_t directory_[kDirectoryReadLength] = {};
    int directorySize_ = 0;
    std::uint8_t* memory_ = nullptr;
    std::size_t memoryCapacity_ = 0;
    std::size_t memoryHeld_ = 0;
    bool held_ = false;
};

}  // namespace wrench::runtime
