// SPDX-License-Identifier: Apache-2.0
// The names of the files an installation holds, each named here once; the
// record layouts, the journal, the tools and `wrench init` take them from
// here.
#pragma once

namespace wrench::app {

inline constexpr const char* kWorkOrderFile = "wo.dat";
inline constexpr const char* kServiceInvoiceFile = "inv.dat";
inline constexpr const char* kStandaloneInvoiceFile = "40000.dat";
inline constexpr const char* kCompanyFile = "co_info.dat";
inline constexpr const char* kReadmeFile = "readme.txt";
inline constexpr const char* kFormLibrary = "GRAPHICS.LBR";

// The reports the program builds and shows.
inline constexpr const char* kOpenCallsReport = "open.rep";
inline constexpr const char* kAssignedCallsReport = "assigned.rep";
inline constexpr const char* kCompletedCallsReport = "complete.rep";
inline constexpr const char* kOpenInvoicesReport = "open.inv";
inline constexpr const char* kPaidInvoicesReport = "paid.inv";

}  // namespace wrench::app
