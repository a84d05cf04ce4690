// The service-call reports: open.rep, assigned.rep and complete.rep, one
// line per work order after 10000 by the first character of its CLASS, as
// text files (each line end stored as CR LF).
#pragma once

#include <cstddef>

namespace wrench::app {

// Writes the three report files from wo.dat, appending to each (the build
// has removed the old ones first): the headings, then the lines. False with
// the message for row 25 in problem when wo.dat could not be scanned or a
// report could not be written; each report then holds what was written.
bool WriteServiceCallReports(char* problem, std::size_t size);

}  // namespace wrench::app
