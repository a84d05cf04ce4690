// SPDX-License-Identifier: Apache-2.0
// The file services the runtime relies on. Every operation may meet a disk
// critical error; it is handed to the critical-error handler in force, which
// answers retry (the operation is repeated) or give up (the operation fails
// with FileError::GaveUp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/interrupts.h"

namespace wrench::platform {

enum class FileError : std::uint8_t {
    None,
    NoFreeHandle,  // too many open files
    Failed,        // any other ordinary failure (not found, denied, not readable)
    GaveUp,        // a critical error was answered with give up
};

struct FileResult {
    FileError error = FileError::None;
    std::int32_t value = 0;  // handle, byte count or position
    bool ok() const { return error == FileError::None; }
};

enum class FileOp : std::uint8_t { Open, Create, Read, Write, Seek, Close, Remove, Flush };

// A test seam: asked before each operation, it may make the operation fail
// with an errno of its choice, exactly as if the system had reported it.
class FaultPlan {
  public:
    // 0: no fault this time.
    virtual int faultFor(FileOp op) = 0;

  protected:
    ~FaultPlan() = default;
};

// Names longer than this are found only as given.
inline constexpr std::size_t kLongestLookedUpName = 255;

// Looks up the last part of name in its directory without regard to case,
// as an existing file is found; found (of the same length as name)
// receives the directory and the entry. Of several matches the first in
// byte order is taken, so that the choice never depends on the order of the
// directory. False when none matches or the directory cannot be read.
// Nothing is allocated: the directory is read into a buffer on the stack.
bool FindIgnoringCase(const char* name, char (&found)[kLongestLookedUpName + 1]);

class Files {
  public:
    explicit Files(Interrupts& interrupts) : interrupts_(interrupts) {}

    // Relative names are in the current directory. An existing file is found
    // without regard to the case of its name's last part when the name as
    // given is not there (the runtime folds names to capitals); a new file
    // gets the name as given. Only regular files are opened: a directory, a
    // FIFO or a device fails like a missing file, and opening one never waits.
    FileResult openRead(const char* name);
    FileResult create(const char* name);
    FileResult read(int handle, void* buffer, std::size_t count);
    FileResult write(int handle, const void* buffer, std::size_t count);
    FileResult seek(int handle, std::int32_t offsetFromStart);
    FileResult position(int handle);
    void close(int handle);
    // Found as openRead finds it.
    void remove(const char* name);
    // Every buffered write is on disk when this returns.
    FileResult flushAll();

    void setFaultPlan(FaultPlan* plan) { faults_ = plan; }

  private:
    // Runs one system call, turning its errno into a FileError and its
    // critical errors into the retry-or-give-up protocol.
    template <typename Call>
    FileResult perform(FileOp op, Call call);

    Interrupts& interrupts_;
    FaultPlan* faults_ = nullptr;
};

// How a system errno maps onto the services' failures.
enum class ErrnoClass { NoFreeHandle, Ordinary, CriticalDriveNotReady, CriticalOther };
ErrnoClass ClassifyErrno(int error);

// Opening a file of the host by path without ever waiting on it. A FIFO, a
// device or a socket at the name is never opened (a FIFO would hold the open
// until someone came to its other end, a device might never end a read), a
// symbolic link is refused when links say so, and what is opened is checked
// again once open. The open is non-blocking; the descriptor is not.
enum class HostLinks : std::uint8_t {
    Follow,
    Refuse,  // a symbolic link at the name's last part is not followed
};
enum class HostKinds : std::uint8_t {
    RegularFile,
    RegularFileOrCharacterDevice,  // a terminal or a printer port the user named
};
// The reasons OpenHostFile gives besides an errno (EISDIR for a folder).
inline constexpr int kNotARegularFile = 0x10001;
inline constexpr int kASymbolicLink = 0x10002;
struct HostFile {
    int fd = -1;
    int error = 0;  // an errno, kNotARegularFile or kASymbolicLink when fd < 0
};
// flags as for open(2) (O_CLOEXEC and O_NOCTTY are added; mode is for O_CREAT).
HostFile OpenHostFile(const char* path, int flags, HostLinks links,
                      HostKinds kinds = HostKinds::RegularFile, unsigned mode = 0644);
// The reason for a message: the system's text, or one of the two above.
const char* HostFileReason(int error);

// Whole files of the host for the tools, which read an input or write an
// output at once, outside the runtime. Each returns 0, or the errno that says
// why not; a directory is refused (EISDIR), never read as an empty file.
int ReadHostFile(const char* path, std::string& out);
int WriteHostFile(const char* path, std::string_view bytes);

}  // namespace wrench::platform
