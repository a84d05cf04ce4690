// SPDX-License-Identifier: Apache-2.0
// An installation is a directory that holds the program's data files. This
// makes a new one, and tells whether a directory is one.
#pragma once

#include <string>

namespace wrench::app {

// Makes a new installation in directory (created when missing): the form
// library, readme.txt, co_info.dat and the three record files, each with its
// base record; with demo, a few believable work orders and invoices too.
// Never overwrites: when any of these files exists, nothing is written.
// False with a one-line reason.
bool MakeInstallation(const std::string& directory, bool demo, std::string& error);

}  // namespace wrench::app
