// SPDX-License-Identifier: Apache-2.0
// The layer of power_cut_layer.h: the file calls taken by symbols of their
// own names (the executable's definitions come before the C library's, and
// the next definition, the sanitizer's or the C library's, is found with
// dlsym), the recording, and the states a cut leaves.
#undef _FORTIFY_SOURCE
#include "tests/powerloss/power_cut_layer.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <set>
#include <utility>

namespace wrench::powerloss {

namespace {

// The next definition of a call: the sanitizer's interceptor or the C
// library's own.
template <typename Function>
Function Next(Function* slot, const char* name) {
    // The slot keeps the address, so dlsym runs at the first use only; a name that is not found
    // leaves the slot null and is looked up again.
    if (*slot == nullptr) *slot = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
    return *slot;
}
// The lambda gives each place that uses the macro a static slot of its own, typed after the call.
// The full name of Next lets the macro work in the extern "C" functions outside the namespace too.
#define REAL(fn)                                      \
    ([] {                                             \
        static decltype(&::fn) slot = nullptr;        \
        return ::wrench::powerloss::Next(&slot, #fn); \
    }())

// One recording in progress. The wrappers at the end of the file reach it through Active, turn
// calls that change the folder into Change entries and append them to rec in the order made;
// StatesAfter later replays that list. Files are known by device and inode, because a rename
// changes the name and leaves the file. inodes leads from that pair to the number that indexes
// rec.contents and rec.fileNames.
struct Recorder {
    Recording rec;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string real;  // the folder's real path
    // Number of the flush to be recorded as dropped. Flushes are numbered from 0, so -1 drops
    // none.
    int dropSync = -1;
    std::map<std::pair<dev_t, ino_t>, int> inodes;  // the system's files -> model files
};

Recorder* g_recorder = nullptr;
int g_inside = 0;  // the layer's own calls are not looked at

// What a descriptor is, while a recording runs.
enum : signed char { kUntracked = 0, kFile = 1, kFolder = 2 };
// file has a meaning only when kind is kFile, so it is read through FileOf, which checks the kind
// first and answers -1 otherwise.
struct Tracked {
    signed char kind;
    int file;
};
// A descriptor past this bound has no entry; AfterOpen notes it as a problem, so its writes are
// not lost without a word.
constexpr int kMostDescriptors = 65536;
Tracked g_fds[kMostDescriptors];

// The gate of the wrappers: null when no recording runs or when the layer itself is at work, and
// then nothing is recorded.
Recorder* Active() {
    return g_inside == 0 ? g_recorder : nullptr;
}

Tracked* Entry(int fd) {
    return fd >= 0 && fd < kMostDescriptors ? &g_fds[fd] : nullptr;
}

int FileOf(int fd) {
    const Tracked* entry = Entry(fd);
    return entry != nullptr && entry->kind == kFile ? entry->file : -1;
}

bool IsFolder(int fd) {
    const Tracked* entry = Entry(fd);
    return entry != nullptr && entry->kind == kFolder;
}

// Keeps errno across the layer's bookkeeping.
struct KeepErrno {
    // errno is read when the object is made, so it has to be declared after the system call and
    // before any bookkeeping that could change errno.
    int saved = errno;
    ~KeepErrno() { errno = saved; }
};

// What the model cannot follow is noted as text and the program runs on. The states of a recording
// may then differ from what the disk could hold, so a caller must look at this list before relying
// on them.
void Problem(Recorder& r, const std::string& text) {
    r.rec.problems.push_back(text);
}

const std::string& NameOf(const Recorder& r, int file) {
    static const std::string unknown = "?";
    return file >= 0 && static_cast<std::size_t>(file) < r.rec.fileNames.size()
               ? r.rec.fileNames[static_cast<std::size_t>(file)]
               : unknown;
}

void Add(Recorder& r, Change change) {
    r.rec.changes.push_back(std::move(change));
}

// contents and fileNames grow together, so one number indexes both. The contents of a file made
// during the recording stay empty here: they are the bytes from before the first recorded change,
// not the current ones.
int NewFile(Recorder& r, const std::string& name) {
    r.rec.contents.emplace_back();
    r.rec.fileNames.push_back(name);
    return static_cast<int>(r.rec.contents.size()) - 1;
}

enum class Where { Outside, InFolder, TheFolder, Below };

// Device and inode together identify a file, so the folder is recognised through a link, a
// relative path or another spelling.
bool SameAsFolder(const Recorder& r, const struct stat& status) {
    return status.st_dev == r.dev && status.st_ino == r.ino;
}

// Where path (relative to dirfd) is: a name directly in the folder (name
// set), the folder itself, somewhere below it, or elsewhere.
Where Locate(const Recorder& r, int dirfd, const char* path, std::string& name) {
    if (path == nullptr || path[0] == 0) return Where::Outside;
    std::string whole = path;
    while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
    // The path is split at its last slash: "data/a.txt" gives "data" and "a.txt", "a.txt" gives
    // "." and "a.txt", "/a.txt" gives "/" and "a.txt". Only the folder part has to exist, so a
    // file about to be made is located as well.
    const std::size_t slash = whole.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : whole.substr(0, slash);
    const std::string base = slash == std::string::npos ? whole : whole.substr(slash + 1);
    struct stat status {};
    if (::fstatat(dirfd, folder.c_str(), &status, 0) != 0) return Where::Outside;
    if (SameAsFolder(r, status)) {
        // When x is the folder, "x/." is the folder again and "x/.." its parent; neither is a name
        // inside it.
        if (base == ".") return Where::TheFolder;
        if (base == "..") return Where::Outside;
        name = base;
        return Where::InFolder;
    }
    // A path that ends in the folder's own name has the parent as its folder part, so the test
    // above misses it. Here the whole path is looked at.
    if (::fstatat(dirfd, whole.c_str(), &status, 0) == 0 && SameAsFolder(r, status))
        return Where::TheFolder;
    // Below the folder: its real path begins with the folder's.
    std::string from = folder;
    // A relative path counts from dirfd, but realpath counts from the current folder. The path
    // behind dirfd is therefore read from /proc and put in front.
    if (folder[0] != '/' && dirfd != AT_FDCWD) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        char target[PATH_MAX];
        // readlink writes no closing NUL; the length it returns is what ends the string.
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n <= 0) return Where::Outside;
        from = std::string(target, static_cast<std::size_t>(n)) + "/" + folder;
    }
    char real[PATH_MAX];
    if (::realpath(from.c_str(), real) == nullptr) return Where::Outside;
    const std::string resolved = real;
    // The character after the prefix must be a slash or the end: with the folder "/tmp/a", the
    // path "/tmp/a/b" is below it and "/tmp/ab" is not.
    if (resolved.compare(0, r.real.size(), r.real) == 0 &&
        (resolved.size() == r.real.size() || resolved[r.real.size()] == '/'))
        return Where::Below;
    return Where::Outside;
}

// A write, flush or cut through a descriptor not seen opened, of a file
// the recording knows: the model would miss it.
void CheckUntracked(Recorder& r, int fd, const char* call) {
    // An untracked number can belong to a file opened before StartRecording, which empties the
    // table. fstat gives its device and inode, and a file of the folder is recognised by them;
    // files the recording does not know pass silently.
    if (Entry(fd) != nullptr && Entry(fd)->kind != kUntracked) return;
    struct stat status {};
    if (::fstat(fd, &status) != 0) return;
    if ((S_ISREG(status.st_mode) && r.inodes.count({status.st_dev, status.st_ino}) != 0) ||
        (S_ISDIR(status.st_mode) && SameAsFolder(r, status)))
        Problem(r, std::string(call) + " through descriptor " + std::to_string(fd) +
                       ", which the layer did not see opened");
}

bool Writable(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY;
}

// What must be learnt before an open, since it cannot be found out afterwards: once O_CREAT has
// done its work, a new file looks like one that was there.
struct OpenPlan {
    Where where = Where::Outside;
    std::string name;
    bool existed = false;
};

OpenPlan BeforeOpen(Recorder& r, int dirfd, const char* path) {
    OpenPlan plan;
    plan.where = Locate(r, dirfd, path, plan.name);
    struct stat status {};
    plan.existed =
        plan.where == Where::InFolder && ::fstatat(dirfd, path, &status, AT_SYMLINK_NOFOLLOW) == 0;
    return plan;
}

// Gives the new descriptor its entry and records what the open itself changed: a file made, or an
// old one emptied. The entry is first reset, because the number may have belonged to another file,
// and becomes kFile or kFolder only when the model can follow it.
void AfterOpen(Recorder& r, const OpenPlan& plan, int flags, int fd, const char* call) {
    if (fd < 0) return;
    const KeepErrno keep;
    Tracked* entry = Entry(fd);
    if (entry == nullptr) {
        Problem(r, std::string(call) + " gave descriptor " + std::to_string(fd) +
                       ", past the layer's table");
        return;
    }
    *entry = {kUntracked, -1};
    struct stat status {};
    if (::fstat(fd, &status) != 0) return;
    // The folder's own descriptor is kept as kFolder, so that an fsync through it is recorded as a
    // flush of the names.
    if (S_ISDIR(status.st_mode) && SameAsFolder(r, status)) {
        if ((flags & O_TMPFILE) == O_TMPFILE)
            Problem(r, std::string(call) + " with O_TMPFILE in the folder");
        *entry = {kFolder, -1};
        return;
    }
    // O_CREAT and O_TRUNC can change the disk even when the descriptor is only for reading, so
    // they count as changing.
    const bool changing = Writable(flags) || (flags & (O_CREAT | O_TRUNC)) != 0;
    if (plan.where == Where::Below && changing) {
        Problem(r, std::string(call) + " for writing below the folder: not modelled");
        return;
    }
    if (plan.where != Where::InFolder) return;
    if (!S_ISREG(status.st_mode)) {
        if (changing) Problem(r, std::string(call) + " " + plan.name + ": no regular file");
        return;
    }
    const std::pair<dev_t, ino_t> key{status.st_dev, status.st_ino};
    int file = -1;
    // With O_CREAT and no such name before, this open made the file. Its entry in inodes is
    // overwritten on purpose: the system may give the inode number of a deleted file to a new one,
    // and the old entry would lead to the wrong model file.
    if ((flags & O_CREAT) != 0 && !plan.existed) {
        file = NewFile(r, plan.name);
        r.inodes[key] = file;
        Change change;
        change.kind = ChangeKind::Create;
        change.file = file;
        change.name = plan.name;
        change.call = std::string(call) + " " + plan.name + " (made)";
        Add(r, std::move(change));
    } else if (const auto known = r.inodes.find(key); known != r.inodes.end()) {
        file = known->second;
    } else {
        // Reached, for example, by a file moved into the folder from outside. Its earlier bytes
        // are not known, so the descriptor stays untracked.
        Problem(r, std::string(call) + " " + plan.name +
                       ": a file the recording never saw made or there at its start");
        return;
    }
    // The name follows the latest open, while the number stays: a file made as "a.tmp" and renamed
    // to "a" is called "a" in later texts once it has been opened again.
    r.rec.fileNames[static_cast<std::size_t>(file)] = plan.name;
    // A file made by this same open is empty already, so only one that existed gets a Truncate to
    // 0.
    if ((flags & O_TRUNC) != 0 && plan.existed && Writable(flags)) {
        Change change;
        change.kind = ChangeKind::Truncate;
        change.file = file;
        change.offset = 0;
        change.call = std::string(call) + " " + plan.name + " with O_TRUNC";
        Add(r, std::move(change));
    }
    *entry = {kFile, file};
}

void Wrote(Recorder& r, int file, std::int64_t offset, const char* bytes, ssize_t size,
           const char* call) {
    // size is what the system says it wrote, not what was asked for: a write of 1000 bytes that
    // returned 600 is recorded as 600. The bytes are copied, since the program may reuse its
    // buffer before the states are built.
    if (size <= 0) return;
    Change change;
    change.kind = ChangeKind::Write;
    change.file = file;
    change.offset = offset;
    change.bytes.assign(bytes, static_cast<std::size_t>(size));
    change.call = std::string(call) + " " + NameOf(r, file) + " " + std::to_string(size) +
                  " bytes at " + std::to_string(offset);
    Add(r, std::move(change));
}

// Where a write() through fd will land.
std::int64_t WritePosition(int fd) {
    // With O_APPEND a write lands at the end of the file whatever the position, so the size gives
    // the place. Otherwise the current position does, and lseek by 0 reads it without moving it.
    if ((::fcntl(fd, F_GETFL) & O_APPEND) != 0) {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? status.st_size : 0;
    }
    return ::lseek(fd, 0, SEEK_CUR);
}

std::string Gather(const struct iovec* iov, int count, ssize_t total) {
    std::string bytes;
    for (int i = 0; i < count && static_cast<ssize_t>(bytes.size()) < total; ++i)
        bytes.append(static_cast<const char*>(iov[i].iov_base), iov[i].iov_len);
    bytes.resize(static_cast<std::size_t>(std::max<ssize_t>(total, 0)));
    return bytes;
}

// A flush of fd while recording: never the real disk's. -1 when fd is no
// descriptor (as the system would answer), else 0.
int Flush(Recorder& r, int fd, const char* call) {
    // fcntl fails with EBADF for a number that is not open, the same errno a flush would set.
    if (::fcntl(fd, F_GETFD) < 0) return -1;
    const int file = FileOf(fd);
    if (file < 0 && !IsFolder(fd)) {
        CheckUntracked(r, fd, call);
        return 0;
    }
    Change change;
    change.kind = file >= 0 ? ChangeKind::SyncFile : ChangeKind::SyncFolder;
    change.file = file;
    // A flush that is taken away still uses up its number and answers 0, so the program cannot
    // notice. With dropSync 2, the third flush is recorded with dropped set, and StatesAfter
    // passes over it.
    change.sync = r.rec.syncs++;
    change.dropped = change.sync == r.dropSync;
    change.call = std::string(call) + " " + (file >= 0 ? NameOf(r, file) : "the folder");
    Add(r, std::move(change));
    return 0;
}

// The calls behind this name no single file, so the entry covers the names and the bytes of all
// files recorded before it. Its number comes from the same count as that of the other flushes.
void FlushAll(Recorder& r, const char* call) {
    Change change;
    change.kind = ChangeKind::SyncAll;
    change.sync = r.rec.syncs++;
    change.dropped = change.sync == r.dropSync;
    change.call = call;
    Add(r, std::move(change));
}

bool WritesStream(const char* mode) {
    return mode != nullptr &&
           (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr ||
            std::strchr(mode, '+') != nullptr);
}

// The folder's regular files now: the disk's at the start of a recording.
void Snapshot(Recorder& r) {
    // What is read here is taken to be on the disk already, so a later state can lack it only
    // through a recorded change.
    DIR* dir = ::opendir(r.rec.folder.c_str());
    if (dir == nullptr) {
        Problem(r, "the folder cannot be read: " + std::string(std::strerror(errno)));
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = r.rec.folder + "/" + name;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) continue;
        // lstat does not follow links, so a link to a regular file ends up here too.
        if (!S_ISREG(status.st_mode)) {
            Problem(r, name + " in the folder is no regular file: not modelled");
            continue;
        }
        std::string bytes;
        // REAL(open) goes past the layer's own open, and StartRecording has raised g_inside as
        // well, so this reading leaves no trace in the recording.
        const int fd = REAL(open)(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buffer[65536];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        REAL(close)(fd);
        const int file = NewFile(r, name);
        r.rec.contents[static_cast<std::size_t>(file)] = bytes;
        // names is where the replay of name changes starts, before holds the same bytes by name,
        // and inodes lets a later open find the file's number.
        r.rec.names[name] = file;
        r.rec.before[name] = bytes;
        r.inodes[{status.st_dev, status.st_ino}] = file;
    }
    ::closedir(dir);
}

}  // namespace

// These wait for a flush of the folder, while Write and Truncate wait for a flush of their file; a
// SyncAll covers both. StatesAfter and trace sort the changes by this answer.
bool ChangesNames(ChangeKind kind) {
    return kind == ChangeKind::Create || kind == ChangeKind::Rename || kind == ChangeKind::Unlink;
}

bool IsSync(ChangeKind kind) {
    return kind == ChangeKind::SyncFile || kind == ChangeKind::SyncFolder ||
           kind == ChangeKind::SyncAll;
}

// Drops a recording still in progress and begins another. g_inside keeps the layer's own calls out
// while the snapshot is read, and g_recorder is set last, so no wrapper meets a half-filled
// recorder. A folder that cannot be used becomes a problem in the recording, not an error here.
void StartRecording(const std::string& folder, int dropSync) {
    ++g_inside;
    delete g_recorder;
    g_recorder = nullptr;
    auto* r = new Recorder;
    r->rec.folder = folder;
    r->dropSync = dropSync;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        Problem(*r, folder + " is no folder");
    r->dev = status.st_dev;
    r->ino = status.st_ino;
    char real[PATH_MAX];
    // Locate compares resolved paths with this one. If realpath fails, the folder is kept as it
    // was given.
    r->real = ::realpath(folder.c_str(), real) != nullptr ? real : folder;
    Snapshot(*r);
    std::fill(std::begin(g_fds), std::end(g_fds), Tracked{kUntracked, -1});
    g_recorder = r;
    --g_inside;
}

// Ends the recording and hands it over by move. Without a start, the result is an empty recording
// with one problem, so the mistake shows in the list the caller reads anyway.
Recording StopRecording() {
    ++g_inside;
    Recording rec;
    if (g_recorder != nullptr) {
        rec = std::move(g_recorder->rec);
        delete g_recorder;
        g_recorder = nullptr;
    } else {
        rec.problems.push_back("StopRecording without StartRecording");
    }
    std::fill(std::begin(g_fds), std::end(g_fds), Tracked{kUntracked, -1});
    --g_inside;
    return rec;
}

// ---- the states a power cut leaves --------------------------------------

namespace {

void Apply(const Change& change, std::string& bytes) {
    if (change.kind == ChangeKind::Truncate) {
        // offset holds the new length here. A length beyond the end makes the file longer with
        // NULs, as ftruncate does.
        bytes.resize(static_cast<std::size_t>(change.offset), '\0');
        return;
    }
    const auto at = static_cast<std::size_t>(change.offset);
    // A write past the end leaves a gap that reads as NULs: 2 bytes at offset 5 on "abc" give 7
    // bytes, with NULs at 3 and 4.
    if (bytes.size() < at + change.bytes.size()) bytes.resize(at + change.bytes.size(), '\0');
    std::memcpy(bytes.data() + at, change.bytes.data(), change.bytes.size());
}

void ApplyName(const Change& change, std::map<std::string, int>& names) {
    switch (change.kind) {
        case ChangeKind::Create:
            names[change.name] = change.file;
            break;
        case ChangeKind::Unlink:
            names.erase(change.name);
            break;
        case ChangeKind::Rename:
            // A rename onto a name in use replaces its entry, so the file that had the name drops
            // out of the folder. If the old name is not there, nothing changes.
            if (const auto from = names.find(change.name); from != names.end()) {
                // Taken before the erase, after which the iterator may no longer be read.
                const int file = from->second;
                names.erase(from);
                names[change.to] = file;
            }
            break;
        default:
            break;
    }
}

struct Option {
    std::string bytes;
    std::string how;  // empty: as last flushed
};

// A write is torn only at multiples of this many bytes, counted from the start of the file.
constexpr std::size_t kSector = 512;

// The first bytes of write that reach the disk when it is torn after its
// kth sector (k from 1), and the count of sectors it spans.
std::size_t SectorCount(const Change& write) {
    // Sectors lie on the file's grid, not on the start of the write: 600 bytes at offset 500 end
    // at 1100 and touch sectors 0, 1 and 2, so the answer is (1099 / 512) - (500 / 512) + 1 = 3.
    const std::size_t start = static_cast<std::size_t>(write.offset);
    const std::size_t end = start + write.bytes.size();
    if (end == start) return 0;
    return (end - 1) / kSector - start / kSector + 1;
}
std::size_t TornLength(const Change& write, std::size_t sectors) {
    // For 600 bytes at offset 500, one sector ends at 512 and gives 12 bytes, two end at 1024 and
    // give 524, and for three the min holds the end at 1100 and gives 600. With 0 sectors the end
    // lies before the start, and the answer is 0.
    const std::size_t start = static_cast<std::size_t>(write.offset);
    const std::size_t end =
        std::min(start + write.bytes.size(), (start / kSector + sectors) * kSector);
    return end > start ? end - start : 0;
}

// What a change may have left of itself on the disk: nothing, all of it,
// or (a write) its first k sectors; a write that lengthens the file also
// its new length with only its first k sectors, NULs after.
std::vector<Option> Outcomes(const Change& change, const std::string& bytes) {
    // Those 600 bytes written at offset 500 of a file of 500 bytes have 7 outcomes: nothing, the
    // whole, 2 torn ones and 3 with the new length. Some may hold equal bytes; Subsets merges them
    // later.
    std::vector<Option> outcomes{{bytes, ""}};
    std::string whole = bytes;
    Apply(change, whole);
    outcomes.push_back({whole, change.call + " whole"});
    if (change.kind != ChangeKind::Write) return outcomes;
    const std::size_t sectors = SectorCount(change);
    // k stays below the count, since all sectors together are the whole write, which is in the
    // list already.
    for (std::size_t k = 1; k < sectors; ++k) {
        Change torn = change;
        torn.bytes.resize(TornLength(change, k));
        std::string cut = bytes;
        Apply(torn, cut);
        outcomes.push_back({cut, change.call + " torn: its first " + std::to_string(k) + " of " +
                                     std::to_string(sectors) + " sectors"});
    }
    const std::size_t end = static_cast<std::size_t>(change.offset) + change.bytes.size();
    if (end > bytes.size()) {
        // Here k starts at 0: the new length may have reached the disk with none of the bytes
        // written.
        for (std::size_t k = 0; k < sectors; ++k) {
            Change torn = change;
            torn.bytes.resize(TornLength(change, k));
            std::string cut = bytes;
            // Lengthened first, so whatever the torn part does not cover stays NUL.
            cut.resize(end, '\0');
            Apply(torn, cut);
            outcomes.push_back({cut, change.call + ": its new length, with its first " +
                                         std::to_string(k) + " of " + std::to_string(sectors) +
                                         " sectors, NULs after"});
        }
    }
    return outcomes;
}

// The bytes of a file at a cut: as its last flush left them, with each
// subset of its later changes applied in the order made, each change of the
// subset whole or torn. Equal results merged, the first way to them kept.
void Subsets(const std::vector<const Change*>& pending, std::size_t next, const Option& soFar,
             std::vector<Option>& options, std::set<std::string>& seen, std::size_t limit) {
    // All pending changes are decided at this point. The path that leaves every one of them out is
    // walked first, so the content as last flushed keeps its empty description when another path
    // leads to the same bytes.
    if (next == pending.size()) {
        if (seen.insert(soFar.bytes).second) options.push_back(soFar);
        return;
    }
    // The first outcome is the bytes unchanged, which is how a change is left out of the subset.
    // Two writes that each stay within one sector, in a file already long enough, give 2 x 2 = 4
    // paths.
    for (const Option& outcome : Outcomes(*pending[next], soFar.bytes)) {
        // Stops when one more than limit has been collected. That is enough for StatesAfter to see
        // the bound passed, without walking a tree that multiplies with each change.
        if (options.size() > limit) return;
        Option step{outcome.bytes, soFar.how};
        if (!outcome.how.empty()) step.how += (step.how.empty() ? "" : ", then ") + outcome.how;
        Subsets(pending, next + 1, step, options, seen, limit);
    }
}

std::vector<Option> FileOptions(const std::string& flushed,
                                const std::vector<const Change*>& pending, std::size_t limit) {
    // The result is never empty: with nothing pending it holds the flushed bytes alone, so
    // StatesAfter can take option 0 of any file.
    std::vector<Option> options;
    std::set<std::string> seen;
    Subsets(pending, 0, {flushed, ""}, options, seen, limit);
    return options;
}

}  // namespace

std::vector<PowerCutState> StatesAfter(const Recording& recording, std::size_t calls,
                                       StateCount& count, std::size_t limit) {
    count = {};
    // A number past the end means a cut after the last change.
    calls = std::min(calls, recording.changes.size());
    const std::vector<Change>& changes = recording.changes;
    // The last flush of each file and of the folder before the cut.
    std::ptrdiff_t folderFlushed = -1, allFlushed = -1;
    std::map<int, std::ptrdiff_t> fileFlushed;
    for (std::size_t i = 0; i < calls; ++i) {
        const Change& change = changes[i];
        // A dropped flush answered the program but made nothing last, so it must not move the
        // marks below.
        if (change.dropped) continue;
        const auto at = static_cast<std::ptrdiff_t>(i);
        if (change.kind == ChangeKind::SyncFolder) folderFlushed = at;
        if (change.kind == ChangeKind::SyncAll) allFlushed = at;
        if (change.kind == ChangeKind::SyncFile) fileFlushed[change.file] = at;
    }
    // SyncAll flushes the folder as well, so the later of the two counts.
    folderFlushed = std::max(folderFlushed, allFlushed);

    std::map<std::string, int> names = recording.names;
    std::vector<const Change*> pendingNames;
    // Begins with the bytes of the snapshot, empty for files made since, and is brought forward to
    // each file's content at its last flush. The flushes found above decide which changes go in.
    std::vector<std::string> flushed = recording.contents;
    std::map<int, std::vector<const Change*>> pendingBytes;
    for (std::size_t i = 0; i < calls; ++i) {
        const Change& change = changes[i];
        const auto at = static_cast<std::ptrdiff_t>(i);
        if (ChangesNames(change.kind)) {
            // Take create (0), write (1), fsync of the file (2), rename (3), and a cut after these
            // four. The folder was not flushed, so folderFlushed is -1 and both name changes are
            // pending; the write at 1 comes before the fsync at 2, so it is certain and goes into
            // flushed.
            if (at < folderFlushed)
                ApplyName(change, names);
            else
                pendingNames.push_back(&change);
        } else if (change.kind == ChangeKind::Write || change.kind == ChangeKind::Truncate) {
            const auto last = fileFlushed.find(change.file);
            const std::ptrdiff_t until =
                std::max(allFlushed, last == fileFlushed.end() ? -1 : last->second);
            if (at < until)
                Apply(change, flushed[static_cast<std::size_t>(change.file)]);
            else
                pendingBytes[change.file].push_back(&change);
        }
    }

    // The folder's names: as last flushed, then each prefix of the later changes.
    std::vector<std::pair<std::map<std::string, int>, std::string>> folders;
    folders.emplace_back(names, "");
    // In that example the folder has three forms: without the file, with its first name, and with
    // its new name. The file's bytes are the same in the last two, as nothing is pending for them.
    for (std::size_t j = 0; j < pendingNames.size(); ++j) {
        ApplyName(*pendingNames[j], names);
        folders.emplace_back(names, "the folder: " + std::to_string(j + 1) + " of " +
                                        std::to_string(pendingNames.size()) +
                                        " later name changes");
    }
    std::map<int, std::vector<Option>> options;
    // Worked out once for each file and kept, because a file's options do not depend on the form
    // of the folder. The references stay good while more files are added, since std::map does not
    // move its elements.
    const auto optionsOf = [&](int file) -> const std::vector<Option>& {
        auto found = options.find(file);
        if (found == options.end()) {
            const auto pending = pendingBytes.find(file);
            found = options
                        .emplace(file, FileOptions(flushed[static_cast<std::size_t>(file)],
                                                   pending == pendingBytes.end()
                                                       ? std::vector<const Change*>{}
                                                       : pending->second,
                                                   limit))
                        .first;
        }
        return found->second;
    };
    // Bounded before anything is made.
    std::size_t total = 0;
    for (const auto& folder : folders) {
        std::set<int> files;
        // A set, so that a file counts once however many names lead to it.
        for (const auto& [name, file] : folder.first) files.insert(file);
        std::size_t product = 1;
        for (const int file : files) {
            // Files vary independently, so their counts multiply: 4 options and 3 options give 12
            // states for this form of the folder. Leaving the loop as soon as limit is passed
            // keeps the product from growing without bound.
            product *= optionsOf(file).size();
            if (product > limit) break;
        }
        total += product;
        if (total > limit) {
            // built is then only the sum reached so far. The empty list means too many states, not
            // none, so the caller has to look at capped.
            count.capped = true;
            count.built = total;
            return {};
        }
    }

    // calls is a count, so the last change made before the cut is changes[calls - 1]; for 0 there
    // is none to name.
    const std::string cut = calls == 0 ? "cut before the first call"
                                       : "cut after call " + std::to_string(calls) + " of " +
                                             std::to_string(changes.size()) + " (" +
                                             changes[calls - 1].call + ")";
    std::vector<PowerCutState> states;
    std::set<Files> seen;
    for (const auto& [folderNames, folderHow] : folders) {
        std::vector<int> files;
        for (const auto& [name, file] : folderNames)
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
        std::sort(files.begin(), files.end());
        // choice[i] is the option taken for files[i]. All zeros, the starting point, is the first
        // option of each file.
        std::vector<std::size_t> choice(files.size(), 0);
        for (;;) {
            PowerCutState state;
            for (const auto& [name, file] : folderNames) {
                const auto index = static_cast<std::size_t>(
                    std::find(files.begin(), files.end(), file) - files.begin());
                state.files[name] = optionsOf(file)[choice[index]].bytes;
            }
            state.how = cut;
            if (!folderHow.empty()) state.how += "; " + folderHow;
            for (std::size_t i = 0; i < files.size(); ++i) {
                const Option& option = optionsOf(files[i])[choice[i]];
                if (!option.how.empty())
                    state.how += "; " + recording.fileNames[static_cast<std::size_t>(files[i])] +
                                 ": " + option.how;
            }
            ++count.built;
            // insert copies the files before state is moved from. A set of files seen before is
            // dropped, so its first description stays; built counts all combinations, distinct
            // only those kept.
            if (seen.insert(state.files).second) states.push_back(std::move(state));
            // The next choice, the last file fastest.
            bool more = false;
            // Counts like an odometer: with 2 and 3 options it runs 00, 01, 02, 10, 11, 12. A
            // place that runs over goes back to 0 and carries to the one before it. When all have
            // run over, or the folder holds no file, more stays false and the outer loop ends.
            for (std::size_t i = files.size(); i-- > 0 && !more;) {
                more = ++choice[i] < optionsOf(files[i]).size();
                if (!more) choice[i] = 0;
            }
            if (!more) break;
        }
    }
    count.distinct = states.size();
    return states;
}

// Tells, for each flush, which earlier changes it made last, by the same rules as StatesAfter.
// Calls are numbered from 1 and flushes from 0; the flush number is the one StartRecording takes
// as dropSync.
std::string Recording::trace() const {
    std::string text;
    // What is on the disk so far: each change made last by a flush.
    std::vector<bool> lasting(changes.size(), false);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        text += "  " + std::to_string(i + 1) + ". " + change.call;
        if (IsSync(change.kind)) {
            if (change.dropped) {
                text += "  [flush " + std::to_string(change.sync) +
                        " TAKEN AWAY: answers 0, makes nothing last]";
            } else {
                std::string made;
                // For create, write, fsync of the file and flush of the folder, the fsync claims
                // call 2 and the folder's flush claims call 1. lasting keeps a change from being
                // claimed again by a later flush.
                for (std::size_t j = 0; j < i; ++j) {
                    const Change& earlier = changes[j];
                    const bool covered =
                        change.kind == ChangeKind::SyncAll ||
                        (change.kind == ChangeKind::SyncFolder && ChangesNames(earlier.kind)) ||
                        (change.kind == ChangeKind::SyncFile && earlier.file == change.file &&
                         (earlier.kind == ChangeKind::Write ||
                          earlier.kind == ChangeKind::Truncate));
                    // A SyncAll covers every earlier entry, flushes among them, and those have
                    // nothing of their own to make last.
                    if (covered && !lasting[j] && !IsSync(earlier.kind)) {
                        lasting[j] = true;
                        made += (made.empty() ? "" : ", ") + std::to_string(j + 1);
                    }
                }
                text += "  [flush " + std::to_string(change.sync) + ": makes " +
                        (made.empty() ? std::string("nothing new") : made) + " last]";
            }
        }
        text += "\n";
    }
    return text;
}

}  // namespace wrench::powerloss

// ---- the calls taken ------------------------------------------------------
// Each passes the call on; while a recording runs, a change to a file of the
// folder is written down after the system made it.

using wrench::powerloss::Change;
using wrench::powerloss::ChangeKind;
namespace pl = wrench::powerloss;

namespace {

bool g_realFlushes = false;  // no flush of this test binary reaches the real disk

mode_t ModeOf(int flags, va_list arguments) {
    // A caller passes a mode only with O_CREAT or O_TMPFILE, and reading one otherwise would take
    // an argument that is not there. O_TMPFILE contains the bit of O_DIRECTORY, so it is compared
    // whole; a plain test for any bit would match the open of a folder.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(arguments, unsigned))
               : 0;
}

template <typename Call>
int Opening(int dirfd, const char* path, int flags, const char* name, Call call) {
    pl::Recorder* r = pl::Active();
    if (r == nullptr) return call();
    // The order matters: BeforeOpen must see the folder while a file to be made is still missing,
    // and AfterOpen needs the descriptor.
    const pl::OpenPlan plan = pl::BeforeOpen(*r, dirfd, path);
    const int fd = call();
    pl::AfterOpen(*r, plan, flags, fd, name);
    return fd;
}

int Flushing(int fd, const char* name, int (*real)(int)) {
    // In a recording the flush becomes an entry in the list and real is not called. Without one,
    // the next line still checks the descriptor, so a bad number fails with -1 as a program
    // expects.
    if (pl::Recorder* r = pl::Active()) return pl::Flush(*r, fd, name);
    if (!g_realFlushes) return ::fcntl(fd, F_GETFD) < 0 ? -1 : 0;
    return real(fd);
}

void Removed(pl::Recorder& r, const std::string& name) {
    // The name alone says which entry goes. The file's bytes stay in the model, since a cut before
    // the next flush of the folder can leave the name in place.
    Change change;
    change.kind = ChangeKind::Unlink;
    change.name = name;
    change.call = "unlink " + name;
    pl::Add(r, std::move(change));
}

template <typename Call>
int Unlinking(int dirfd, const char* path, int flags, const char* what, Call call) {
    pl::Recorder* r = pl::Active();
    if (r == nullptr) return call();
    std::string name;
    // Located before the call, because after a removal the path may lead nowhere. A call that then
    // fails changed nothing and is not recorded.
    const pl::Where where = pl::Locate(*r, dirfd, path, name);
    const int result = call();
    if (result != 0) return result;
    const pl::KeepErrno keep;
    if ((flags & AT_REMOVEDIR) != 0) {
        if (where != pl::Where::Outside)
            pl::Problem(*r, std::string(what) + " of a folder in the folder: not modelled");
    } else if (where == pl::Where::InFolder) {
        Removed(*r, name);
    } else if (where == pl::Where::Below) {
        pl::Problem(*r, std::string(what) + " below the folder: not modelled");
    }
    return result;
}

template <typename Call>
int Renaming(int fromDir, const char* from, int toDir, const char* to, unsigned flags, Call call) {
    pl::Recorder* r = pl::Active();
    if (r == nullptr) return call();
    std::string fromName, toName;
    // Both ends are looked up before the call, which takes the old name away.
    const pl::Where fromWhere = pl::Locate(*r, fromDir, from, fromName);
    const pl::Where toWhere = pl::Locate(*r, toDir, to, toName);
    const int result = call();
    if (result != 0) return result;
    const pl::KeepErrno keep;
    // Only a plain rename inside the folder fits the model. A file coming in from outside has
    // bytes the recording never saw, and one going out leaves for a folder whose flushes are not
    // followed, so both become problems.
    if (fromWhere == pl::Where::InFolder && toWhere == pl::Where::InFolder && flags == 0) {
        Change change;
        change.kind = ChangeKind::Rename;
        change.name = fromName;
        change.to = toName;
        change.call = "rename " + fromName + " to " + toName;
        pl::Add(*r, std::move(change));
    } else if (fromWhere != pl::Where::Outside || toWhere != pl::Where::Outside) {
        pl::Problem(*r, "rename of " + std::string(from) + " to " + to + ": not modelled");
    }
    return result;
}

void Truncated(pl::Recorder& r, int file, off_t length, const char* what) {
    Change change;
    change.kind = ChangeKind::Truncate;
    change.file = file;
    // The new length travels in offset; Apply reads it that way for a Truncate.
    change.offset = length;
    change.call = std::string(what) + " " + pl::NameOf(r, file) + " to " + std::to_string(length);
    pl::Add(r, std::move(change));
}

template <typename Call>
ssize_t Written(int fd, std::int64_t offset, bool positioned, const char* what,
                const std::string* gathered, const void* bytes, Call call) {
    pl::Recorder* r = pl::Active();
    if (r == nullptr) return call();
    const int file = pl::FileOf(fd);
    if (file < 0) {
        // The write still goes through; only the recording is marked as incomplete.
        pl::CheckUntracked(*r, fd, what);
        return call();
    }
    // Asked before the call, because the write moves the position and, with O_APPEND, the end of
    // the file. Calls that carry their own offset need no lookup.
    const std::int64_t at = positioned ? offset : pl::WritePosition(fd);
    const ssize_t n = call();
    // A write that failed or wrote nothing leaves no entry.
    if (n > 0) {
        const pl::KeepErrno keep;
        pl::Wrote(*r, file, at,
                  gathered != nullptr ? gathered->data() : static_cast<const char*>(bytes), n,
                  what);
    }
    return n;
}

// Something the model does not follow, done in the folder.
template <typename Call>
int NotModelled(int dirfd, const char* path, const char* what, Call call) {
    if (pl::Recorder* r = pl::Active()) {
        std::string name;
        // Noted before the call is made, whatever the call then returns.
        if (pl::Locate(*r, dirfd, path, name) != pl::Where::Outside)
            pl::Problem(*r, std::string(what) + " " + path + ": not modelled");
    }
    return call();
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    // The lambda holds the arguments, so Opening can place the real call between its two looks at
    // the folder.
    return Opening(AT_FDCWD, path, flags, "open", [&] { return REAL(open)(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Opening(AT_FDCWD, path, flags, "open", [&] { return REAL(open64)(path, flags, mode); });
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Opening(dirfd, path, flags, "openat",
                   [&] { return REAL(openat)(dirfd, path, flags, mode); });
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return Opening(dirfd, path, flags, "openat",
                   [&] { return REAL(openat64)(dirfd, path, flags, mode); });
}

int creat(const char* path, mode_t mode) {
    // creat is open with these three flags, so handing them to Opening lets AfterOpen record the
    // file made or emptied.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    return Opening(AT_FDCWD, path, flags, "creat", [&] { return REAL(creat)(path, mode); });
}

int creat64(const char* path, mode_t mode) {
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    return Opening(AT_FDCWD, path, flags, "creat", [&] { return REAL(creat64)(path, mode); });
}

int close(int fd) {
    // Cleared before the number is given back, so that whoever gets it next does not inherit the
    // file. Outside a recording the table is left alone, as StartRecording fills it afresh.
    if (pl::Tracked* entry = pl::Entry(fd); entry != nullptr && pl::Active() != nullptr)
        *entry = {pl::kUntracked, -1};
    return REAL(close)(fd);
}

ssize_t write(int fd, const void* bytes, size_t size) {
    // The 0 is not used as a place: with positioned false, Written asks WritePosition.
    return Written(fd, 0, false, "write", nullptr, bytes,
                   [&] { return REAL(write)(fd, bytes, size); });
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
    return Written(fd, offset, true, "pwrite", nullptr, bytes,
                   [&] { return REAL(pwrite)(fd, bytes, size, offset); });
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off64_t offset) {
    return Written(fd, offset, true, "pwrite", nullptr, bytes,
                   [&] { return REAL(pwrite64)(fd, bytes, size, offset); });
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    std::string gathered;
    if (pl::Active() != nullptr) gathered = pl::Gather(iov, count, SSIZE_MAX);
    return Written(fd, 0, false, "writev", &gathered, nullptr,
                   [&] { return REAL(writev)(fd, iov, count); });
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset) {
    std::string gathered;
    if (pl::Active() != nullptr) gathered = pl::Gather(iov, count, SSIZE_MAX);
    return Written(fd, offset, true, "pwritev", &gathered, nullptr,
                   [&] { return REAL(pwritev)(fd, iov, count, offset); });
}

int ftruncate(int fd, off_t length) __THROW {
    pl::Recorder* r = pl::Active();
    if (r == nullptr) return REAL(ftruncate)(fd, length);
    const int file = pl::FileOf(fd);
    // Checked before the call, and the cut then goes through. Only a cut that succeeded on a
    // tracked file is recorded.
    if (file < 0) pl::CheckUntracked(*r, fd, "ftruncate");
    const int result = REAL(ftruncate)(fd, length);
    if (result == 0 && file >= 0) {
        const pl::KeepErrno keep;
        Truncated(*r, file, length, "ftruncate");
    }
    return result;
}

int ftruncate64(int fd, off64_t length) __THROW {
    // Goes through the layer's own ftruncate, so the cut is recorded once and under one name.
    return ftruncate(fd, static_cast<off_t>(length));
}

int truncate(const char* path, off_t length) __THROW {
    pl::Recorder* r = pl::Active();
    if (r == nullptr) return REAL(truncate)(path, length);
    std::string name;
    const pl::Where where = pl::Locate(*r, AT_FDCWD, path, name);
    // There is no descriptor to look up here, so the model file is found by device and inode. stat
    // follows links, as truncate does.
    struct stat status {};
    const bool known = where == pl::Where::InFolder && ::stat(path, &status) == 0;
    const int result = REAL(truncate)(path, length);
    if (result != 0) return result;
    const pl::KeepErrno keep;
    if (known) {
        const auto found = r->inodes.find({status.st_dev, status.st_ino});
        if (found != r->inodes.end())
            Truncated(*r, found->second, length, "truncate");
        else
            pl::Problem(*r, "truncate " + name + ": a file the recording never saw");
    } else if (where == pl::Where::Below) {
        pl::Problem(*r, "truncate below the folder: not modelled");
    }
    return result;
}

int truncate64(const char* path, off64_t length) __THROW {
    return truncate(path, static_cast<off_t>(length));
}

int fsync(int fd) {
    return Flushing(fd, "fsync", REAL(fsync));
}

int fdatasync(int fd) {
    return Flushing(fd, "fdatasync", REAL(fdatasync));
}

void sync() __THROW {
    if (pl::Recorder* r = pl::Active()) {
        // The system's sync is not called; the entry in the list takes its place.
        pl::FlushAll(*r, "sync");
        return;
    }
    if (g_realFlushes) REAL(sync)();
}

int syncfs(int fd) __THROW {
    if (pl::Recorder* r = pl::Active()) {
        pl::FlushAll(*r, "syncfs");
        return ::fcntl(fd, F_GETFD) < 0 ? -1 : 0;
    }
    if (!g_realFlushes) return ::fcntl(fd, F_GETFD) < 0 ? -1 : 0;
    return REAL(syncfs)(fd);
}

int unlink(const char* path) __THROW {
    return Unlinking(AT_FDCWD, path, 0, "unlink", [&] { return REAL(unlink)(path); });
}

int unlinkat(int dirfd, const char* path, int flags) __THROW {
    return Unlinking(dirfd, path, flags, "unlinkat",
                     [&] { return REAL(unlinkat)(dirfd, path, flags); });
}

int rmdir(const char* path) __THROW {
    // AT_REMOVEDIR is the flag that makes unlinkat remove a folder, so Unlinking treats rmdir and
    // that form of unlinkat alike.
    return Unlinking(AT_FDCWD, path, AT_REMOVEDIR, "rmdir", [&] { return REAL(rmdir)(path); });
}

int rename(const char* from, const char* to) __THROW {
    return Renaming(AT_FDCWD, from, AT_FDCWD, to, 0, [&] { return REAL(rename)(from, to); });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) __THROW {
    return Renaming(fromDir, from, toDir, to, 0,
                    [&] { return REAL(renameat)(fromDir, from, toDir, to); });
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) __THROW {
    // RENAME_NOREPLACE changes nothing the model sees; an exchange it does not follow.
    const unsigned modelled = flags & ~static_cast<unsigned>(RENAME_NOREPLACE);
    // RENAME_EXCHANGE stays set in modelled, so Renaming notes a problem for it, while
    // RENAME_NOREPLACE alone leaves 0 and is recorded as a plain rename. The real call gets the
    // flags as they came.
    return Renaming(fromDir, from, toDir, to, modelled,
                    [&] { return REAL(renameat2)(fromDir, from, toDir, to, flags); });
}

int link(const char* from, const char* to) __THROW {
    // Only the new name is looked at, since that is what a link adds to a folder.
    return NotModelled(AT_FDCWD, to, "link to", [&] { return REAL(link)(from, to); });
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) __THROW {
    return NotModelled(toDir, to, "linkat to",
                       [&] { return REAL(linkat)(fromDir, from, toDir, to, flags); });
}

int symlink(const char* target, const char* path) __THROW {
    return NotModelled(AT_FDCWD, path, "symlink", [&] { return REAL(symlink)(target, path); });
}

int mkdir(const char* path, mode_t mode) __THROW {
    return NotModelled(AT_FDCWD, path, "mkdir", [&] { return REAL(mkdir)(path, mode); });
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    // fallocate can change a file's length or blank out a range without any bytes passing through
    // a write, so the recorded changes would no longer add up to the file.
    if (pl::Recorder* r = pl::Active(); r != nullptr && pl::FileOf(fd) >= 0)
        pl::Problem(*r, "fallocate: not modelled");
    return REAL(fallocate)(fd, mode, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length) __THROW {
    if (pl::Recorder* r = pl::Active(); r != nullptr && pl::FileOf(fd) >= 0)
        pl::Problem(*r, "posix_fallocate: not modelled");
    return REAL(posix_fallocate)(fd, offset, length);
}

// A stream writes through the C library's own calls, which the layer does
// not see: one opened for writing on a file of the folder is a problem.
FILE* fopen(const char* path, const char* mode) {
    if (pl::Recorder* r = pl::Active(); r != nullptr && pl::WritesStream(mode)) {
        std::string name;
        if (pl::Locate(*r, AT_FDCWD, path, name) != pl::Where::Outside)
            pl::Problem(*r, std::string("fopen ") + path + " \"" + mode + "\": not modelled");
    }
    return REAL(fopen)(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    if (pl::Recorder* r = pl::Active(); r != nullptr && pl::WritesStream(mode)) {
        std::string name;
        if (pl::Locate(*r, AT_FDCWD, path, name) != pl::Where::Outside)
            pl::Problem(*r, std::string("fopen ") + path + " \"" + mode + "\": not modelled");
    }
    return REAL(fopen64)(path, mode);
}

FILE* fdopen(int fd, const char* mode) __THROW {
    // The descriptor itself is tracked, but writes of the stream would go past the layer, so the
    // problem is noted when the stream is made.
    if (pl::Recorder* r = pl::Active();
        r != nullptr && pl::WritesStream(mode) && (pl::FileOf(fd) >= 0 || pl::IsFolder(fd)))
        pl::Problem(*r,
                    std::string("fdopen \"") + mode + "\" of a file of the folder: not modelled");
    return REAL(fdopen)(fd, mode);
}

}  // extern "C"
