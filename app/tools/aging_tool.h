// SPDX-License-Identifier: Apache-2.0
// "wrench aging": the open invoices of both kinds by the age of their
// invoice date, with their balances due and the total accounts receivable.
#pragma once

namespace wrench::app {

// Runs "wrench aging" with the arguments after "aging"; the exit status (0
// done, 2 a usage or installation error or a file that cannot be read, with
// one line on standard error).
int RunAgingTool(int argc, char** argv);

}  // namespace wrench::app
