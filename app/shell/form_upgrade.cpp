// SPDX-License-Identifier: Apache-2.0
#include "app/shell/form_upgrade.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/common/file_names.h"
#include "app/common/installation_lock.h"
#include "app/common/screens.h"
#include "app/tools/shop_tool.h"
#include "app/tools/tool_options.h"
#include "platform/descriptor.h"
#include "platform/files.h"
#include "platform/folder_sync.h"
#include "platform/io.h"

namespace wrench::app {

// Replaces an installation's form library with the one built into the program, keeping the old
// file under a numbered name. RunUpgradeTool takes the installation lock, then KindOfLibrary
// classes the library by its bytes, and that kind decides whether to stop, to insist on --force or
// to go on. KeepOldLibrary gives the old file a second name before ReplaceWhole renames the new
// one over the first, so the library's own name is not vacant in between. The helpers report
// failures as errno values, which become the tool's messages.
extern const unsigned char kGraphicsLibrary[];
extern const std::size_t kGraphicsLibrarySize;

namespace {

constexpr const char* kTool = "upgrade";

constexpr const char* kUpgradeUsage =
    "usage: wrench upgrade DIR [--force]\n"
    "\n"
    "Puts this program's form library into the installation DIR, made by an\n"
    "older version of it: the old GRAPHICS.LBR is kept as GRAPHICS.LBR.N (the\n"
    "first N free), and the new one is written beside it, flushed and renamed\n"
    "into place. A library that holds none of the program's forms (a shop's\n"
    "own) is left alone unless --force is given. While a wrench runs on DIR\n"
    "nothing is changed.\n"
    "\n"
    "  --force   replace a shop's own library too (it is kept as well).\n"
    "\n"
    "Exit status: 0 when the library is the program's (put there, or already\n"
    "so), 2 for a usage or installation error, a shop's own library without\n"
    "--force, an installation in use or a file that cannot be written.\n";

// The forms every version of the program has had: a library that holds
// them is one of the program's.
constexpr Form kLasting[] = {Form::Banner,          Form::Company,         Form::WorkOrderLookUp,
                             Form::WorkOrder,       Form::MainMenu,        Form::ServiceLookUp,
                             Form::ServicePage1,    Form::ServicePage2,    Form::StandaloneLookUp,
                             Form::StandalonePage1, Form::StandalonePage2, Form::ReportsMenu};

// The size is given explicitly, so a zero byte among the library's bytes does not end the view
// early.
std::string_view TheProgramsLibrary() {
    return {reinterpret_cast<const char*>(kGraphicsLibrary), kGraphicsLibrarySize};
}

// Without the ".", an empty directory would turn the joined path into "/GRAPHICS.LBR", at the root
// of the file system instead of in the current folder.
std::string FolderOf(const std::string& directory) {
    return directory.empty() ? std::string(".") : directory;
}

// Where directory's library is: GRAPHICS.LBR, or, when there is none of
// that name, the one that differs only in case, found as the runtime finds
// it (GRAPHICS.LBR again when there is none). 0, or the errno of a look
// that failed.
int FindLibrary(const std::string& directory, std::string& path) {
    path = FolderOf(directory) + "/" + kFormLibrary;
    if (::access(path.c_str(), F_OK) == 0) return 0;
    // Only ENOENT lets the look go on to other spellings. Another errno, such as EACCES, says
    // nothing about whether the library is there, so it is returned and not taken for a missing
    // one.
    if (errno != ENOENT) return errno;
    char found[platform::kLongestLookedUpName + 1];
    // found has room for a name of kLongestLookedUpName characters and its NUL; a longer path
    // skips this look and keeps the exact spelling.
    if (path.size() <= platform::kLongestLookedUpName &&
        platform::FindIgnoringCase(path.c_str(), found))
        path = found;
    return 0;
}

// Writes bytes into a new file beside path and renames it over path, the
// folder flushed after; 0 or the errno.
int ReplaceWhole(const std::string& folder, const std::string& path, std::string_view bytes) {
    // O_EXCL below fails with EEXIST on a file left by an interrupted run, so that one is removed
    // first. The new file lies in the same folder because rename cannot cross file systems.
    const std::string beside = path + ".new";
    ::unlink(beside.c_str());
    platform::Descriptor file(
        ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.get() < 0) return errno;
    // Each step runs only while error is 0, so the first failure's errno is the one returned. The
    // bytes are flushed before the rename, so that a crash cannot leave the library's name on a
    // half-written file.
    int error = platform::WriteAll(file.get(), bytes.data(), bytes.size());
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (error == 0 && !file.close()) error = errno;
    if (error == 0 && ::rename(beside.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(beside.c_str());
        return error;
    }
    return platform::SyncFolder(folder.c_str()) ? 0 : errno;
}

// Keeps the old library as GRAPHICS.LBR.N, the first N free, by a link to
// it (the library itself stays in place until the new one replaces it);
// the name kept, or "" with the errno in error.
std::string KeepOldLibrary(const std::string& path, int& error) {
    // link refuses a name that exists, so testing a number and claiming it are one step: with .1
    // and .2 taken, the third try makes .3. An errno other than EEXIST would not change with the
    // number and ends the search.
    for (int n = 1; n < 1000; ++n) {
        std::string kept = path + "." + std::to_string(n);
        if (::link(path.c_str(), kept.c_str()) == 0) return kept;
        if (errno != EEXIST) {
            error = errno;
            return "";
        }
    }
    error = EEXIST;
    return "";
}

}  // namespace

// Judges the library by content, not by name or date. reason is filled only for Unreadable; a
// library that is simply absent is Missing, which is no error.
LibraryKind KindOfLibrary(const std::string& directory, std::string& reason) {
    std::string path;
    if (const int error = FindLibrary(directory, path); error != 0) {
        reason = FolderOf(directory) + ": " + kFormLibrary +
                 " cannot be looked for: " + std::strerror(error);
        return LibraryKind::Unreadable;
    }
    std::string bytes;
    const int failed = platform::ReadHostFile(path.c_str(), bytes);
    // FindLibrary succeeds with the default path even when no library exists, so absence shows up
    // here.
    if (failed == ENOENT) return LibraryKind::Missing;
    if (failed != 0) {
        reason = path + ": " + std::strerror(failed);
        return LibraryKind::Unreadable;
    }
    // This comes before the search for form names, which could not tell the current library from
    // an older one.
    if (bytes == TheProgramsLibrary()) return LibraryKind::Current;
    // One absent name is enough: a library holding eleven of the twelve is Foreign. The names are
    // looked for anywhere in the bytes, without parsing the library.
    for (Form form : kLasting)
        if (bytes.find(FormFile(form)) == std::string::npos) return LibraryKind::Foreign;
    return LibraryKind::Older;
}

int RunUpgradeTool(int argc, char** argv) {
    // kForce indexes arguments.given, so its value must match the place of "--force" in kOptions.
    enum { kForce };
    constexpr OptionRow kOptions[] = {{"--force", nullptr, nullptr}};
    ToolArguments arguments;
    if (const int status = ReadToolArguments(kTool, kOptions, kUpgradeUsage, argc, argv, arguments);
        status != kGoOn)
        return status;
    std::string directory;
    if (const std::string problem = TheOneDirectory(arguments, directory); !problem.empty())
        return ToolUsageError(kTool, problem.c_str());
    // Held as the program holds it: no wrench reads the library meanwhile.
    InstallationLock lock;
    if (!HoldToolInstallation(kTool, directory, lock, "; nothing changed", false)) return 2;
    std::string reason;
    const LibraryKind kind = KindOfLibrary(directory, reason);
    if (kind == LibraryKind::Unreadable)
        return ToolFailure(kTool, (reason + "; nothing changed").c_str());
    std::string path;
    // The same look has just succeeded inside KindOfLibrary, so its result is not checked again. A
    // library found under another case is replaced under that spelling; with none there, path is
    // the standard name.
    FindLibrary(directory, path);
    if (kind == LibraryKind::Current) {
        std::printf("wrench upgrade: %s is this program's already\n", path.c_str());
        return 0;
    }
    if (kind == LibraryKind::Foreign && !arguments.given[kForce])
        return ToolFailure(kTool, (path + " holds a shop's own forms, not the program's; "
                                          "give --force to replace it (it is kept)")
                                      .c_str());
    std::string kept;
    // A missing library leaves nothing to link, so kept stays empty, and the closing message uses
    // that to leave out the old forms.
    if (kind != LibraryKind::Missing) {
        int error = 0;
        kept = KeepOldLibrary(path, error);
        if (kept.empty())
            return ToolFailure(
                kTool,
                (path + " cannot be kept: " + std::strerror(error) + "; nothing changed").c_str());
    }
    if (const int error = ReplaceWhole(FolderOf(directory), path, TheProgramsLibrary());
        error != 0) {
        if (!kept.empty()) ::unlink(kept.c_str());
        return ToolFailure(
            kTool, (path + " cannot be written: " + std::strerror(error) + "; the old one stands")
                       .c_str());
    }
    if (kept.empty())
        std::printf("wrench upgrade: put the program's forms in %s\n", path.c_str());
    else
        std::printf("wrench upgrade: put the program's forms in %s; the old ones are %s\n",
                    path.c_str(), kept.c_str());
    return 0;
}

}  // namespace wrench::app
