// SPDX-License-Identifier: Apache-2.0
#include "platform/shell/command_shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/descriptor.h"
#include "platform/files.h"
#include "platform/io.h"

namespace wrench::platform {

namespace {

constexpr std::size_t kNameCapacity = CommandShell::kNameCapacity;
constexpr char kBadCommand[] = "Bad command or file name";
constexpr char kNothingToDelete[] = "File not found";
constexpr char kInvalidName[] = "Invalid file name - ";
constexpr char kMorePrompt[] = "-- More --";
constexpr char kMoreErase[] = "\r          \r";  // as wide as the prompt
constexpr char kPausePrompt[] = "Press any key to continue . . . ";
constexpr char kLineEnd[] = "\r\n";

// How a file that cannot be read or removed is reported; other failures
// are named by the system's own text. What is no regular file of the
// current directory (a folder, a FIFO, a device, a symbolic link, which
// could lead anywhere) is not there for the commands.
struct FileFailure {
    int error;
    const char* text;
};
constexpr FileFailure kFileFailures[] = {
    {ENOENT, "File not found - "},         {ENOTDIR, "File not found - "},
    {EISDIR, "File not found - "},         {kNotARegularFile, "File not found - "},
    {kASymbolicLink, "File not found - "}, {EACCES, "Access denied - "},
    {EPERM, "Access denied - "},           {EROFS, "Access denied - "},
};

// A command line is one of these patterns: ' ' stands for one or more blanks,
// '~' for any number of them, '%' for the file name (characters other than
// blanks, '|', '<' and '>'); every other character stands for itself, in
// either case. Blanks before and after the line are allowed.
struct CommandForm {
    const char* pattern;
    // The name is empty for a pattern without '%'.
    void (*carryOut)(CommandShell& shell, const char* name);
};
// Patterns are in lower case because Matches folds only the typed line.
constexpr CommandForm kCommandForms[] = {
    {"cls", [](CommandShell& shell, const char*) { shell.clearScreen(); }},
    {"pause", [](CommandShell& shell, const char*) { shell.pause(); }},
    {"type %~|~more", [](CommandShell& shell, const char* name) { shell.page(name); }},
    {"type %~>~prn", [](CommandShell& shell, const char* name) { shell.copyToPrinter(name); }},
    {"del *.%", [](CommandShell& shell, const char* name) { shell.deleteByExtension(name); }},
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsNameCharacter(char c) {
    return c != 0 && !IsBlank(c) && c != '|' && c != '<' && c != '>';
}

char FoldToLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

const char* SkipBlanks(const char* text) {
    while (IsBlank(*text)) ++text;
    return text;
}

// True when line has the form of pattern; the name it holds goes into name.
bool Matches(const char* pattern, const char* line, char (&name)[kNameCapacity]) {
    name[0] = 0;
    line = SkipBlanks(line);
    for (; *pattern != 0; ++pattern) {
        switch (*pattern) {
            case ' ':
                if (!IsBlank(*line)) return false;
                line = SkipBlanks(line);
                break;
            case '~':
                line = SkipBlanks(line);
                break;
            case '%': {
                std::size_t length = 0;
                // The name runs as far as it can and keeps its case: in "TYPE Notes|more" it is
                // "Notes", and the '~' that follows accepts zero blanks.
                while (IsNameCharacter(line[length])) {
                    // A name of 255 characters still fits with its NUL; a longer one makes the
                    // whole line a bad command.
                    if (length + 1 >= kNameCapacity) return false;
                    name[length] = line[length];
                    ++length;
                }
                if (length == 0) return false;
                name[length] = 0;
                line += length;
                break;
            }
            default:
                // A line that ends early fails here, as its NUL equals no pattern character, so
                // line never moves past the end.
                if (FoldToLower(*line) != *pattern) return false;
                ++line;
                break;
        }
    }
    return *SkipBlanks(line) == 0;
}

// Only what follows the last dot is compared: "a.b.TXT" matches "txt", while "tar.gz" as the
// wanted extension matches nothing.
bool SameExtension(const char* fileName, const char* extension) {
    const char* dot = std::strrchr(fileName, '.');
    if (dot == nullptr || dot == fileName) return false;  // no extension, or a dot file
    const char* ext = dot + 1;
    for (; *ext != 0 && *extension != 0; ++ext, ++extension) {
        if (FoldToLower(*ext) != FoldToLower(*extension)) return false;
    }
    return *ext == 0 && *extension == 0;
}

}  // namespace

bool CommandShell::IsPlainName(const char* name) {
    return name[0] != 0 && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

void CommandShell::run(const char* line) {
    failure_[0] = 0;
    char name[kNameCapacity];
    for (const CommandForm& form : kCommandForms) {
        if (Matches(form.pattern, line, name)) {
            form.carryOut(*this, name);
            return;
        }
    }
    say(kBadCommand);
}

void CommandShell::clearScreen() {
    ScreenCell blank[kMaxCells];
    for (ScreenCell& cell : blank) cell = {0x20, Teletype::kAttribute};
    console_.copyScreenIn(blank);
    console_.setCursorPosition({0, 0});
    console_.present();
}

void CommandShell::page(const char* file) {
    // Kept outside the lambda so that a page runs on across chunks: if one chunk ends with 10 rows
    // left, the next starts with 10.
    int rowsLeft = kPageRows;
    readChunks(file, [&](const char* bytes, std::size_t size) {
        while (size > 0) {
            // Reached only while bytes remain, so a page that ends the file takes no key.
            if (rowsLeft == 0) {
                teletype_.write(kMorePrompt);
                waitForKey();
                // A page ends on a new line, so the prompt began at column 0; erasing it returns
                // the cursor there, and the next page starts on the prompt's row.
                teletype_.write(kMoreErase);
                rowsLeft = kPageRows;
            }
            // Takes the new lines made off rowsLeft and stops when it reaches 0. With both counts
            // above 0 it writes at least one byte, so the loop moves on.
            const std::size_t written = teletype_.writeRows(bytes, size, rowsLeft);
            bytes += written;
            size -= written;
        }
    });
}

void CommandShell::pause() {
    teletype_.write(kPausePrompt);
    waitForKey();
    teletype_.write(kLineEnd);
}

void CommandShell::copyToPrinter(const char* file) {
    readChunks(file, [&](const char* bytes, std::size_t size) { printer_.write(bytes, size); });
}

void CommandShell::deleteByExtension(const char* extension) {
    // "del *.." arrives here as "." and is refused before the folder is opened.
    if (!IsPlainName(extension)) {
        say(kInvalidName, "*.", extension);
        return;
    }
    DIR* folder = ::opendir(".");
    if (folder == nullptr) {
        sayFileFailure(errno, ".");
        return;
    }
    bool found = false;
    for (;;) {
        errno = 0;  // how readdir tells the end from a failure
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) break;
        if (!SameExtension(entry->d_name, extension)) continue;
        struct stat about {};
        // A symbolic link is judged as itself, not by its target, so it is no regular file and is
        // left alone.
        if (::fstatat(dirfd(folder), entry->d_name, &about, AT_SYMLINK_NOFOLLOW) != 0) {
            // ENOENT means the entry went away after it was listed, which leaves nothing to delete
            // or report.
            if (errno != ENOENT) sayFileFailure(errno, entry->d_name);
            continue;
        }
        if (!S_ISREG(about.st_mode)) continue;
        // Set before the removal, so a file that cannot be deleted gets its own message and not
        // "File not found" as well.
        found = true;
        if (::unlinkat(dirfd(folder), entry->d_name, 0) != 0) sayFileFailure(errno, entry->d_name);
    }
    // Saved before closedir can change errno; 0 means that the listing reached its end.
    const int listError = errno;
    ::closedir(folder);
    if (listError != 0) {
        sayFileFailure(listError, ".");
    } else if (!found) {
        say(kNothingToDelete);
    }
}

int CommandShell::openFile(const char* name) {
    if (!IsPlainName(name)) {
        say(kInvalidName, name);
        return -1;
    }
    // Never waits: a FIFO at the name would hold the open, and a device
    // might never end its file.
    const HostFile file = OpenHostFile(name, O_RDONLY, HostLinks::Refuse);
    if (file.fd < 0) sayFileFailure(file.error, name);
    return file.fd;
}

template <typename Take>
bool CommandShell::readChunks(const char* name, Take take) {
    const Descriptor file(openFile(name));
    if (file.get() < 0) return false;
    char chunk[kChunkSize];
    for (;;) {
        std::size_t got = 0;
        const int error = ReadAll(file.get(), chunk, sizeof chunk, got);
        // What came before a failure is shown before it is told.
        if (got > 0) take(static_cast<const char*>(chunk), got);
        if (error != 0) {
            sayFileFailure(error, name);
            return false;
        }
        if (got < sizeof chunk) return true;
    }
}

void CommandShell::waitForKey() {
    WaitForKey(console_, keyboard_, teletype_.interrupts());
}

void CommandShell::say(const char* first, const char* second, const char* third) {
    teletype_.write(first);
    teletype_.write(second);
    teletype_.write(third);
    teletype_.write(kLineEnd);
}

void CommandShell::sayFileFailure(int error, const char* name) {
    for (const FileFailure& failure : kFileFailures) {
        if (failure.error == error) {
            say(failure.text, name);
            return;
        }
    }
    say(name, ": ", std::strerror(error));
    // Reached only for errors outside the table. When several files fail in one delete, the last
    // such reason replaces the earlier ones.
    std::snprintf(failure_, sizeof failure_, "%s: %s", name, std::strerror(error));
}

}  // namespace wrench::platform
