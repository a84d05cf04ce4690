// SPDX-License-Identifier: Apache-2.0
// The service-call reports: open.rep, assigned.rep and complete.rep, one
// line per work order after 10000 by the first character of its CLASS, as
// text files (each line end stored as CR LF).
#pragma once

#include <cstddef>

namespace wrench::app {

// Builds the three report files from wo.dat (the build has removed the old
// ones first), each put whole at its place: the headings, then the lines.
// False with the message for row 25 in problem when wo.dat could not be
// scanned (no report is put in place then) or a report could not be
// written (that one is left out).
bool WriteServiceCallReports(char* problem, std::size_t size);

}  // namespace wrench::app
