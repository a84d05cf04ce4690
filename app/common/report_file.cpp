// SPDX-License-Identifier: Apache-2.0
#include "app/common/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/io.h"

namespace wrench::app {

namespace {

// A rename replaces a file or a symbolic link at the place (so that the
// report never lands in a file elsewhere); anything else there (a FIFO, a
// device, a folder) is no report and is left alone.
int RefusalOfPlace(const char* name) {
    struct stat about {};
    if (::lstat(name, &about) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISREG(about.st_mode) || S_ISLNK(about.st_mode)) return 0;
    return S_ISDIR(about.st_mode) ? EISDIR : platform::kNotARegularFile;
}

// A new file beside name, its name unused so far and still one of the
// installation's own ("open.rep" is built in ".open-PID-N.rep"): two
// builds never meet, and one cut short is removed by the next "del". Its
// descriptor, or -1 with the reason in error.
int OpenBeside(const char* name, char (&beside)[64], int& error) {
    error = RefusalOfPlace(name);
    if (error != 0) return -1;
    const char* dot = std::strrchr(name, '.');
    const int stem =
        dot != nullptr ? static_cast<int>(dot - name) : static_cast<int>(std::strlen(name));
    const char* extension = dot != nullptr ? dot : "";
    for (unsigned attempt = 0;; ++attempt) {
        std::snprintf(beside, sizeof beside, ".%.*s-%ld-%u%s", stem, name,
                      static_cast<long>(::getpid()), attempt, extension);
        int fd = -1;
        do {
            fd = ::open(beside, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) return fd;
        if (errno != EEXIST || attempt >= 100) {
            error = errno;
            beside[0] = '\0';
            return -1;
        }
    }
}

}  // namespace

ReportWriter::ReportWriter(const char* name, std::size_t capacity)
    : name_(name),
      capacity_(capacity),
      buffer_(std::make_unique<char[]>(capacity)),
      file_(OpenBeside(name, beside_, error_)) {}

ReportWriter::~ReportWriter() {
    if (!finished_) takeBack();
}

char* ReportWriter::room(std::size_t count) {
    if (capacity_ - used_ < count) writeOut();
    return buffer_.get() + used_;
}

void ReportWriter::writeOut() {
    if (error_ == 0 && used_ > 0) error_ = platform::WriteAll(file_.get(), buffer_.get(), used_);
    used_ = 0;
}

bool ReportWriter::finish() {
    writeOut();
    if (error_ == 0 && ::fsync(file_.get()) != 0) error_ = errno;
    if (error_ == 0 && !file_.close()) error_ = errno;
    if (error_ == 0 && ::rename(beside_, name_) != 0) error_ = errno;
    if (error_ != 0) {
        takeBack();
        return false;
    }
    finished_ = true;
    return true;
}

void ReportWriter::takeBack() {
    finished_ = true;
    if (file_.get() >= 0) file_.close();
    if (beside_[0] != '\0') ::unlink(beside_);
}

}  // namespace wrench::app
