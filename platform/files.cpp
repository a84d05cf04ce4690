// SPDX-License-Identifier: Apache-2.0
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/descriptor.h"
#include "platform/io.h"

namespace wrench::platform {

namespace {

// What an open of something other than a regular file fails with: an
// ordinary failure, like a name that is not there.
constexpr int kNoRegularFileForTheRuntime = EINVAL;

// Opens without waiting, since a FIFO or a device would hold the open until
// someone answered, and keeps only regular files.
long OpenRegularFile(const char* name, int flags) {
    Descriptor file(::open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        // Only a FIFO without a reader or a device with nothing behind it
        // answers ENXIO here; it must not pass for a drive that is not ready.
        if (errno == ENXIO) errno = kNoRegularFileForTheRuntime;
        return -1;
    }
    struct stat status {};
    const bool regular = ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode);
    if (!regular) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : kNoRegularFileForTheRuntime;
        return -1;
    }
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return file.release();
}

// Runs action on name, or on the existing file that differs from it only in
// case when name is not there.
template <typename Action>
long OnExistingFile(const char* name, Action action) {
    const long result = action(name);
    if (result >= 0 || errno != ENOENT) return result;
    char found[kLongestLookedUpName + 1];
    if (!FindIgnoringCase(name, found)) {
        errno = ENOENT;
        return -1;
    }
    return action(found);
}

}  // namespace

bool FindIgnoringCase(const char* name, char (&found)[kLongestLookedUpName + 1]) {
    const std::size_t length = std::strlen(name);
    const char* slash = std::strrchr(name, '/');
    const char* base = slash == nullptr ? name : slash + 1;
    if (*base == 0 || length > kLongestLookedUpName) return false;
    const std::size_t prefix = static_cast<std::size_t>(base - name);
    std::memcpy(found, name, prefix);
    found[prefix] = 0;
    if (prefix > 1) found[prefix - 1] = 0;  // the directory without its last slash
    const Descriptor directory(
        ::open(prefix == 0 ? "." : found, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) return false;
    char best[kLongestLookedUpName + 1] = {};
    alignas(dirent64) char buffer[2048];
    for (;;) {
        const ssize_t got = ::getdents64(directory.get(), buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (!SameButForCase(entry->d_name, base)) continue;
            if (best[0] == 0 || std::strcmp(entry->d_name, best) < 0)
                std::memcpy(best, entry->d_name, std::strlen(entry->d_name) + 1);
        }
    }
    if (best[0] == 0) return false;
    std::memcpy(found, name, prefix);
    std::memcpy(found + prefix, best, std::strlen(best) + 1);
    return true;
}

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
    return perform(FileOp::Open, [&] {
        return OnExistingFile(name,
                              [](const char* path) { return OpenRegularFile(path, O_RDONLY); });
    });
}

FileResult Files::create(const char* name) {
    return perform(FileOp::Create,
                   [&] { return OpenRegularFile(name, O_WRONLY | O_CREAT | O_TRUNC); });
}

FileResult Files::read(int handle, void* buffer, std::size_t count) {
    return perform(FileOp::Read, [&] {
        // What came before a failure is what this read gives; the next one
        // meets the failure.
        std::size_t got = 0;
        const int error = ReadAll(handle, buffer, count, got);
        if (error == 0 || got > 0) return static_cast<long>(got);
        errno = error;
        return -1L;
    });
}

FileResult Files::write(int handle, const void* buffer, std::size_t count) {
    // The caller asked for all of it. A write retried after a critical
    // error goes on from where the failed one stopped, so that no byte is
    // written twice.
    std::size_t written = 0;
    return perform(FileOp::Write, [&] {
        std::size_t now = 0;
        const int error =
            WriteAll(handle, static_cast<const char*>(buffer) + written, count - written, &now);
        written += now;
        if (error == 0) return static_cast<long>(count);
        errno = error;
        return -1L;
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
    perform(FileOp::Remove, [&] {
        return OnExistingFile(name,
                              [](const char* path) { return static_cast<long>(::unlink(path)); });
    });
}

FileResult Files::flushAll() {
    return perform(FileOp::Flush, [] {
        ::sync();
        return 0L;
    });
}

namespace {

// 0 when a file of this kind may be opened, else the reason it is not.
int RefusalOfKind(mode_t mode, HostKinds kinds) {
    if (S_ISREG(mode)) return 0;
    if (S_ISDIR(mode)) return EISDIR;
    if (S_ISCHR(mode) && kinds == HostKinds::RegularFileOrCharacterDevice) return 0;
    return kNotARegularFile;
}

// What stands at path, looked at before the open so that a FIFO or a device
// is never opened at all; 0 when the open may go ahead (a missing file too,
// when it is to be made).
int RefusalBeforeOpen(const char* path, int flags, HostLinks links, HostKinds kinds) {
    struct stat about {};
    const bool looked =
        (links == HostLinks::Refuse ? ::lstat(path, &about) : ::stat(path, &about)) == 0;
    if (!looked) return errno == ENOENT && (flags & O_CREAT) != 0 ? 0 : errno;
    if (links == HostLinks::Refuse && S_ISLNK(about.st_mode)) return kASymbolicLink;
    return RefusalOfKind(about.st_mode, kinds);
}

}  // namespace

HostFile OpenHostFile(const char* path, int flags, HostLinks links, HostKinds kinds,
                      unsigned mode) {
    if (const int refusal = RefusalBeforeOpen(path, flags, links, kinds); refusal != 0)
        return {-1, refusal};
    // What was looked at may have changed since: the open neither waits nor
    // follows a link it must not, and the file opened is looked at again.
    const int noLinks = links == HostLinks::Refuse ? O_NOFOLLOW : 0;
    Descriptor file;
    do {
        file = Descriptor(::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noLinks, mode));
    } while (file.get() < 0 && errno == EINTR);
    if (file.get() < 0) {
        if (errno == ELOOP && noLinks != 0) return {-1, kASymbolicLink};
        // A FIFO without a reader answers a write open so.
        if (errno == ENXIO && kinds == HostKinds::RegularFile) return {-1, kNotARegularFile};
        return {-1, errno};
    }
    const int fd = file.get();
    struct stat status {};
    int refusal = ::fstat(fd, &status) != 0 ? errno : RefusalOfKind(status.st_mode, kinds);
    if (refusal == 0 && (flags & O_NONBLOCK) == 0 &&
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        refusal = errno;
    if (refusal != 0) return {-1, refusal};
    return {file.release(), 0};
}

const char* HostFileReason(int error) {
    if (error == kNotARegularFile) return "not a regular file";
    if (error == kASymbolicLink) return "a symbolic link";
    return std::strerror(error);
}

int ReadHostFile(const char* path, std::string& out) {
    out.clear();
    const Descriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return errno;
    struct stat status {};
    if (::fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode)) return EISDIR;
    return ReadToEnd(file.get(), out);
}

int WriteHostFile(const char* path, std::string_view bytes) {
    Descriptor file(::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) return errno;
    int error = WriteAll(file.get(), bytes.data(), bytes.size());
    if (!file.close() && error == 0 && errno != EINTR) error = errno;
    return error;
}

}  // namespace wrench::platform
