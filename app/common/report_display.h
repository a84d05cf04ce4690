// SPDX-License-Identifier: Apache-2.0
// Showing a report the program built: on the screen a page at a time, or on
// the printer, as the user answers.
#pragma once

namespace wrench::app {

class Session;

enum class ReportAnswer { Screen, Printer, Other };
// Asks "Screen or Printer (S/P)?" and shows or prints the file; Other for
// any other answer, which shows nothing.
ReportAnswer ShowReport(Session& session, const char* file);

}  // namespace wrench::app
