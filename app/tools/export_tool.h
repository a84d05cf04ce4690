// SPDX-License-Identifier: Apache-2.0
// "wrench export": one record file as CSV (RFC 4180), a row per record.
#pragma once

#include <string>
#include <string_view>

#include "app/common/text_field.h"

namespace wrench::app {

// Runs "wrench export" with the arguments after "export"; the exit status
// (0 written, 2 a usage error, no installation, a file that cannot be read
// or the output that cannot be written).
int RunExportTool(int argc, char** argv);

// Appends value to line as one CSV field, quoted (with its quotes doubled)
// when it holds a comma, a quote, CR or LF; a comma goes first unless the
// line is empty.
void AppendCsvField(std::string& line, std::string_view value);

}  // namespace wrench::app
