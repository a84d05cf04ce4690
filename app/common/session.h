// SPDX-License-Identifier: Apache-2.0
// What every step of the application works with: the channel to the form
// runtime, standard output and input on the console, the command lines, the
// printer stream and the company information. One Session lives for the
// whole run; nothing in it grows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "app/common/company.h"
#include "app/common/screens.h"
#include "app/common/search_window.h"
#include "app/common/standard_input.h"
#include "platform/keyboard.h"
#include "platform/teletype.h"
#include "runtime/client/send_command.h"

namespace wrench::platform {
class CommandShell;
class Printer;
}  // namespace wrench::platform

namespace wrench::app {

class Session {
  public:
    // The lifetime of every service must exceed that of the session.
    Session(platform::Keyboard& keyboard, platform::Teletype& teletype,
            platform::CommandShell& shell, platform::Printer& printer);

    // One command to the form runtime; the decoded reply.
    const runtime::ReplyRecord& send(const char* command);
    // A command built from a format; it must fit the channel (109 characters).
    const runtime::ReplyRecord& sendFormatted(const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    // "USE" of one of the program's forms; useAsking adds "RC", so that the
    // reply's FileStatus says whether it loaded. openAsking opens one as a
    // window ("OPEN,NAME,RC").
    const runtime::ReplyRecord& use(Form form);
    const runtime::ReplyRecord& useAsking(Form form);
    const runtime::ReplyRecord& openAsking(Form form);
    // "EXIT" with the end keys of a screen.
    void endKeys(EndKeys keys);
    // "display,VARIABLE,=" and the text.
    void display(const char* variable, std::string_view text);
    // "recover,VARIABLE"; the text value it answered.
    const char* recover(const char* variable);
    const runtime::ReplyRecord& reply() const { return record_; }

    // Standard output (the console teletype) and standard input.
    void writeOut(const char* text);
    void writeNewLines(int count);
    int readIn() { return input_.get(); }

    // One of the command lines the application hands to the system.
    void runCommandLine(const char* line);
    // One key, with nothing written: after a screen that asks for it.
    void waitForKey();

    // The printer stream; endPrintJob sends the job and says on row 25 when
    // that failed, or, with the flow's notes, which spool file it became.
    platform::Printer& printer() { return printer_; }
    bool endPrintJob();
    // Where the printer sends its jobs when it is not the spool folder (a
    // file, or "|command"), to say so after each print.
    void printsTo(std::string destination) { destination_ = std::move(destination); }

    // A problem the user must see: on row 25 until a key is pressed.
    void showProblem(const char* text);

    // What a flow did ("Work order 10005 saved"), gathered while it runs and
    // shown once its last question has cleared the screen: showNotes puts
    // them on row 25 without waiting for a key and forgets them.
    void note(const char* text);
    void showNotes();
    // How many characters a further note still has on row 25.
    std::size_t noteRoom() const;

    CompanyInfo& company() { return company_; }
    // What the search window found last.
    MatchList& matches() { return matches_; }

    // The day new records are dated, as the files keep it ("MM/DD/YY"),
    // or empty when the clock could not say.
    const char* today() const { return today_; }
    void setToday(const char (&day)[9]);

  private:
    platform::Keyboard& keyboard_;
    platform::Teletype& teletype_;
    platform::CommandShell& shell_;
    platform::Printer& printer_;
    StandardInput input_;
    runtime::ReplyRecord record_;
    CompanyInfo company_;
    MatchList matches_;
    char notes_[80] = {};
    char today_[9] = {};
    std::string destination_;
};

}  // namespace wrench::app
