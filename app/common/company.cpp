// SPDX-License-Identifier: Apache-2.0
#include "app/common/company.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/common/session.h"
#include "platform/descriptor.h"
#include "platform/files.h"
#include "platform/folder_sync.h"
#include "platform/io.h"

namespace wrench::app {

namespace {

// What a text-mode stream hands over: CR LF becomes LF.
std::size_t ReadAsText(std::FILE* file, char* buffer, std::size_t capacity) {
    std::size_t length = 0;
    int c;
    while (length < capacity && (c = std::fgetc(file)) != EOF) {
        if (c == '\r') {
            const int next = std::fgetc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        buffer[length++] = static_cast<char>(c);
    }
    return length;
}

// Exactly the characters the program writes: no line end among them (a CR
// LF was read as LF) and nothing after them.
bool HasTheFileShape(const char* text, std::size_t size) {
    return size == static_cast<std::size_t>(kCompanyFileSize) &&
           std::memchr(text, '\n', size) == nullptr && std::memchr(text, '\r', size) == nullptr;
}

}  // namespace

bool ReadCompanyFile(const char* path, CompanyInfo& company, int* reason, bool* shaped) {
    const auto failed = [reason](int error) {
        if (reason != nullptr) *reason = error;
        return false;
    };
    // The installation's own file, never one a link leads to elsewhere.
    const platform::HostFile opened =
        platform::OpenHostFile(path, O_RDONLY, platform::HostLinks::Refuse);
    if (opened.fd < 0) return failed(opened.error);
    platform::Descriptor held(opened.fd);
    std::FILE* file = ::fdopen(held.get(), "rb");
    if (file == nullptr) return failed(errno);
    held.release();  // the stream closes it
    // Six reads take at most the sum of the widths; one character more
    // tells a longer file.
    char text[kCompanyFileSize + 1];
    const std::size_t taken = ReadAsText(file, text, sizeof text);
    const int readError = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);  // only read: its close loses nothing
    // A value cut short is no value: the form opens blank.
    if (readError != 0) return failed(readError);
    if (shaped != nullptr) *shaped = HasTheFileShape(text, taken);
    const std::size_t size = std::min(taken, static_cast<std::size_t>(kCompanyFileSize));

    std::size_t at = 0;
    for (int i = 0; i < kCompanyFieldCount && at < size; ++i) {
        const std::size_t width = static_cast<std::size_t>(kCompanyFields[i].width);
        std::size_t end = at;
        while (end < size && end - at < width) {
            if (text[end++] == '\n') break;  // a line end taken stays in the value
        }
        company.fields[i].assign({text + at, end - at}, kCompanyFields[i].width);
        at = end;
    }
    return true;  // fields past the end of a short file stay as they were
}

std::string CompanyFileText(const CompanyInfo& company) {
    std::string text(kCompanyFileSize, ' ');
    char* at = text.data();
    for (int i = 0; i < kCompanyFieldCount; ++i) {
        company.fields[i].writePadded(at, kCompanyFields[i].width);
        at += kCompanyFields[i].width;
    }
    // A value read up to a line end keeps it; the file is one line all the same.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

namespace {

bool Failed(std::string& error, const std::string& name, const char* what, int cause) {
    error = name + ": " + what + ": " + std::strerror(cause);
    return false;
}

// The folder path is in, for its flush: "." for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes text into a new file at name and flushes it; the file is removed
// again when that fails.
bool WriteNewFile(const std::string& name, const std::string& text, std::string& error) {
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
        return Failed(error, name, "cannot be removed", errno);
    platform::Descriptor file(
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.get() < 0) return Failed(error, name, "cannot be made", errno);
    int cause = platform::WriteAll(file.get(), text.data(), text.size());
    if (cause == 0 && ::fsync(file.get()) != 0) cause = errno;
    if (!file.close() && cause == 0) cause = errno;
    if (cause == 0) return true;
    ::unlink(name.c_str());
    return Failed(error, name, "cannot be written", cause);
}

}  // namespace

bool WriteCompanyFile(const char* path, const CompanyInfo& company, std::string& error) {
    const std::string name = path;
    const std::string temporary = name + ".new";
    if (!WriteNewFile(temporary, CompanyFileText(company), error)) return false;
    if (::rename(temporary.c_str(), path) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        return Failed(error, name, "cannot be replaced", cause);
    }
    // The rename lasts only once the folder that holds it is on disk.
    if (!platform::SyncFolder(FolderOf(name).c_str()))
        return Failed(error, FolderOf(name), "cannot be flushed", errno);
    return true;
}

CompanyFormEnd RunCompanyForm(Session& session, CompanyInfo& company, const char* problem) {
    session.use(Form::Company);
    session.send("first,CONAME");
    for (int i = 0; i < kCompanyFieldCount; ++i)
        session.display(kCompanyFields[i].variable, company.fields[i].view());
    if (problem != nullptr) session.showProblem(problem);
    session.endKeys(EndKeys::RecordForm);
    const bool accepted = std::strncmp(session.send("screen").EndKeyName, "FK0", 3) == 0;
    for (int i = 0; i < kCompanyFieldCount; ++i)
        company.fields[i].assign(session.recover(kCompanyFields[i].variable),
                                 kCompanyFields[i].width);
    return accepted ? CompanyFormEnd::Accepted : CompanyFormEnd::Escaped;
}

namespace {

// What row 25 says of the file at start-up; empty when it was as written.
std::string CompanyFileProblem(bool read, int reason, bool shaped) {
    if (!read)
        return std::string(kCompanyFile) + ": " + platform::HostFileReason(reason) +
               "; type the company details for this run";
    if (!shaped)
        return std::string(kCompanyFile) +
               " is not 132 characters on one line; 'wrench company' rewrites it";
    return {};
}

}  // namespace

void RunCompanyStep(Session& session) {
    CompanyInfo& company = session.company();
    int reason = 0;
    bool shaped = true;
    const bool read = ReadCompanyFile(kCompanyFile, company, &reason, &shaped);
    const std::string problem = CompanyFileProblem(read, reason, shaped);
    // Esc takes the values as F10 does: they are this run's company details.
    RunCompanyForm(session, company, problem.empty() ? nullptr : problem.c_str());
}

}  // namespace wrench::app
