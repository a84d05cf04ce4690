// SPDX-License-Identifier: Apache-2.0
#include "platform/printer/printer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/descriptor.h"
#include "platform/files.h"
#include "platform/io.h"

namespace wrench::platform {

void Printer::write(const char* text) {
    write(text, std::strlen(text));
}

namespace {

std::string Reason(const std::string& subject, int error) {
    return subject + ": " + std::strerror(error);
}

// Writes, syncs and closes; 0 or the first errno met (the descriptor is closed either way).
int WriteSyncClose(Descriptor& file, const char* bytes, std::size_t size) {
    int error = WriteAll(file.get(), bytes, size);
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (!file.close() && error == 0) error = errno;
    return error;
}

// What a printer file may not be, by its kind: nullptr for a regular file
// or a character device (a printer port, a terminal), else why not. A FIFO
// would hold every job until something read it, a block device is a disk,
// and a symbolic link could send the jobs into any file at all.
const char* RefusedKind(mode_t mode) {
    if (S_ISREG(mode) || S_ISCHR(mode)) return nullptr;
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISLNK(mode)) return "a symbolic link; name the file itself";
    if (S_ISFIFO(mode)) return "a FIFO cannot be the printer; '|command' sends jobs to a program";
    return "neither a regular file nor a character device";
}

// Whether a symbolic link stands at path; errno as it was.
bool IsLink(const std::string& path) {
    const int saved = errno;
    struct stat about {};
    const bool link = ::lstat(path.c_str(), &about) == 0 && S_ISLNK(about.st_mode);
    errno = saved;
    return link;
}

std::string Absolute(std::string_view path) {
    std::error_code ignored;
    std::filesystem::path made = std::filesystem::absolute(std::filesystem::path(path), ignored);
    return made.empty() ? std::string(path) : made.string();
}

// The bytes of the current job, and the one step that differs per destination.
class JobPrinter : public Printer {
  public:
    using Printer::write;
    void write(const char* bytes, std::size_t size) override { job_.append(bytes, size); }

    bool flush(std::string& error) override {
        if (job_.empty()) return true;
        const bool sent = send(job_.data(), job_.size(), error);
        job_.clear();
        return sent;
    }

  protected:
    virtual bool send(const char* bytes, std::size_t size, std::string& error) = 0;

  private:
    std::string job_;
};

class FilePrinter final : public JobPrinter {
  public:
    explicit FilePrinter(std::string path) : path_(std::move(path)) {}

    // Whether jobs can be appended, without making the file before the first job.
    bool usable(std::string& error) const {
        struct stat about {};
        if (::lstat(path_.c_str(), &about) == 0) {
            if (const char* refused = RefusedKind(about.st_mode)) {
                error = path_ + ": " + refused;
                return false;
            }
            if (::access(path_.c_str(), W_OK) != 0) {
                error = Reason(path_, errno);
                return false;
            }
            return true;
        }
        if (errno != ENOENT) {
            error = Reason(path_, errno);
            return false;
        }
        const std::string folder = std::filesystem::path(path_).parent_path().string();
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            error = Reason(path_, errno);
            return false;
        }
        return true;
    }

  private:
    // A job is appended whole or not at all: one cut short (a full disk, a
    // file size limit) is cut off again, so that the next job does not
    // follow half of this one. The open never waits, so a FIFO or a link
    // put at the name since the start is refused like anything else a
    // printer file may not be. A device keeps no file to cut back and has
    // nothing to sync.
    bool send(const char* bytes, std::size_t size, std::string& error) override {
        const HostFile opened =
            OpenHostFile(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT, HostLinks::Refuse,
                         HostKinds::RegularFileOrCharacterDevice, 0666);
        if (opened.fd < 0) {
            error = path_ + ": " + HostFileReason(opened.error);
            return false;
        }
        Descriptor file(opened.fd);
        const int fd = file.get();
        struct stat before {};
        int failure = ::fstat(fd, &before) != 0 ? errno : 0;
        const bool device = failure == 0 && S_ISCHR(before.st_mode);
        if (failure == 0) failure = WriteAll(fd, bytes, size);
        if (failure == 0 && !device && ::fsync(fd) != 0) failure = errno;
        if (failure != 0 && !device && ::ftruncate(fd, before.st_size) == 0) ::fsync(fd);
        if (!file.close() && failure == 0) failure = errno;
        if (failure == 0) return true;
        error = Reason(path_, failure);
        return false;
    }

    std::string path_;
};

// The number of a spool job's file name ("0042.prn", "0042.pdf"), or 0.
unsigned SpoolNumber(const char* name) {
    unsigned number = 0;
    int digits = 0;
    for (; name[digits] >= '0' && name[digits] <= '9'; ++digits) {
        if (digits == 9) return 0;
        number = number * 10 + static_cast<unsigned>(name[digits] - '0');
    }
    return digits >= 4 && name[digits] == '.' ? number : 0;
}

class SpoolPrinter final : public JobPrinter {
  public:
    // folder is absolute, so that it stays put; shown is its name in messages.
    SpoolPrinter(std::string folder, std::string shown)
        : folder_(std::move(folder)), shown_(std::move(shown)) {}

    void setHook(SpoolHook hook, void* context) {
        hook_ = hook;
        context_ = context;
    }

  private:
    bool send(const char* bytes, std::size_t size, std::string& error) override {
        if (::mkdir(folder_.c_str(), 0777) != 0 && errno != EEXIST) {
            error = Reason(shown_, errno);
            return false;
        }
        // The folder itself, never one a link leads to elsewhere; every job
        // is made in the folder so opened.
        const Descriptor folder(
            ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (folder.get() < 0) {
            error = IsLink(folder_)
                        ? shown_ + ": a symbolic link, not the installation's own folder"
                        : Reason(shown_, errno);
            return false;
        }
        unsigned highest = 0;
        if (!highestNumber(folder.get(), highest)) {
            error = Reason(shown_, errno);
            return false;
        }
        // Another writer may take a number between the scan and the create:
        // an existing name is never opened, the next number is tried instead.
        for (unsigned number = highest + 1;; ++number) {
            char name[32];
            std::snprintf(name, sizeof name, "%04u.prn", number);
            Descriptor job(::openat(folder.get(), name,
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            const bool made = job.get() >= 0;
            if (!made && errno == EEXIST) continue;
            const int failure = !made ? errno : WriteSyncClose(job, bytes, size);
            if (failure != 0) {
                if (made) ::unlinkat(folder.get(), name, 0);  // half a job is no job
                error = Reason(shown_ + "/" + name, failure);
                return false;
            }
            const std::string path = folder_ + "/" + name;
            if (hook_ != nullptr) hook_(context_, path.c_str());
            return true;
        }
    }

    // The highest job number in the folder; false (errno set) when it cannot
    // be listed, as the numbers would then be guesses.
    static bool highestNumber(int folderFd, unsigned& highest) {
        highest = 0;
        Descriptor listed(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        DIR* folder = listed.get() < 0 ? nullptr : ::fdopendir(listed.get());
        if (folder == nullptr) return false;
        listed.release();  // the listing closes it
        errno = 0;
        while (const dirent* entry = ::readdir(folder)) {
            const unsigned number = SpoolNumber(entry->d_name);
            if (number > highest) highest = number;
        }
        const int listError = errno;
        ::closedir(folder);
        errno = listError;
        return listError == 0;
    }

    std::string folder_;
    std::string shown_;
    SpoolHook hook_ = nullptr;
    void* context_ = nullptr;
};

// SIGPIPE held back while a job goes into a pipe, so that a command that
// stops reading makes the write fail instead of ending the program.
class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~PipeSignalHeld() {
        if (!wasPending_) {
            const timespec none{};
            while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

class CommandPrinter final : public JobPrinter {
  public:
    explicit CommandPrinter(std::vector<std::string> words) : words_(std::move(words)) {}

  private:
    bool send(const char* bytes, std::size_t size, std::string& error) override {
        std::vector<char*> argv;
        for (std::string& word : words_) argv.push_back(word.data());
        argv.push_back(nullptr);

        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return failed(errno, error);
        Descriptor jobReadEnd(ends[0]);
        Descriptor jobWriteEnd(ends[1]);
        // Closed by exec; carries errno when exec fails.
        if (::pipe2(ends, O_CLOEXEC) != 0) return failed(errno, error);
        Descriptor startedReadEnd(ends[0]);
        Descriptor startedWriteEnd(ends[1]);
        const pid_t child = ::fork();
        if (child == 0) RunChild(jobReadEnd.get(), startedWriteEnd.get(), argv.data());
        const int forkError = errno;
        // The child's ends are its own now.
        jobReadEnd.close();
        startedWriteEnd.close();
        if (child < 0) return failed(forkError, error);

        int execError = 0;
        std::size_t got = 0;
        const int startError = ReadAll(startedReadEnd.get(), &execError, sizeof execError, got);
        startedReadEnd.close();

        int writeError = 0;
        if (startError != 0 || got != sizeof execError) {
            execError = 0;
            const PipeSignalHeld held;
            writeError = WriteAll(jobWriteEnd.get(), bytes, size);
        }
        jobWriteEnd.close();

        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (execError != 0) {
            error = "printer command \"" + words_[0] +
                    "\" could not start: " + std::strerror(execError);
            return false;
        }
        if (WIFSIGNALED(status)) {
            error = "printer command \"" + words_[0] + "\" was ended by signal " +
                    std::to_string(WTERMSIG(status));
            return false;
        }
        if (WEXITSTATUS(status) != 0) {
            error = "printer command \"" + words_[0] + "\" ended with status " +
                    std::to_string(WEXITSTATUS(status));
            return false;
        }
        // A command that succeeds without reading everything has had its say.
        if (writeError != 0 && writeError != EPIPE) return failed(writeError, error);
        return true;
    }

    bool failed(int failure, std::string& error) const {
        error = Reason("printer command \"" + words_[0] + "\"", failure);
        return false;
    }

    // In the child: the job on standard input, output to nowhere (the screen
    // belongs to the program), then the command itself.
    [[noreturn]] static void RunChild(int input, int started, char* const* argv) {
        if (input == STDIN_FILENO) {
            ::fcntl(input, F_SETFD, 0);
        } else {
            ::dup2(input, STDIN_FILENO);
        }
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (nowhere >= 0) {
            ::dup2(nowhere, STDOUT_FILENO);
            ::dup2(nowhere, STDERR_FILENO);
            if (nowhere > STDERR_FILENO) ::close(nowhere);
        }
        ::execvp(argv[0], argv);
        const int failure = errno;
        // Told or not, the exit status says the command did not run.
        WriteAll(started, &failure, sizeof failure);
        ::_exit(127);
    }

    std::vector<std::string> words_;
};

std::vector<std::string> SplitOnBlanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) return words;
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
}

}  // namespace

std::unique_ptr<Printer> OpenPrinter(std::string_view destination, std::string& error) {
    if (destination.empty()) return std::make_unique<SpoolPrinter>(Absolute("print"), "print");
    if (destination.front() == '|') {
        std::vector<std::string> words = SplitOnBlanks(destination.substr(1));
        if (words.empty()) {
            error = "no printer command after '|'";
            return nullptr;
        }
        return std::make_unique<CommandPrinter>(std::move(words));
    }
    auto file = std::make_unique<FilePrinter>(Absolute(destination));
    if (!file->usable(error)) return nullptr;
    return file;
}

void SetSpoolHook(Printer& spoolPrinter, SpoolHook hook, void* context) {
    if (auto* spool = dynamic_cast<SpoolPrinter*>(&spoolPrinter)) spool->setHook(hook, context);
}

}  // namespace wrench::platform
