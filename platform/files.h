// The file services the runtime relies on. Every operation may meet a disk
// critical error; it is handed to the critical-error handler in force, which
// answers retry (the operation is repeated) or give up (the operation fails
// with FileError::GaveUp).
#pragma once

#include <cstddef>
#include <cstdint>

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

class Files {
  public:
    explicit Files(Interrupts& interrupts) : interrupts_(interrupts) {}

    // Names are taken as given (the runtime folds them); relative names are
    // in the current directory.
    FileResult openRead(const char* name);
    FileResult create(const char* name);
    FileResult read(int handle, void* buffer, std::size_t count);
    FileResult write(int handle, const void* buffer, std::size_t count);
    FileResult seek(int handle, std::int32_t offsetFromStart);
    FileResult position(int handle);
    void close(int handle);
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

}  // namespace wrench::platform
