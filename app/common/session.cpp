#include "app/common/session.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/printer/printer.h"
#include "platform/shell/command_shell.h"

namespace wrench::app {

namespace {

// What row 25 shows of a message: the runtime keeps its first column
// blank, so 79 characters; a longer problem text is cut there.
constexpr int kMessageWidth = 79;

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
    if (printer_.flush(error)) return true;
    // A long destination gives way to the reason at the end of the error.
    constexpr std::size_t kRoom = kMessageWidth - sizeof "Not printed: " + 1;
    const bool cut = error.size() > kRoom;
    char text[kMessageWidth + 1];
    std::snprintf(text, sizeof text, "Not printed: %s%s", cut ? "..." : "",
                  error.c_str() + (cut ? error.size() - kRoom + 3 : 0));
    showProblem(text);
    return false;
}

void Session::showProblem(const char* text) {
    sendFormatted("ERRO,%.*s", kMessageWidth, text);
    // Keys typed ahead must not answer a message nobody has seen yet.
    while (keyboard_.keyAvailable()) keyboard_.readKey();
    keyboard_.readKey();
}

}  // namespace wrench::app
