// SPDX-License-Identifier: Apache-2.0
#include "app/common/record_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/common/record_journal_seam.h"
#include "app/common/text_field.h"
#include "platform/descriptor.h"
#include "platform/files.h"
#include "platform/io.h"

namespace wrench::app {

namespace {

JournalStepHook g_hook = nullptr;
void* g_hookContext = nullptr;

void Boundary(JournalBoundary boundary, int fd, const char* bytes = nullptr, std::size_t size = 0,
              off_t offset = 0) {
    if (g_hook != nullptr) g_hook(g_hookContext, {boundary, fd, bytes, size, offset});
}

// The journal: magic, the record's offset, the file's old length, the size
// of the new record, the count of old bytes kept, the old bytes, then the
// checksum of all before it. Numbers little-endian, whatever the machine.
constexpr char kMagic[8] = {'W', 'R', 'E', 'N', 'C', 'H', 'J', '1'};
// Offset, old length, record size and kept count after the 8-byte magic: 32 bytes in all.
constexpr std::size_t kHeaderBytes = sizeof kMagic + 8 + 8 + 4 + 4;
constexpr std::size_t kChecksumBytes = 8;
constexpr std::size_t kLongestJournal = kHeaderBytes + kLongestJournalledRecord + kChecksumBytes;

// bytes is borrowed: it points at the caller's copy of the old record when encoding and into the
// raw journal buffer after Decode, so that buffer must outlive the Journal.
struct Journal {
    std::uint64_t offset = 0;
    std::uint64_t oldLength = 0;
    std::uint32_t recordSize = 0;
    // Less than recordSize when the record runs past the old end: 100 bytes at offset 950 of a
    // 1000-byte file keep 50.
    std::uint32_t kept = 0;
    const char* bytes = nullptr;
};

// 64-bit FNV-1a: enough to tell a journal cut short or torn from a whole one.
std::uint64_t Checksum(const char* bytes, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < size; ++i) {
        // Through unsigned char, so that a byte above 0x7f hashes the same where char is signed.
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 0x100000001b3u;
    }
    return hash;
}

// Lowest byte first, moving at along: 0x1234 in 4 bytes goes out as 34 12 00 00.
void Put(char*& at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) *at++ = static_cast<char>((value >> (8 * i)) & 0xff);
}

// The mirror of Put; it checks no bounds, so the caller must know the bytes are there.
std::uint64_t Get(const char*& at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(*at++)) << (8 * i);
    return value;
}

std::size_t Encode(const Journal& journal, char* out) {
    char* at = out;
    std::memcpy(at, kMagic, sizeof kMagic);
    at += sizeof kMagic;
    Put(at, journal.offset, 8);
    Put(at, journal.oldLength, 8);
    Put(at, journal.recordSize, 4);
    Put(at, journal.kept, 4);
    std::memcpy(at, journal.bytes, journal.kept);
    at += journal.kept;
    // The sum is worked out before Put moves at, so it covers the magic through the old bytes but
    // not itself.
    Put(at, Checksum(out, static_cast<std::size_t>(at - out)), 8);
    return static_cast<std::size_t>(at - out);
}

// False unless bytes are one whole journal whose checksum holds.
bool Decode(const char* bytes, std::size_t size, Journal& journal) {
    // The size test comes first: it keeps the compare and the header reads below inside the
    // buffer.
    if (size < kHeaderBytes + kChecksumBytes || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return false;
    const char* at = bytes + sizeof kMagic;
    journal.offset = Get(at, 8);
    journal.oldLength = Get(at, 8);
    journal.recordSize = static_cast<std::uint32_t>(Get(at, 4));
    journal.kept = static_cast<std::uint32_t>(Get(at, 4));
    // kept is bounded before at moves past the old bytes. The size must match exactly, so trailing
    // bytes also condemn a journal: 50 kept bytes need 32 + 50 + 8 = 90.
    if (journal.recordSize > kLongestJournalledRecord || journal.kept > journal.recordSize ||
        size != kHeaderBytes + journal.kept + kChecksumBytes)
        return false;
    journal.bytes = at;
    at += journal.kept;
    const std::uint64_t stored = Get(at, 8);
    return stored == Checksum(bytes, size - kChecksumBytes);
}

struct Paths {
    char journal[4096];
    char directory[4096];
};

// "data/wo.dat" gives "data/wo.dat-journal" and "data"; a bare "wo.dat" gives the directory ".",
// and "/wo.dat" gives "/".
bool MakePaths(const char* path, Paths& paths) {
    const int n = std::snprintf(paths.journal, sizeof paths.journal, "%s%s", path, kJournalSuffix);
    const char* slash = std::strrchr(path, '/');
    int d = 0;
    if (slash == nullptr)
        d = std::snprintf(paths.directory, sizeof paths.directory, ".");
    else if (slash == path)
        d = std::snprintf(paths.directory, sizeof paths.directory, "/");
    else
        d = std::snprintf(paths.directory, sizeof paths.directory, "%.*s",
                          static_cast<int>(slash - path), path);
    // snprintf returns the length it wanted, so this catches a path cut short, which would name
    // some other file.
    if (n < 0 || d < 0 || static_cast<std::size_t>(n) >= sizeof paths.journal ||
        static_cast<std::size_t>(d) >= sizeof paths.directory) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

using platform::Descriptor;

// A file's name lives in its directory, so making or removing the journal lasts only once the
// directory itself is flushed.
bool SyncDirectory(const char* directory) {
    Descriptor fd(::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    Boundary(JournalBoundary::SyncDirectory, fd.get());
    return ::fsync(fd.get()) == 0;
}

// Removes the journal and makes the removal last.
bool RemoveJournal(const Paths& paths) {
    Boundary(JournalBoundary::RemoveJournal, -1);
    // A journal already gone counts as removed, and the directory is flushed even then.
    if (::unlink(paths.journal) != 0 && errno != ENOENT) return false;
    return SyncDirectory(paths.directory);
}

// Gives the data file open in fd its old bytes and length back, flushed.
bool Restore(int fd, const Journal& journal) {
    const off_t offset = static_cast<off_t>(journal.offset);
    Boundary(JournalBoundary::RestoreRecord, fd, journal.bytes, journal.kept, offset);
    if (journal.kept > 0) {
        if (const int error = platform::WriteAt(fd, journal.bytes, journal.kept, offset);
            error != 0) {
            errno = error;
            return false;
        }
    }
    if (journal.offset + journal.recordSize > journal.oldLength) {
        Boundary(JournalBoundary::RestoreLength, fd, nullptr, 0,
                 static_cast<off_t>(journal.oldLength));
        if (::ftruncate(fd, static_cast<off_t>(journal.oldLength)) != 0) return false;
    }
    Boundary(JournalBoundary::SyncRestored, fd);
    return ::fsync(fd) == 0;
}

RollBack RollBackWith(const char* path, const Paths& paths, int& error) {
    error = 0;
    // What stands at the journal's name is read only when it is a regular
    // file: a link is not followed, and a FIFO or a device, which could hold
    // the open or the read for ever, is not waited on.
    const platform::HostFile opened =
        platform::OpenHostFile(paths.journal, O_RDONLY, platform::HostLinks::Refuse);
    Descriptor journalFile(opened.fd);
    if (opened.fd < 0 && opened.error == ENOENT) return RollBack::Nothing;
    if (opened.fd < 0) {
        error = opened.error;
        return RollBack::Failed;
    }
    // One byte more than the longest journal tells a longer file from it.
    char bytes[kLongestJournal + 1];
    std::size_t got = 0;
    error = platform::ReadAt(journalFile.get(), bytes, sizeof bytes, 0, got);
    if (error != 0) return RollBack::Failed;
    Journal journal;
    if (!Decode(bytes, got, journal)) {
        if (RemoveJournal(paths)) return RollBack::Discarded;
        error = errno;
        return RollBack::Failed;
    }
    Descriptor data(::open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (data.get() < 0 || ::fstat(data.get(), &status) != 0) {
        error = errno;
        return RollBack::Failed;
    }
    if (!S_ISREG(status.st_mode)) {
        error = EINVAL;
        return RollBack::Failed;
    }
    errno = 0;
    if (!Restore(data.get(), journal) || !RemoveJournal(paths)) {
        error = errno != 0 ? errno : EIO;
        return RollBack::Failed;
    }
    return RollBack::Undone;
}

// Writes the journal of a save and makes it last, directory entry and all.
// made says whether this save made the journal's file, which is then its
// own to remove.
bool WriteJournal(const Paths& paths, const Journal& journal, bool& made) {
    char bytes[kLongestJournal];
    const std::size_t size = Encode(journal, bytes);
    Boundary(JournalBoundary::CreateJournal, -1);
    // Made afresh: whatever stands at the name (a link too) is not touched.
    Descriptor fd(
        ::open(paths.journal, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) return false;
    made = true;
    Boundary(JournalBoundary::WriteJournal, fd.get(), bytes, size, 0);
    std::size_t written = 0;
    if (const int error = platform::WriteAt(fd.get(), bytes, size, 0, &written); error != 0) {
        // A journal cut short is told as the disk's running out of room.
        errno = written > 0 ? ENOSPC : error;
        return false;
    }
    Boundary(JournalBoundary::SyncJournal, fd.get());
    if (::fsync(fd.get()) != 0 || !fd.close()) return false;
    return SyncDirectory(paths.directory);
}

// Leaves undone at its default of true; Undo alone changes it, to tell whether the rollback
// worked.
RecordWriteResult Failed(RecordWriteFault fault, int error, long written = 0) {
    RecordWriteResult result;
    result.fault = fault;
    result.error = error;
    result.written = written;
    return result;
}

// The record written at offset: a failure before any of it went out, or
// one that cut it short (the count written then says how far it got).
RecordWriteResult WriteRecord(int fd, const char* bytes, std::size_t size, off_t offset) {
    std::size_t written = 0;
    const int error = platform::WriteAt(fd, bytes, size, offset, &written);
    if (error == 0) return {};
    if (written == 0) return Failed(RecordWriteFault::Write, error);
    return Failed(RecordWriteFault::ShortWrite, 0, static_cast<long>(written));
}

// A save without a journal, for what is not a regular file.
RecordWriteResult WritePlain(int fd, const char* bytes, std::size_t size, off_t offset) {
    const RecordWriteResult written = WriteRecord(fd, bytes, size, offset);
    if (written.fault != RecordWriteFault::None) return written;
    if (::fsync(fd) != 0) return Failed(RecordWriteFault::Sync, errno);
    return {};
}

// Where a new record may go: nothing but NULs (a gap the file system
// filled) and blanks stand there.
bool HoldsNoRecord(const char* bytes, std::size_t size) {
    return HoldsNothingWritten({bytes, size});
}

// A failed write or flush: the old record goes back now.
RecordWriteResult Undo(RecordWriteResult result, const char* path, const Paths& paths) {
    // The rollback's own error is dropped: the caller gets the fault that stopped the save.
    int error = 0;
    result.undone = RollBackWith(path, paths, error) == RollBack::Undone;
    return result;
}

}  // namespace

void SetJournalStepHook(JournalStepHook hook, void* context) {
    g_hook = hook;
    g_hookContext = context;
}

RecordWriteResult WriteRecordUnderJournal(int fd, const char* path, const char* bytes,
                                          std::size_t size, off_t offset, RecordPlace place) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return Failed(RecordWriteFault::Write, errno);
    if (!S_ISREG(status.st_mode)) return WritePlain(fd, bytes, size, offset);
    Paths paths;
    if (size > kLongestJournalledRecord || offset < 0 || !MakePaths(path, paths))
        return Failed(RecordWriteFault::Journal, size > kLongestJournalledRecord ? EINVAL : errno);
    // A journal left by a save that failed and could not be undone goes first.
    int error = 0;
    const RollBack leftOver = RollBackWith(path, paths, error);
    if (leftOver == RollBack::Failed) return Failed(RecordWriteFault::Journal, error);
    // The roll-back may have given the file its old length back.
    if (leftOver == RollBack::Undone && ::fstat(fd, &status) != 0)
        return Failed(RecordWriteFault::Journal, errno);

    char old[kLongestJournalledRecord];
    const off_t within = status.st_size > offset ? status.st_size - offset : 0;
    const std::size_t wanted =
        within < static_cast<off_t>(size) ? static_cast<std::size_t>(within) : size;
    std::size_t got = 0;
    if (const int failure = platform::ReadAt(fd, old, wanted, offset, got); failure != 0)
        return Failed(RecordWriteFault::Journal, failure);
    // The file grew shorter since it was looked at.
    if (got != wanted) return Failed(RecordWriteFault::Journal, EIO);
    if (place == RecordPlace::Blank && !HoldsNoRecord(old, wanted))
        return Failed(RecordWriteFault::Occupied, 0);
    const Journal journal{
        static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(status.st_size),
        static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(wanted), old};
    bool made = false;
    if (!WriteJournal(paths, journal, made)) {
        const int cause = errno;
        if (made) ::unlink(paths.journal);
        return Failed(RecordWriteFault::Journal, cause);
    }

    Boundary(JournalBoundary::WriteRecord, fd, bytes, size, offset);
    const RecordWriteResult written = WriteRecord(fd, bytes, size, offset);
    if (written.fault != RecordWriteFault::None) return Undo(written, path, paths);
    Boundary(JournalBoundary::SyncRecord, fd);
    if (::fsync(fd) != 0) return Undo(Failed(RecordWriteFault::Sync, errno), path, paths);
    // The record is on the disk; a journal that cannot go would undo it
    // at the next start, so the save is taken back now instead.
    Boundary(JournalBoundary::RemoveJournal, -1);
    if (::unlink(paths.journal) != 0)
        return Undo(Failed(RecordWriteFault::Journal, errno), path, paths);
    // The record holds now; only the removal's reaching the disk is in doubt.
    if (!SyncDirectory(paths.directory)) return Failed(RecordWriteFault::Unconfirmed, errno);
    return {};
}

const char* RecordWriteReason(int error) {
    return platform::HostFileReason(error);
}

RollBack RollBackJournal(const char* path, int& error) {
    Paths paths;
    if (!MakePaths(path, paths)) {
        error = errno;
        return RollBack::Failed;
    }
    return RollBackWith(path, paths, error);
}

bool RollBackJournals(const char* directory, JournalReport& report) {
    report = {};
    char undone[40] = {};  // the three names and their commas
    for (const char* name : kJournalledFiles) {
        char path[4096];
        const int n = std::snprintf(path, sizeof path, "%s/%s", directory, name);
        int error = ENAMETOOLONG;
        const RollBack result = n > 0 && static_cast<std::size_t>(n) < sizeof path
                                    ? RollBackJournal(path, error)
                                    : RollBack::Failed;
        switch (result) {
            case RollBack::Nothing:
                break;
            case RollBack::Undone:
                std::snprintf(undone + std::strlen(undone), sizeof undone - std::strlen(undone),
                              "%s%s", report.undone++ > 0 ? ", " : "", name);
                break;
            case RollBack::Discarded:
                ++report.discarded;
                break;
            case RollBack::Failed:
                // The first failure is the one told.
                if (report.failed++ == 0)
                    std::snprintf(report.text, sizeof report.text,
                                  "%s%s could not be rolled back: %s", name, kJournalSuffix,
                                  RecordWriteReason(error));
                break;
        }
    }
    if (report.failed == 0 && report.undone > 0)
        std::snprintf(report.text, sizeof report.text, "A save cut short was undone in %s", undone);
    return report.failed == 0;
}

}  // namespace wrench::app
