// SPDX-License-Identifier: Apache-2.0
// The undo journal of the record files (wo.dat, inv.dat, 40000.dat). A save
// first puts the bytes it will overwrite (or the file's old length, for a
// record past the end), their place and a checksum into FILE-journal beside
// the data file and flushes it; only then is the record written and flushed,
// and the journal removed. A journal found later belongs to a save that was
// stopped: rolling it back gives the data file its old record exactly. A
// journal whose checksum fails was never complete, so its save never began
// to write: it is removed and the data file left as it is.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "app/common/file_names.h"

namespace wrench::app {

// The files the journal guards, in the installation directory.
inline constexpr const char* kJournalledFiles[] = {kWorkOrderFile, kServiceInvoiceFile,
                                                   kStandaloneInvoiceFile};

// Appended to a data file's name to name its journal.
inline constexpr const char kJournalSuffix[] = "-journal";

enum class RecordWriteFault : unsigned char {
    None,
    Journal,     // the journal could not be made, so nothing was written (error)
    Write,       // the record's write failed (error); the old record is back
    ShortWrite,  // only some bytes went out (written); the old record is back
    Sync,        // the record's flush failed (error); the old record is back
    // The record is written and flushed and its journal gone, but the flush
    // of the folder after the removal failed (error): the save holds, only
    // its reaching the disk is not confirmed. Writing it again would make a
    // second record.
    Unconfirmed,
    Occupied,  // a new record's place holds a record already: nothing was written
};

struct RecordWriteResult {
    RecordWriteFault fault = RecordWriteFault::None;
    int error = 0;
    long written = 0;
    // After a failed write: false when the old record could not be put back;
    // the journal then stays for the next start to roll back.
    bool undone = true;
};

// Where a record may go.
enum class RecordPlace : unsigned char {
    Any,    // an edit: the record standing there is replaced
    Blank,  // a new record: only past the end of the file, or over nothing but
            // NULs and blanks (a gap); a record there already is Occupied
};

// Writes size bytes at offset of the file open in fd (named path, its
// journal beside it) under the journal, flushing each step. A file that is
// not a regular one (a device) has no record to keep: it is written and
// flushed without a journal. A failed or short write or flush puts the old
// bytes back at once. size is at most kLongestJournalledRecord.
inline constexpr std::size_t kLongestJournalledRecord = 4096;
RecordWriteResult WriteRecordUnderJournal(int fd, const char* path, const char* bytes,
                                          std::size_t size, off_t offset,
                                          RecordPlace place = RecordPlace::Any);

// The reason of a RecordWriteResult's or a roll-back's error for a message:
// the system's text, or what stood at a journal's name instead of a file.
const char* RecordWriteReason(int error);

enum class RollBack : unsigned char {
    Nothing,    // no journal
    Undone,     // the stopped save was undone
    Discarded,  // an incomplete journal was removed; the data file is as it was
    Failed,     // the journal could not be applied (error); it stays
};

// Rolls back the journal of the data file at path, if there is one. A
// symbolic link, a FIFO or a device at the journal's name is never followed
// or waited on: the roll-back fails (error says which, see
// RecordWriteReason) and leaves it there.
RollBack RollBackJournal(const char* path, int& error);

struct JournalReport {
    int undone = 0;
    int discarded = 0;
    int failed = 0;
    // One line (at most 80 characters) when a save was undone or a journal
    // could not be applied; empty otherwise.
    char text[81] = {};
};

// Rolls back every journal of the record files in directory. Only a program
// that holds the installation's lock may call this (a running program owns
// its journals); tools call RecoverInstallation (installation_lock.h).
// False when a journal could not be applied: the installation must not be
// used then.
bool RollBackJournals(const char* directory, JournalReport& report);

}  // namespace wrench::app
