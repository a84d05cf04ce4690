// SPDX-License-Identifier: Apache-2.0
// For the tests only: a hook called at each step of "wrench backup" and
// "wrench restore", so that a test can hold the tool there and see what
// another process finds meanwhile (the installation held, a second restore
// or a start of the program refused). Nothing sets it in the program.
#pragma once

namespace wrench::app {

enum class BackupStep : unsigned char {
    Held,      // the installation is the tool's; the saves a crash cut short are undone
    Copied,    // file: copied into the backup folder (a backup, or restore's own)
    Verified,  // restore: every file of the backup matches its sum
    Staged,    // file: written beside its place under a temporary name
    Replaced,  // file: renamed over the old one
    Done,      // the last step before the installation is let go
};

using BackupStepHook = void (*)(void* context, BackupStep step, const char* file);

// Null (the default) turns the hook off.
void SetBackupStepHook(BackupStepHook hook, void* context);

}  // namespace wrench::app
