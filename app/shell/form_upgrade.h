// SPDX-License-Identifier: Apache-2.0
// The form library of an installation against the program's own: whether
// it is the program's, an older one of the program's, a shop's own, or
// missing, and "wrench upgrade", which puts the program's in place.
#pragma once

#include <string>

namespace wrench::app {

enum class LibraryKind : unsigned char {
    Current,     // the program's own, byte for byte
    Older,       // made by a version of the program, not this one
    Foreign,     // a library of other forms: a shop's own
    Missing,     // no GRAPHICS.LBR
    Unreadable,  // it or its folder cannot be read (reason says which and why)
};

// The kind of directory's GRAPHICS.LBR. A library made by the program holds
// the forms every version of it has had (its menus, record forms and
// look-ups); one without them is a shop's own.
LibraryKind KindOfLibrary(const std::string& directory, std::string& reason);

// Runs "wrench upgrade" with the arguments after "upgrade"; the exit status
// (0 done or nothing to do, 2 a usage or installation error, a shop's own
// library without --force, or a file that cannot be written).
int RunUpgradeTool(int argc, char** argv);

}  // namespace wrench::app
