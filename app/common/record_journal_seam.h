// SPDX-License-Identifier: Apache-2.0
// For the crash tests only: a hook called just before each system call by
// which the journal and the record writer change a file or flush one. A test
// stops the process there (or writes part of the bytes first, then stops) to
// see what a crash at that moment leaves. Nothing sets it in the program.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace wrench::app {

enum class JournalBoundary : unsigned char {
    CreateJournal,
    WriteJournal,  // bytes, size: the whole journal, at offset 0
    SyncJournal,
    SyncDirectory,
    WriteRecord,  // bytes, size, offset: the new record
    SyncRecord,
    RemoveJournal,
    RestoreRecord,  // bytes, size, offset: the old bytes put back
    RestoreLength,  // offset: the old length
    SyncRestored,
};

struct JournalStep {
    JournalBoundary boundary;
    int fd;  // the file written or flushed; -1 for a removal
    const char* bytes;
    std::size_t size;
    off_t offset;
};

using JournalStepHook = void (*)(void* context, const JournalStep& step);

// Null (the default) turns the hook off.
void SetJournalStepHook(JournalStepHook hook, void* context);

}  // namespace wrench::app
