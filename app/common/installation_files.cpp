// SPDX-License-Identifier: Apache-2.0
#include "app/common/installation_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "app/common/company.h"
#include "app/common/file_names.h"
#include "app/common/installation_lock.h"
#include "app/common/record_journal.h"
#include "platform/ascii_case.h"
#include "platform/descriptor.h"
#include "platform/files.h"
#include "platform/io.h"

namespace wrench::app {

namespace {

namespace fs = std::filesystem;

// Forms, form libraries, the runtime's window save files, the reports.
constexpr std::string_view kOwnExtensions[] = {"AID", "LBR", "$HS", "rep", "inv"};
// Further than this a chain of links is not followed.
constexpr int kMostLinks = 40;

using platform::SameButForCase;

bool IsJournalName(std::string_view name) {
    constexpr std::string_view suffix = kJournalSuffix;
    if (name.size() <= suffix.size() ||
        !SameButForCase(name.substr(name.size() - suffix.size()), suffix))
        return false;
    const std::string_view data = name.substr(0, name.size() - suffix.size());
    for (const char* file : kJournalledFiles)
        if (SameButForCase(data, file)) return true;
    return false;
}

bool HasOwnExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    for (std::string_view extension : kOwnExtensions)
        if (SameButForCase(name.substr(dot + 1), extension)) return true;
    return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a failed look at a name says only that nothing is there.
bool NothingThere() {
    return errno == ENOENT || errno == ENOTDIR;
}

// path with every link at its end followed, even to a file not there yet
// (which a write would make); false (errno set) when a link cannot be read.
bool FollowLinksAtTheEnd(std::string& path) {
    for (int links = 0; links < kMostLinks; ++links) {
        struct stat about {};
        if (::lstat(path.c_str(), &about) != 0) return NothingThere();
        if (!S_ISLNK(about.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) return false;
        target[length] = 0;
        const fs::path folder = fs::path(path).parent_path();
        path = target[0] == '/' || folder.empty() ? target : (folder / target).string();
    }
    errno = ELOOP;
    return false;
}

// Whether the name at the end of path, its links followed, is an own
// file's in the folder itself.
FileOwner OwnerByName(const std::string& path, const struct stat& folder) {
    std::string resolved = path;
    if (!FollowLinksAtTheEnd(resolved)) return FileOwner::Unknown;
    const fs::path where(resolved);
    const std::string parent = where.has_parent_path() ? where.parent_path().string() : ".";
    struct stat about {};
    if (::stat(parent.c_str(), &about) != 0)
        return NothingThere() ? FileOwner::Other : FileOwner::Unknown;
    return SameFile(about, folder) && IsOwnFileName(where.filename().string())
               ? FileOwner::Installation
               : FileOwner::Other;
}

// Whether the file at path is one of the own files in directory, by its
// device and inode.
FileOwner OwnerByIdentity(const std::string& path, const char* directory) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return NothingThere() ? FileOwner::Other : FileOwner::Unknown;
    platform::Descriptor listed(::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* folder = listed.get() < 0 ? nullptr : ::fdopendir(listed.get());
    // The listing owns the descriptor from here; its close keeps errno.
    if (folder == nullptr) return FileOwner::Unknown;
    listed.release();
    FileOwner owner = FileOwner::Other;
    for (;;) {
        errno = 0;  // how readdir tells the end from a failure
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) owner = FileOwner::Unknown;
            break;
        }
        if (!IsOwnFileName(entry->d_name)) continue;
        struct stat about {};
        if (::fstatat(::dirfd(folder), entry->d_name, &about, 0) != 0) {
            if (NothingThere()) continue;  // gone meanwhile, or a link to nothing
            owner = FileOwner::Unknown;
            break;
        }
        if (SameFile(about, file)) {
            owner = FileOwner::Installation;
            break;
        }
    }
    const int failure = errno;
    ::closedir(folder);
    errno = failure;
    return owner;
}

}  // namespace

bool IsOwnFileName(std::string_view name) {
    for (std::string_view own : {std::string_view(kCompanyFile), std::string_view(kReadmeFile),
                                 std::string_view(kLockFile)})
        if (SameButForCase(name, own)) return true;
    for (const char* file : kJournalledFiles)
        if (SameButForCase(name, file)) return true;
    return IsJournalName(name) || HasOwnExtension(name);
}

FileOwner OwnerOf(const std::string& path, const char* directory) {
    struct stat folder {};
    if (path.empty()) return FileOwner::Other;
    if (::stat(directory, &folder) != 0) return FileOwner::Unknown;
    const FileOwner named = OwnerByName(path, folder);
    return named != FileOwner::Other ? named : OwnerByIdentity(path, directory);
}

std::unique_ptr<platform::Printer> OpenShopPrinter(std::string_view destination,
                                                   std::string& error) {
    const bool file = !destination.empty() && destination.front() != '|';
    const std::string path(destination);
    switch (file ? OwnerOf(path) : FileOwner::Other) {
        case FileOwner::Installation:
            error = path + ": one of the installation's own files, which a printer never writes";
            return nullptr;
        case FileOwner::Unknown:
            error = path + ": " + std::strerror(errno);
            return nullptr;
        case FileOwner::Other:
            break;
    }
    return platform::OpenPrinter(destination, error);
}

}  // namespace wrench::app
