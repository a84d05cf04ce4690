// SPDX-License-Identifier: Apache-2.0
// "wrench backup" and "wrench restore": copies of the installation's data
// files with their SHA-256 sums, and putting such a copy back. Each holds
// the installation as the program does for its run (HoldToolInstallation)
// for its whole work, so neither runs beside the program or the other.
#pragma once

namespace wrench::app {

// Runs "wrench backup" with the arguments after "backup"; the exit status
// (0 done, 2 a usage or installation error or a file that cannot be copied,
// with one line on standard error).
int RunBackupTool(int argc, char** argv);

// Runs "wrench restore" with the arguments after "restore"; the exit status
// (0 done, 2 a usage error, a backup that does not verify, or a directory
// that may not be restored, with nothing changed; or a step that failed,
// said on standard error).
int RunRestoreTool(int argc, char** argv);

}  // namespace wrench::app
