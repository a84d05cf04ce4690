// SPDX-License-Identifier: Apache-2.0
#include "app/tools/backup_tool.h"

#include <dirent.h>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/common/company.h"
#include "app/common/installation_lock.h"
#include "app/invoices/invoice_layout.h"
#include "app/tools/backup_seam.h"
#include "app/tools/shop_tool.h"
#include "app/tools/tool_options.h"
#include "app/workorders/work_order.h"
#include "platform/descriptor.h"
#include "platform/folder_sync.h"
#include "platform/io.h"

namespace wrench::app {

namespace {

namespace fs = std::filesystem;

// Written last by MakeBackup and read first by a restore, so a folder without it is not taken as a
// backup.
constexpr const char* kSumsFile = "SHA256SUMS";

BackupStepHook g_stepHook = nullptr;
void* g_stepContext = nullptr;

void Step(BackupStep step, const char* file = "") {
    if (g_stepHook != nullptr) g_stepHook(g_stepContext, step, file);
}

constexpr const char* kBackupUsage =
    "usage: wrench backup DIR [--to FOLDER | --keep N]\n"
    "\n"
    "Copies the data files of the installation DIR (wo.dat, inv.dat, 40000.dat\n"
    "and co_info.dat when there is one) into a new folder, with a file\n"
    "SHA256SUMS of their SHA-256 sums that 'sha256sum -c SHA256SUMS' checks in\n"
    "that folder. Each copy and the folder are flushed to the disk before it\n"
    "ends. While it copies it holds the installation as the program does while\n"
    "it runs, so no wrench can start and save meanwhile; while a wrench (the\n"
    "program, a backup or a restore) runs on DIR it copies nothing and says so:\n"
    "end that one first.\n"
    "\n"
    "  --to FOLDER   the folder of the backup: a new one, or an empty one\n"
    "                (default: DIR/backups/YYYYMMDD-HHMMSS, the local time,\n"
    "                with -2, -3... when that one exists already).\n"
    "  --keep N      once the backup is written and its sums read back, remove\n"
    "                the oldest of the backups in DIR/backups/ (those named\n"
    "                YYYYMMDD-HHMMSS, as made without --to) beyond the newest N;\n"
    "                for backups that run by themselves, every night say.\n"
    "\n"
    "Exit status: 0 when the backup was written, 2 for a usage or installation\n"
    "error, an installation in use, or a file that cannot be read or written or\n"
    "is no regular file (the partial backup is removed), or an old backup that\n"
    "--keep could not remove (the new one stands).\n";

constexpr const char* kRestoreUsage =
    "usage: wrench restore DIR BACKUP\n"
    "\n"
    "Puts the files of the backup folder BACKUP (made by wrench backup) back\n"
    "into the installation DIR. Every file SHA256SUMS lists is checked against\n"
    "its sum first; a backup that does not verify, or whose SHA256SUMS names\n"
    "anything but wo.dat, inv.dat, 40000.dat and co_info.dat or leaves out one\n"
    "of the first three, is refused and nothing changes. Then the files about\n"
    "to be replaced are backed up into DIR/backups/ as wrench backup does, and\n"
    "each listed file is written beside its place, flushed to the disk, and\n"
    "renamed over the old one, so each file is either the old one or the\n"
    "restored one, never a part. Files the backup does not list stay as they\n"
    "are. From its first look to its last rename it holds the installation as\n"
    "the program does while it runs: while a wrench (the program, a backup or\n"
    "another restore) runs on DIR it is refused, and none can start until it ends.\n"
    "\n"
    "Exit status: 0 when every listed file was restored, 2 for a usage or\n"
    "installation error, an installation in use or a backup that does not\n"
    "verify (nothing changed), or a step that failed (what was done is said).\n";

// The data files, the record files first: an installation has those three.
constexpr const char* kDataFiles[] = {kWorkOrderFile, kServiceInvoiceLayout.fileName,
                                      kStandaloneInvoiceLayout.fileName, kCompanyFile};
// Counts the leading entries of kDataFiles that must be there. MakeBackup lets only later ones be
// missing and ReadSums insists on these, so reordering the array changes which files are optional.
constexpr std::size_t kRecordFiles = 3;

// ---- SHA-256 ---------------------------------------------------------------

// The library's SHA-256 (it picks the processor's own instructions for it
// where there are some), behind the two calls a backup needs.
class Sha256 {
  public:
    Sha256() { sha256_init(&context_); }

    void update(const unsigned char* data, std::size_t size) {
        sha256_update(&context_, size, data);
    }

    // The sum in lower-case hexadecimal, as sha256sum writes it.
    std::string final() {
        unsigned char digest[SHA256_DIGEST_SIZE];
        sha256_digest(&context_, sizeof digest, digest);
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex(2 * sizeof digest, '0');
        for (std::size_t i = 0; i < sizeof digest; ++i) {
            hex[2 * i] = kHex[digest[i] >> 4];
            hex[2 * i + 1] = kHex[digest[i] & 0xf];
        }
        return hex;
    }

  private:
    sha256_ctx context_{};
};

// ---- files -----------------------------------------------------------------

std::string Reason(const fs::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

using platform::Descriptor;

// Every byte, or false with errno set.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    const int error = platform::WriteAll(fd, data, size);
    if (error != 0) errno = error;
    return error == 0;
}

// Opens path to read without waiting on it (a FIFO would hold the open
// until a writer came) and keeps it only when it is a regular file; -1 with
// the reason otherwise.
int OpenToRead(const fs::path& path, std::string& error) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0 && errno != ENXIO && errno != ENODEV) {
        error = Reason(path, errno);
        return -1;
    }
    struct stat status {};
    const bool looked = file.get() >= 0 && ::fstat(file.get(), &status) == 0;
    if (looked && S_ISREG(status.st_mode)) return file.release();
    error =
        file.get() >= 0 && !looked ? Reason(path, errno) : path.string() + ": not a regular file";
    return -1;
}

// A file is read, and copied, a piece of this size at a time: a piece the
// kernel has just written is still in the processor's cache when the hash
// reads it back.
constexpr std::size_t kPiece = 256 * 1024;

// The next piece of fd; the count (0 at its end), or -1 with errno set.
ssize_t ReadPiece(int fd, std::vector<unsigned char>& piece) {
    std::size_t got = 0;
    const int error = platform::ReadAll(fd, piece.data(), piece.size(), got);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return static_cast<ssize_t>(got);
}

// The size bytes at offset at of fd, which has them; false with errno set.
bool ReadBack(int fd, unsigned char* data, std::size_t size, off_t at) {
    std::size_t got = 0;
    const int error = platform::ReadAt(fd, data, size, at, got);
    // A copy shorter than was just written to it is a failure too.
    errno = error != 0 ? error : EIO;
    return error == 0 && got == size;
}

// The next piece of in copied to the end of out (at), its bytes as out
// now holds them in piece, so that the sum is the copy's own; the count (0
// at the end), or -1 with errno set and readFailed telling which side
// failed. The kernel copies, with no pass through this process, while the
// two files let it: across file systems of two kinds it does not, and
// read and write go on from where it stopped. They also tell a failure's
// side, and an end the kernel found (some file systems copy nothing of
// files they hold) from a real one.
ssize_t CopyPiece(int in, int out, off_t at, std::vector<unsigned char>& piece, bool& inKernel,
                  bool& readFailed) {
    readFailed = false;
    while (inKernel) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, piece.size(), 0);
        if (n > 0) return ReadBack(out, piece.data(), static_cast<std::size_t>(n), at) ? n : -1;
        if (n == 0 || errno != EINTR) inKernel = false;
    }
    const ssize_t n = ReadPiece(in, piece);
    readFailed = n < 0;
    if (n > 0 && !WriteAll(out, piece.data(), static_cast<std::size_t>(n))) return -1;
    return n;
}

// Reads from (open in in) to its end, its SHA-256 into sum; with a file
// open in out (named to, for reading too), copies it there, flushes the
// copy, and sums the copy's bytes.
bool CopyHashed(const Descriptor& in, const fs::path& from, Descriptor* out, const fs::path& to,
                std::string& sum, std::uintmax_t& bytes, std::string& error) {
    Sha256 hash;
    bytes = 0;
    std::vector<unsigned char> piece(kPiece);
    bool inKernel = true;
    for (;;) {
        bool readFailed = true;
        const ssize_t n = out != nullptr
                              ? CopyPiece(in.get(), out->get(), static_cast<off_t>(bytes), piece,
                                          inKernel, readFailed)
                              : ReadPiece(in.get(), piece);
        if (n < 0) {
            error = Reason(readFailed ? from : to, errno);
            return false;
        }
        if (n == 0) break;
        hash.update(piece.data(), static_cast<std::size_t>(n));
        bytes += static_cast<std::uintmax_t>(n);
    }
    if (out != nullptr && (::fsync(out->get()) != 0 || !out->close())) {
        error = Reason(to, errno);
        return false;
    }
    sum = hash.final();
    return true;
}

// The SHA-256 of the regular file at path.
bool HashFile(const fs::path& path, std::string& sum, std::string& error) {
    const Descriptor in(OpenToRead(path, error));
    std::uintmax_t bytes = 0;
    return in.get() >= 0 && CopyHashed(in, path, nullptr, {}, sum, bytes, error);
}

// Copies the regular file from to a new file to (mode), flushed; its sum
// and length into sum and bytes. made tells whether to was made.
bool CopyToNewFile(const fs::path& from, const fs::path& to, mode_t mode, std::string& sum,
                   std::uintmax_t& bytes, bool& made, std::string& error) {
    made = false;
    const Descriptor in(OpenToRead(from, error));
    if (in.get() < 0) return false;
    Descriptor out(::open(to.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (out.get() < 0) {
        error = Reason(to, errno);
        return false;
    }
    made = true;
    return CopyHashed(in, from, &out, to, sum, bytes, error);
}

bool SyncFolder(const fs::path& folder, std::string& error) {
    if (platform::SyncFolder(folder.c_str())) return true;
    error = Reason(folder, errno);
    return false;
}

// The folder an empty path stands for, for fsync.
fs::path Parent(const fs::path& path) {
    // For a bare name such as "copy" parent_path() is empty, and an empty path cannot be opened
    // for the flush.
    const fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Exact to the second only, so two backups can get the same text; MakeBackupFolder tells them
// apart with a number.
std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Makes folder and flushes its entry in parent; on a failure no folder is
// left. False with errno set, EEXIST when it was there.
bool MakeFolderSynced(const fs::path& folder, const fs::path& parent, std::string& error) {
    // The two failures look different to the caller: a failed mkdir leaves error alone and the
    // cause in errno, a failed flush fills error. MakeBackupFolder therefore tests error before
    // errno, and error must be empty when it is called.
    if (::mkdir(folder.c_str(), 0755) != 0) return false;
    if (SyncFolder(parent, error)) return true;
    const int cause = errno;
    ::rmdir(folder.c_str());
    // rmdir may have set errno itself, so the cause of the failed flush is put back.
    errno = cause;
    return false;
}

// A new folder for a backup: to (new or empty), or DIR/backups/STAMP.
bool MakeBackupFolder(const fs::path& directory, const std::string& to, fs::path& folder,
                      std::string& error) {
    std::error_code failed;
    if (!to.empty()) {
        folder = to;
        if (MakeFolderSynced(folder, Parent(folder), error)) return true;
        if (!error.empty()) return false;
        if (errno != EEXIST) {
            error = Reason(folder, errno);
            return false;
        }
        // The name is taken, which will do only for a folder with nothing in it. The error code
        // must be clear too, as a folder that cannot be read cannot be called empty.
        if (!fs::is_directory(folder, failed) || !fs::is_empty(folder, failed) || failed) {
            error = folder.string() + ": not an empty folder";
            return false;
        }
        return true;
    }
    const fs::path backups = directory / "backups";
    // From the second backup on the folder is there already and EEXIST is the normal answer. Only
    // a new one needs its entry in DIR flushed.
    if (::mkdir(backups.c_str(), 0755) == 0) {
        if (!SyncFolder(directory, error)) return false;
    } else if (errno != EEXIST) {
        error = Reason(backups, errno);
        return false;
    }
    const std::string stamp = Timestamp();
    // mkdir fails on a name in use, so it tests and claims the name in one step. The names tried
    // are STAMP, then STAMP-2 up to STAMP-99. An error other than EEXIST ends the search.
    for (int n = 1; n < 100; ++n) {
        folder = backups / (n == 1 ? stamp : stamp + "-" + std::to_string(n));
        if (MakeFolderSynced(folder, backups, error)) return true;
        if (!error.empty()) return false;
        if (errno != EEXIST) {
            error = Reason(folder, errno);
            return false;
        }
    }
    error = backups.string() + ": too many backups this second";
    return false;
}

// Filled in as MakeBackup goes along, so it describes a whole backup only after true. bytes counts
// the data files without SHA256SUMS.
struct BackupMade {
    fs::path folder;
    std::vector<std::string> files;
    std::uintmax_t bytes = 0;
};

// Copies the data files of directory into a new folder (to, or one under
// DIR/backups), SHA256SUMS last; on a failure, what was written is removed.
bool MakeBackup(const fs::path& directory, const std::string& to, BackupMade& made,
                std::string& error) {
    if (!MakeBackupFolder(directory, to, made.folder, error)) return false;
    std::vector<fs::path> written;
    const auto undo = [&] {
        std::error_code ignored;
        for (const fs::path& path : written) fs::remove(path, ignored);
        fs::remove(made.folder, ignored);  // only when it is empty, so never a folder of before
        return false;
    };
    std::string sums;
    for (std::size_t i = 0; i < std::size(kDataFiles); ++i) {
        const fs::path from = directory / kDataFiles[i];
        std::error_code failed;
        // Only the company file may be missing; one the system cannot look
        // at is not missing.
        if (i >= kRecordFiles && !fs::exists(from, failed)) {
            if (!failed) continue;
            error = from.string() + ": " + failed.message();
            return undo();
        }
        const fs::path copy = made.folder / kDataFiles[i];
        std::string sum;
        std::uintmax_t bytes = 0;
        bool copied = false;
        if (!CopyToNewFile(from, copy, 0644, sum, bytes, copied, error)) {
            if (copied) written.push_back(copy);
            return undo();
        }
        written.push_back(copy);
        Step(BackupStep::Copied, kDataFiles[i]);
        sums += sum + "  " + kDataFiles[i] + "\n";
        made.files.push_back(kDataFiles[i]);
        made.bytes += bytes;
    }
    // SHA256SUMS appears whole or not at all: it marks a complete backup.
    const fs::path partial = made.folder / (std::string(kSumsFile) + ".tmp");
    const fs::path final = made.folder / kSumsFile;
    Descriptor out(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() >= 0) written.push_back(partial);
    if (out.get() < 0 ||
        !WriteAll(out.get(), reinterpret_cast<const unsigned char*>(sums.data()), sums.size()) ||
        ::fsync(out.get()) != 0 || !out.close()) {
        error = Reason(partial, errno);
        return undo();
    }
    if (::rename(partial.c_str(), final.c_str()) != 0) {
        error = Reason(final, errno);
        return undo();
    }
    written.back() = final;
    if (!SyncFolder(made.folder, error)) return undo();
    return true;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// ---- restore ---------------------------------------------------------------

struct Listed {
    std::string name;
    std::string sum;
    fs::path staged;  // where its bytes wait, once staged
};

bool IsDataFile(std::string_view name) {
    for (const char* file : kDataFiles)
        if (name == file) return true;
    return false;
}

bool IsSum(std::string_view text) {
    // 64 hexadecimal digits make the 256 bits of a sum. Capitals pass, and ReadSums lowers them.
    if (text.size() != 64) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The files SHA256SUMS lists: "SUM  NAME" or "SUM *NAME" a line, each name
// a data file at most once, the three record files among them.
bool ReadSums(const fs::path& backup, std::vector<Listed>& listed, std::string& error) {
    const fs::path path = backup / kSumsFile;
    const Descriptor in(OpenToRead(path, error));
    if (in.get() < 0) return false;
    // A list of sums is short; a longer file is cut here and fails to parse.
    std::string text(64 * 1024 + 4096, '\0');
    std::size_t got = 0;
    const int failure = platform::ReadAll(in.get(), text.data(), text.size(), got);
    text.resize(got);
    if (failure != 0) {
        error = Reason(path, failure);
        return false;
    }
    int lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool wellFormed = line.size() > 66 && IsSum(line.substr(0, 64)) && line[64] == ' ' &&
                                (line[65] == ' ' || line[65] == '*');
        const std::string_view name = wellFormed ? line.substr(66) : std::string_view();
        bool again = false;
        for (const Listed& entry : listed) again = again || entry.name == name;
        if (!wellFormed || !IsDataFile(name) || again) {
            error = path.string() + ": line " + std::to_string(lineNumber) +
                    (!wellFormed ? " is not a SHA-256 sum and a file name"
                     : again     ? " names " + std::string(name) + " again"
                                 : " names " + std::string(name) + ", not a data file");
            return false;
        }
        std::string sum(line.substr(0, 64));
        for (char& c : sum) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        listed.push_back({std::string(name), sum, {}});
    }
    for (std::size_t i = 0; i < kRecordFiles; ++i) {
        bool found = false;
        for (const Listed& entry : listed) found = found || entry.name == kDataFiles[i];
        if (!found) {
            error = path.string() + " does not list " + kDataFiles[i];
            return false;
        }
    }
    return true;
}

bool Verify(const fs::path& backup, const std::vector<Listed>& listed, std::string& error) {
    for (const Listed& entry : listed) {
        std::string sum;
        if (!HashFile(backup / entry.name, sum, error)) return false;
        if (sum != entry.sum) {
            error = (backup / entry.name).string() + " does not match its SHA-256 sum";
            return false;
        }
    }
    return true;
}

constexpr std::string_view kStagedSuffix = ".restoring";

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Whether name is a file a restore stages: .NAME.PID-N.restoring, NAME a
// data file, or .NAME.restoring, as restores once named them.
bool IsStagedName(std::string_view name) {
    if (!name.ends_with(kStagedSuffix)) return false;
    for (const char* file : kDataFiles) {
        const std::string prefix = std::string(".") + file;
        if (!name.starts_with(prefix) || name.size() < prefix.size() + kStagedSuffix.size())
            continue;
        std::string_view middle =
            name.substr(prefix.size(), name.size() - prefix.size() - kStagedSuffix.size());
        if (middle.empty()) return true;
        if (middle[0] != '.') continue;
        middle.remove_prefix(1);
        const std::size_t dash = middle.find('-');
        if (dash != std::string_view::npos && AllDigits(middle.substr(0, dash)) &&
            AllDigits(middle.substr(dash + 1)))
            return true;
    }
    return false;
}

// A new file beside name in directory for its restored bytes, this
// process's own (.NAME.PID-N.restoring, made only where nothing stands);
// -1 with errno set.
int CreateStaged(const fs::path& directory, const std::string& name, mode_t mode, fs::path& path) {
    const std::string stem = "." + name + "." + std::to_string(::getpid()) + "-";
    for (int n = 0; n < 100; ++n) {
        path = directory / (stem + std::to_string(n) + std::string(kStagedSuffix));
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// What restores cut short (a crash, a kill) left staged. While this one
// holds the installation no other restore runs, so every staged name there
// is a leftover. Only said when it cannot be done: leftovers only take room.
void RemoveLeftovers(const fs::path& directory) {
    const auto say = [&](const fs::path& path, int error) {
        std::fprintf(stderr, "wrench restore: %s; what a restore cut short left may stay\n",
                     Reason(path, error).c_str());
    };
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr) return say(directory, errno);
    std::vector<std::string> leftovers;
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (IsStagedName(entry->d_name)) leftovers.emplace_back(entry->d_name);
        errno = 0;
    }
    const int listed = errno;
    ::closedir(folder);
    if (listed != 0) say(directory, listed);
    for (const std::string& name : leftovers)
        if (::unlink((directory / name).c_str()) != 0 && errno != ENOENT)
            say(directory / name, errno);
}

// The mode of the file a restore replaces, 0644 for one not there; false
// with the reason when the system cannot tell.
bool ModeOf(const fs::path& path, mode_t& mode, std::string& error) {
    struct stat status {};
    mode = 0644;
    if (::stat(path.c_str(), &status) == 0) {
        // Keeps the permission, set-id and sticky bits and drops the file type, which st_mode also
        // carries.
        mode = status.st_mode & 07777;
        return true;
    }
    if (errno == ENOENT) return true;
    error = Reason(path, errno);
    return false;
}

void RemoveStaged(std::vector<Listed>& listed) {
    for (Listed& entry : listed) {
        if (!entry.staged.empty()) ::unlink(entry.staged.c_str());
        entry.staged.clear();
    }
}

// One listed file written beside its place and flushed, its sum checked
// again on the bytes written.
bool StageOne(const fs::path& directory, const fs::path& backup, Listed& entry,
              std::string& error) {
    mode_t mode = 0644;
    if (!ModeOf(directory / entry.name, mode, error)) return false;
    const fs::path from = backup / entry.name;
    const Descriptor in(OpenToRead(from, error));
    if (in.get() < 0) return false;
    fs::path staged;
    Descriptor out(CreateStaged(directory, entry.name, mode, staged));
    if (out.get() < 0) {
        error = Reason(staged, errno);
        return false;
    }
    entry.staged = staged;
    std::string sum;
    std::uintmax_t bytes = 0;
    if (!CopyHashed(in, from, &out, staged, sum, bytes, error)) return false;
    if (sum == entry.sum) return true;
    error = from.string() + " changed after it was verified";
    return false;
}

// Every listed file staged; on a failure none stays.
bool Stage(const fs::path& directory, const fs::path& backup, std::vector<Listed>& listed,
           std::string& error) {
    for (Listed& entry : listed) {
        if (!StageOne(directory, backup, entry, error)) {
            RemoveStaged(listed);
            return false;
        }
        Step(BackupStep::Staged, entry.name.c_str());
    }
    return true;
}

}  // namespace

void SetBackupStepHook(BackupStepHook hook, void* context) {
    g_stepHook = hook;
    g_stepContext = context;
}

// Whether name is that of a backup made in DIR/backups: YYYYMMDD-HHMMSS,
// perhaps with -N after it.
bool IsAutomaticBackupName(std::string_view name) {
    const auto digits = [&](std::size_t at, std::size_t count) {
        if (name.size() < at + count) return false;
        for (std::size_t i = at; i < at + count; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    if (!digits(0, 8) || name.size() < 15 || name[8] != '-' || !digits(9, 6)) return false;
    if (name.size() == 15) return true;
    return name[15] == '-' && name.size() > 16 && digits(16, name.size() - 16);
}

// The order backups were made in: by their stamps, then by their -N.
bool MadeBefore(const std::string& a, const std::string& b) {
    const std::string_view stampA = std::string_view(a).substr(0, 15);
    const std::string_view stampB = std::string_view(b).substr(0, 15);
    if (stampA != stampB) return stampA < stampB;
    const auto serial = [](const std::string& name) {
        return name.size() > 16 ? std::stoul(name.substr(16)) : 1UL;
    };
    return serial(a) < serial(b);
}

// Removes the backups of directory/backups beyond the newest keep; true, or
// false with the first that could not be removed in error (the rest stay).
bool KeepNewestBackups(const fs::path& directory, unsigned long keep, std::string& error) {
    const fs::path backups = directory / "backups";
    std::vector<std::string> made;
    std::error_code failed;
    for (fs::directory_iterator entry(backups, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        const std::string name = entry->path().filename().string();
        if (IsAutomaticBackupName(name) && entry->is_directory(failed) && !entry->is_symlink())
            made.push_back(name);
    }
    if (failed) {
        error = Reason(backups, failed.value());
        return false;
    }
    std::sort(made.begin(), made.end(), MadeBefore);
    const std::size_t extra = made.size() > keep ? made.size() - keep : 0;
    for (std::size_t i = 0; i < extra; ++i) {
        fs::remove_all(backups / made[i], failed);
        if (failed) {
            error = Reason(backups / made[i], failed.value());
            return false;
        }
    }
    if (extra > 0 && !platform::SyncFolder(backups.c_str())) {
        error = Reason(backups, errno);
        return false;
    }
    return true;
}

// A number of backups to keep: a whole number from 1 up.
bool ReadKeep(const std::string& text, unsigned long& keep) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 9)
        return false;
    keep = std::stoul(text);
    return keep > 0;
}

int RunBackupTool(int argc, char** argv) {
    constexpr const char* kTool = "backup";
    enum { kTo, kKeep };
    constexpr OptionRow kOptions[] = {{"--to", nullptr, "a folder"},
                                      {"--keep", nullptr, "a number of backups"}};
    ToolArguments arguments;
    if (const int status = ReadToolArguments(kTool, kOptions, kBackupUsage, argc, argv, arguments);
        status != kGoOn)
        return status;
    std::string directory;
    if (const std::string problem = TheOneDirectory(arguments, directory); !problem.empty())
        return ToolUsageError(kTool, problem.c_str());
    const std::string& to = arguments.values[kTo];
    unsigned long keep = 0;
    if (arguments.given[kKeep] && !ReadKeep(arguments.values[kKeep], keep))
        return ToolUsageError(
            kTool, ("--keep " + arguments.values[kKeep] + " is not a number from 1 up").c_str());
    if (arguments.given[kKeep] && arguments.given[kTo])
        return ToolUsageError(kTool, "--keep is for the backups in DIR/backups, not with --to");
    // Held for the whole copy, so that no save can change a file meanwhile.
    InstallationLock lock;
    if (!HoldToolInstallation(kTool, directory, lock, "; nothing copied", true)) return 2;
    Step(BackupStep::Held);

    BackupMade made;
    std::string error;
    if (!MakeBackup(directory, to, made, error)) return ToolFailure(kTool, error.c_str());
    Step(BackupStep::Done);
    std::printf("wrench backup: copied %s (%ju bytes) to %s\n", Joined(made.files).c_str(),
                made.bytes, made.folder.c_str());
    if (keep > 0 && !KeepNewestBackups(directory, keep, error))
        return ToolFailure(kTool, (error + "; the new backup stands, older ones beyond " +
                                   std::to_string(keep) + " may be left")
                                      .c_str());
    return 0;
}

int RunRestoreTool(int argc, char** argv) {
    constexpr const char* kTool = "restore";
    ToolArguments arguments;
    if (const int status = ReadToolArguments(kTool, {}, kRestoreUsage, argc, argv, arguments);
        status != kGoOn)
        return status;
    const std::vector<std::string>& operands = arguments.operands;
    if (operands.size() != 2) return ToolUsageError(kTool, "give DIR and BACKUP");
    for (const std::string& operand : operands)
        if (operand.empty()) return ToolUsageError(kTool, "an empty name");
    const fs::path directory = operands[0];
    const fs::path backup = operands[1];
    // Held from the first look to the last rename: a program started
    // meanwhile would save into files about to be replaced, a second
    // restore would mix its files with these.
    InstallationLock lock;
    if (!HoldToolInstallation(kTool, directory, lock, "; nothing restored", false)) return 2;
    Step(BackupStep::Held);

    std::string error;
    std::vector<Listed> listed;
    if (!ReadSums(backup, listed, error) || !Verify(backup, listed, error))
        return ToolFailure(kTool, (error + "; nothing restored").c_str());
    Step(BackupStep::Verified);
    RemoveLeftovers(directory);

    BackupMade aside;
    if (!MakeBackup(directory, "", aside, error))
        return ToolFailure(
            kTool,
            ("cannot keep the files it would replace: " + error + "; nothing restored").c_str());
    if (!Stage(directory, backup, listed, error))
        return ToolFailure(kTool, (error +
                                   "; nothing restored, the files stay as they were, "
                                   "and a copy of them is in " +
                                   aside.folder.string())
                                      .c_str());

    std::vector<std::string> replaced;
    for (Listed& entry : listed) {
        if (::rename(entry.staged.c_str(), (directory / entry.name).c_str()) != 0) {
            error = Reason(directory / entry.name, errno);
            RemoveStaged(listed);
            return ToolFailure(kTool, ("cannot replace " + error + "; restored only " +
                                       (replaced.empty() ? "nothing" : Joined(replaced)) +
                                       "; the files of before are in " + aside.folder.string())
                                          .c_str());
        }
        entry.staged.clear();
        replaced.push_back(entry.name);
        Step(BackupStep::Replaced, entry.name.c_str());
    }
    if (!SyncFolder(directory, error))
        return ToolFailure(kTool, ("restored " + Joined(replaced) + " but " + error).c_str());
    Step(BackupStep::Done);
    std::printf("wrench restore: restored %s from %s into %s; the files replaced are in %s\n",
                Joined(replaced).c_str(), backup.c_str(), directory.c_str(), aside.folder.c_str());
    return 0;
}

}  // namespace wrench::app
