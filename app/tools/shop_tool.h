// SPDX-License-Identifier: Apache-2.0
// What the shop's command-line tools (wrench find, export, aging, check,
// backup, restore) share: each is one entry taking its own arguments, with
// the exit status the programs keep to (0 done, 1 findings where a tool
// has them, 2 a usage or installation error with one line on stderr).
#pragma once

#include <string>
#include <string_view>

namespace wrench::app {

class InstallationLock;

// A tool's entry: argv[0] is its first argument (after "wrench TOOL").
using ShopTool = int (*)(int argc, char** argv);

// "wrench TOOL: MESSAGE (see wrench TOOL --help)" on stderr; returns 2.
int ToolUsageError(const char* tool, const char* message);
// "wrench TOOL: MESSAGE" on stderr; returns 2.
int ToolFailure(const char* tool, const char* message);

// Whether directory holds wo.dat, inv.dat and 40000.dat: what makes a
// directory an installation, for the program and its tools alike. The text
// says why not: "DIR is not a directory", "DIR is not an installation
// (wo.dat, inv.dat missing)", or, when the system cannot tell, "DIR cannot
// be used: wo.dat: REASON". An installation on a network file system is
// refused too: its locks and flushes are not the host's to keep.
struct InstallationCheck {
    enum class Outcome { Installation, NotADirectory, FilesMissing, Unreadable, OnANetwork };
    Outcome outcome = Outcome::Installation;
    std::string text;
    bool ok() const { return outcome == Outcome::Installation; }
};
InstallationCheck CheckInstallation(const std::string& directory);

// For the program, which saves: "" when the user may write the record
// files, the company file and the folder (journals, reports, the lock),
// else which one may not be written and why.
std::string UnwritableFileOf(const std::string& directory);

// Whether directory is an installation as the program takes one. When it
// is not, says so as ToolFailure does, naming what is missing.
bool IsToolInstallation(const char* tool, const std::string& directory);
// The same, then moves into directory; false (said on stderr) when it cannot.
bool EnterInstallation(const char* tool, const std::string& directory);

// For the tools that must have the installation to themselves (restore,
// backup): whether directory is an installation, which is then held as the
// program holds it for its run (HoldInstallation: its lock in lock, the
// saves a crash cut short undone). False, said on stderr with then after the
// reason (e.g. "; nothing restored"), when it is no installation, another
// wrench holds it ("DIR is in use by another wrench; end that one first"),
// the lock cannot be had or a journal cannot be applied. With readOnlyWillDo,
// a file system that cannot be written at all (where no program can save
// either) is taken as it is, without the lock.
bool HoldToolInstallation(const char* tool, const std::string& directory, InstallationLock& lock,
                          const char* then, bool readOnlyWillDo);

// Flushes standard output; when that, or a write before it, failed, says
// "wrench TOOL: standard output cannot be written: REASON" on stderr and
// returns false: a listing that was lost is no success.
bool FinishStandardOutput(const char* tool);

// Whether a tool may put its output at path, written beside it and renamed
// over it: only a name not there yet or a regular file, never a symbolic
// link (not followed), a FIFO, a device, a socket or a folder, and never a
// file of an installation in its folder (IsOwnFileName). False with the
// reason, naming path.
bool MayWriteOutput(const std::string& path, std::string& reason);

}  // namespace wrench::app
