// SPDX-License-Identifier: Apache-2.0
// "wrench find": the work orders and invoices that name a text.
#pragma once

#include <string>
#include <string_view>

namespace wrench::app {

// Runs "wrench find" with the arguments after "find"; the exit status (0
// done, found or not; 2 a usage error, no installation or a file that
// cannot be read).
int RunFindTool(int argc, char** argv);

// Every work order and invoice of the installation in the current
// directory whose text fields hold text (see SearchWorkOrders and
// SearchInvoices for which), regardless of case: one line each, newest number first, as
// CSV with csv. False, with why in error, when a file cannot be scanned.
bool FindRecords(std::string_view text, bool csv, std::string& out, std::string& error);

}  // namespace wrench::app
