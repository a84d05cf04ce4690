#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace wrench::platform {

ErrnoClass ClassifyErrno(int error) {
    switch (error) {
        case EMFILE:
        case ENFILE:
            return ErrnoClass::NoFreeHandle;
        case ENOMEDIUM:
        case ENXIO:
        case ENODEV:
        case EAGAIN:
            return ErrnoClass::CriticalDriveNotReady;
        case EIO:
        case ENOSPC:
        case EROFS:
        case EMEDIUMTYPE:
            return ErrnoClass::CriticalOther;
        default:
            return ErrnoClass::Ordinary;
    }
}

template <typename Call>
FileResult Files::perform(FileOp op, Call call) {
    for (;;) {
        int injected = faults_ != nullptr ? faults_->faultFor(op) : 0;
        long value = 0;
        if (injected == 0) {
            value = call();
            if (value >= 0) return {FileError::None, static_cast<std::int32_t>(value)};
            if (errno == EINTR) continue;
        }
        int error = injected != 0 ? injected : errno;
        switch (ClassifyErrno(error)) {
            case ErrnoClass::NoFreeHandle:
                return {FileError::NoFreeHandle, 0};
            case ErrnoClass::Ordinary:
                return {FileError::Failed, 0};
            case ErrnoClass::CriticalDriveNotReady:
                if (interrupts_.raiseCriticalError(CriticalErrorClass::DriveNotReady) ==
                    CriticalAnswer::Retry)
                    continue;
                return {FileError::GaveUp, 0};
            case ErrnoClass::CriticalOther:
                if (interrupts_.raiseCriticalError(CriticalErrorClass::Other) ==
                    CriticalAnswer::Retry)
                    continue;
                return {FileError::GaveUp, 0};
        }
    }
}

FileResult Files::openRead(const char* name) {
    return perform(FileOp::Open,
                   [&] { return static_cast<long>(::open(name, O_RDONLY | O_CLOEXEC)); });
}

FileResult Files::create(const char* name) {
    return perform(FileOp::Create, [&] {
        return static_cast<long>(::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    });
}

FileResult Files::read(int handle, void* buffer, std::size_t count) {
    return perform(FileOp::Read, [&] { return static_cast<long>(::read(handle, buffer, count)); });
}

FileResult Files::write(int handle, const void* buffer, std::size_t count) {
    return perform(FileOp::Write, [&] {
        // A short write is a failure: the caller asked for all of it.
        ssize_t written = ::write(handle, buffer, count);
        if (written >= 0 && static_cast<std::size_t>(written) != count) {
            errno = ENOSPC;
            return -1L;
        }
        return static_cast<long>(written);
    });
}

FileResult Files::seek(int handle, std::int32_t offsetFromStart) {
    return perform(FileOp::Seek,
                   [&] { return static_cast<long>(::lseek(handle, offsetFromStart, SEEK_SET)); });
}

FileResult Files::position(int handle) {
    return perform(FileOp::Seek, [&] { return static_cast<long>(::lseek(handle, 0, SEEK_CUR)); });
}

void Files::close(int handle) {
    // The descriptor is gone even when close is interrupted: never retry it.
    perform(FileOp::Close, [&] {
        int result = ::close(handle);
        return (result < 0 && errno == EINTR) ? 0L : static_cast<long>(result);
    });
}

void Files::remove(const char* name) {
    perform(FileOp::Remove, [&] { return static_cast<long>(::unlink(name)); });
}

FileResult Files::flushAll() {
    return perform(FileOp::Flush, [] {
        ::sync();
        return 0L;
    });
}

}  // namespace wrench::platform
