#include "app/common/company.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/common/session.h"
#include "platform/files.h"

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

}  // namespace

bool ReadCompanyFile(const char* path, CompanyInfo& company, int* reason) {
    const auto failed = [reason](int error) {
        if (reason != nullptr) *reason = error;
        return false;
    };
    // The installation's own file, never one a link leads to elsewhere.
    const platform::HostFile opened =
        platform::OpenHostFile(path, O_RDONLY, platform::HostLinks::Refuse);
    if (opened.fd < 0) return failed(opened.error);
    std::FILE* file = ::fdopen(opened.fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(opened.fd);
        return failed(error);
    }
    // Six reads take at most the sum of the widths.
    char text[kCompanyFileSize];
    const std::size_t size = ReadAsText(file, text, sizeof text);
    const int readError = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);  // only read: its close loses nothing
    // A value cut short is no value: the form opens blank.
    if (readError != 0) return failed(readError);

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

void RunCompanyStep(Session& session) {
    CompanyInfo& company = session.company();
    int reason = 0;
    const bool read = ReadCompanyFile(kCompanyFile, company, &reason);

    session.send("USE,VEL10.AID");
    session.send("first,CONAME");
    for (int i = 0; i < kCompanyFieldCount; ++i)
        session.display(kCompanyFields[i].variable, company.fields[i].view());
    if (!read)
        session.showProblem((std::string(kCompanyFile) + ": " + platform::HostFileReason(reason) +
                             "; type the company details for this run")
                                .c_str());
    session.send("EXIT,FK0=V,ESC=A,UPA=P,DNA=N,TAB=N,BAT=P,RET=N");
    session.send("screen");
    // Esc takes the values as F10 does: they are this run's company details.
    for (int i = 0; i < kCompanyFieldCount; ++i)
        company.fields[i].assign(session.recover(kCompanyFields[i].variable),
                                 kCompanyFields[i].width);
}

}  // namespace wrench::app
