// SPDX-License-Identifier: Apache-2.0
#include "app/common/session.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/printer/printer.h"
#include "platform/shell/command_shell.h"

namespace wrench::app {

namespace {

// What row 25 shows of a message: the runtime keeps its first column
// blank, so 79 characters; a longer problem text is cut there.
constexpr int kMessageWidth = 79;

// The spool folder of a printer opened with no destination, from the
// installation's folder, and how its job files are named.
constexpr const char* kSpoolFolder = "print";
constexpr std::size_t kSpoolNameLength = sizeof "0001.prn" - 1;

// The number of a spool job's .prn, or 0 for any other name.
unsigned SpoolJobNumber(const std::string& name) {
    if (name.size() < kSpoolNameLength || !name.ends_with(".prn")) return 0;
    unsigned number = 0;
    for (std::size_t i = 0; i + 4 < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || i == 9) return 0;
        number = number * 10 + static_cast<unsigned>(name[i] - '0');
    }
    return number;
}

// The highest job in the spool folder, 0 when there is none (or no
// folder); false with the reason when the folder cannot be listed. A job
// that went there is the one above what stood before its flush.
bool LastSpoolJob(unsigned& highest, std::error_code& failed) {
    highest = 0;
    std::filesystem::directory_iterator entry(kSpoolFolder, failed);
    if (failed == std::errc::no_such_file_or_directory) failed.clear();
    for (const std::filesystem::directory_iterator end; !failed && entry != end;
         entry.increment(failed))
        highest = std::max(highest, SpoolJobNumber(entry->path().filename().string()));
    return !failed;
}

// Where a spool job went, for row 25: its PDF, or its .prn when no PDF was
// made of it.
void NoteSpoolJob(Session& session, unsigned job) {
    char pdf[40];
    std::snprintf(pdf, sizeof pdf, "%s/%04u.pdf", kSpoolFolder, job);
    std::error_code failed;
    const bool made = std::filesystem::exists(pdf, failed);
    char text[kMessageWidth + 1];
    if (made)
        std::snprintf(text, sizeof text, "Printed: %s", pdf);
    else
        std::snprintf(text, sizeof text, "Printed: %s/%04u.prn", kSpoolFolder, job);
    session.note(text);
    if (!failed) return;
    std::snprintf(text, sizeof text, "%s cannot be looked at: %s", pdf, failed.message().c_str());
    session.showProblem(text);
}

// Where a job went that the printer file or command took, its start given
// way to its end when it is too long for what row 25 has left after the
// flow's other notes: the end names the file.
void NoteDestination(Session& session, const std::string& destination) {
    constexpr std::size_t kLabel = sizeof "Printed: " - 1;
    constexpr std::size_t kEllipsis = sizeof "..." - 1;
    const std::size_t room = std::max(session.noteRoom(), kLabel + kEllipsis + 1) - kLabel;
    const bool cut = destination.size() > room;
    char text[kMessageWidth + 1];
    std::snprintf(text, sizeof text, "Printed: %s%s", cut ? "..." : "",
                  destination.c_str() + (cut ? destination.size() - room + kEllipsis : 0));
    session.note(text);
}

// Where a job that was sent went, when the spool folder holds it. A folder
// that cannot be listed is a problem to see: the job's place is unknown.
void NoteWhereItWent(Session& session, bool listedBefore, unsigned before, std::error_code failed) {
    unsigned after = 0;
    if (listedBefore && LastSpoolJob(after, failed)) {
        if (after > before) NoteSpoolJob(session, after);
        return;
    }
    char text[kMessageWidth + 1];
    std::snprintf(text, sizeof text, "Printed, but where is unknown: %s cannot be listed: %s",
                  kSpoolFolder, failed.message().c_str());
    session.showProblem(text);
}

}  // namespace

Session::Session(platform::Keyboard& keyboard, platform::Teletype& teletype,
                 platform::CommandShell& shell, platform::Printer& printer)
    : keyboard_(keyboard),
      teletype_(teletype),
      shell_(shell),
      printer_(printer),
      input_(teletype) {}

const runtime::ReplyRecord& Session::send(const char* command) {
    runtime::SendCommand(record_, command);
    return record_;
}

const runtime::ReplyRecord& Session::sendFormatted(const char* format, ...) {
    char command[runtime::kReplyBufferSize + 1];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(command, sizeof command, format, arguments);
    va_end(arguments);
    return send(command);
}

const runtime::ReplyRecord& Session::use(Form form) {
    return sendFormatted("USE,%s", FormFile(form));
}

const runtime::ReplyRecord& Session::useAsking(Form form) {
    return sendFormatted("USE,%s,RC", FormFile(form));
}

const runtime::ReplyRecord& Session::openAsking(Form form) {
    return sendFormatted("OPEN,%s,RC", FormFile(form));
}

void Session::endKeys(EndKeys keys) {
    send(EndKeyCommand(keys));
}

void Session::display(const char* variable, std::string_view text) {
    sendFormatted("display,%s,=%.*s", variable, static_cast<int>(text.size()), text.data());
}

const char* Session::recover(const char* variable) {
    sendFormatted("recover,%s", variable);
    return record_.TextValue;
}

void Session::writeOut(const char* text) {
    teletype_.write(text);
}

void Session::writeNewLines(int count) {
    for (int i = 0; i < count; ++i) teletype_.write("\n", 1);
}

void Session::runCommandLine(const char* line) {
    shell_.run(line);
    if (const char* failure = shell_.systemFailure()) showProblem(failure);
}

bool Session::endPrintJob() {
    std::string error;
    unsigned spooled = 0;
    std::error_code failed;
    const bool spooling = destination_.empty();
    const bool listed = spooling && LastSpoolJob(spooled, failed);
    if (printer_.flush(error)) {
        if (spooling)
            NoteWhereItWent(*this, listed, spooled, failed);
        else
            NoteDestination(*this, destination_);
        // The print is a flow's last step, and reports print between menus.
        showNotes();
        return true;
    }
    // A long destination gives way to the reason at the end of the error.
    constexpr std::size_t kRoom = kMessageWidth - sizeof "Not printed: " + 1;
    const bool cut = error.size() > kRoom;
    char text[kMessageWidth + 1];
    std::snprintf(text, sizeof text, "Not printed: %s%s", cut ? "..." : "",
                  error.c_str() + (cut ? error.size() - kRoom + 3 : 0));
    showProblem(text);
    return false;
}

void Session::note(const char* text) {
    const std::size_t used = std::strlen(notes_);
    std::snprintf(notes_ + used, sizeof notes_ - used, "%s%s", used > 0 ? "; " : "", text);
}

std::size_t Session::noteRoom() const {
    const std::size_t used = std::strlen(notes_);
    const std::size_t taken = used > 0 ? used + 2 : 0;  // and the "; " before the next
    return taken < kMessageWidth ? kMessageWidth - taken : 0;
}

void Session::showNotes() {
    if (notes_[0] == '\0') return;
    sendFormatted("MESS,%.*s", kMessageWidth, notes_);
    notes_[0] = '\0';
}

void Session::waitForKey() {
    shell_.waitForKey();
}

void Session::showProblem(const char* text) {
    // Row 25 is blank under the message, so that once the message is seen
    // and a key pressed nothing stale comes back there: the runtime puts
    // back what the message covered at its next key read.
    send("MESS,");
    sendFormatted("ERRO,%.*s", kMessageWidth, text);
    // Keys typed ahead must not answer a message nobody has seen yet.
    while (keyboard_.keyAvailable()) keyboard_.readKey();
    keyboard_.readKey();
    send("MESS,");
}

void Session::setToday(const char (&day)[9]) {
    std::memcpy(today_, day, sizeof today_);
    today_[sizeof today_ - 1] = '\0';
}

}  // namespace wrench::app
