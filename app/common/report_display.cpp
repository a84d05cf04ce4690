// SPDX-License-Identifier: Apache-2.0
#include "app/common/report_display.h"

#include <cstdio>

#include "app/common/session.h"
#include "platform/printer/printer.h"

namespace wrench::app {

// The name is pasted into both command lines unquoted; at most 116 characters fit the printer one,
// since 11 more and the NUL fill its 128 bytes.
ReportAnswer ShowReport(Session& session, const char* file) {
    session.runCommandLine("cls");
    session.writeOut("\n\n\n\n\n\n\n\n\n\nScreen or Printer (S/P)?  ");
    const int answer = session.readIn();
    // Left unread, the line end would be taken as the answer by the next read.
    if (answer != StandardInput::kEndOfInput) session.readIn();  // normally the end of the line
    char line[128];
    switch (answer) {
        case 'S':
        case 's':
            session.runCommandLine("cls");
            std::snprintf(line, sizeof line, "type %s|more", file);
            session.runCommandLine(line);
            session.runCommandLine("pause");
            return ReportAnswer::Screen;
        case 'P':
        case 'p':
            session.runCommandLine("cls");
            std::snprintf(line, sizeof line, "type %s > prn", file);
            session.runCommandLine(line);
            // The form feed ejects the last page, so it goes out before the job is ended.
            session.printer().write("\f", 1);
            session.endPrintJob();
            return ReportAnswer::Printer;
        // End of input lands here too, with the screen already cleared.
        default:
            return ReportAnswer::Other;
    }
}

}  // namespace wrench::app
