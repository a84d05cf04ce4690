// SPDX-License-Identifier: Apache-2.0
// The installation's own files: what the program and its tools keep in the
// installation directory (the records, the company details, the forms and
// form libraries, the window save files, the lock, the journals, the
// reports), told apart from any other file, however it is named.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer/printer.h"

namespace wrench::app {

// Whether name (the last part of a path) is that of one of the
// installation's own files, compared without regard to case, as the
// runtime finds a file.
bool IsOwnFileName(std::string_view name);

// Whether path is one of the own files of the installation in directory:
// the same file (device and inode, through any link or second name) as one
// that is there, or, found or not, a name IsOwnFileName knows in that very
// folder (however the path spells it: "./wo.dat", "WO.DAT", "sub/../wo.dat",
// a link to the folder or to a file not made yet). Unknown, with errno
// set, when the system would not tell (a name that is not there is no
// reason: it is simply no file of the installation yet).
enum class FileOwner : unsigned char { Installation, Other, Unknown };
FileOwner OwnerOf(const std::string& path, const char* directory = ".");

// platform::OpenPrinter, refusing a printer file that is one of the own
// files of the installation in the current directory ("PATH: one of the
// installation's own files, ...") or that cannot be told from one ("PATH:
// REASON"), as it refuses any other unusable one.
std::unique_ptr<platform::Printer> OpenShopPrinter(std::string_view destination,
                                                   std::string& error);

}  // namespace wrench::app
