// SPDX-License-Identifier: Apache-2.0
// A test file layer that knows what a power cut leaves. Linked into a test
// binary, it stands between the code under test and the C library for the
// files directly in one folder (the test installation): open (with O_CREAT,
// O_TRUNC), creat, write, pwrite, writev, pwritev, ftruncate, truncate,
// rename, renameat, unlink, unlinkat, close, fsync, fdatasync, sync and
// syncfs are taken by symbols of the same names in this binary, which pass
// each call on to the system and, while a recording runs, write down every
// change it made to the folder in order. A call on the folder's files that
// the model cannot follow (a link, a folder made in it, a stream opened for
// writing, a write through a descriptor it did not see opened) is written
// down as a problem for the test to fail on.
//
// The model of the disk: a file's bytes and length reach it only through an
// fsync or fdatasync of that file (or a sync); the folder's names (a create,
// a rename, an unlink) only through an fsync of the folder. Until then each
// may or may not have reached it: the folder's changes in the order made
// (any prefix of them), a file's writes in any subset, and a write only in
// part: its first k 512-byte sectors (counted from the file's start). A
// write that lengthens the file may also have left the new length with
// only its first k sectors of bytes, the rest NULs (the length is metadata,
// the bytes data). An fsync of a file never makes its name last. No flush of
// the test binary reaches the real disk, recorded or not: a test needs no
// durability of its own, and the disk's speed is not the test's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wrench::powerloss {

enum class ChangeKind : unsigned char {
    Create,      // name made for a new file (folder)
    Rename,      // name -> to (folder)
    Unlink,      // name removed (folder)
    Write,       // bytes at offset of file
    Truncate,    // file cut or lengthened to offset
    SyncFile,    // fsync or fdatasync of file
    SyncFolder,  // fsync of the folder
    SyncAll,     // sync() or syncfs()
};

struct Change {
    ChangeKind kind = ChangeKind::Write;
    int file = -1;  // the model file (an inode) written, cut, made or flushed
    std::string name, to;
    std::int64_t offset = 0;
    std::string bytes;
    // A flush the layer took away: it answered 0 and made nothing last.
    bool dropped = false;
    int sync = -1;     // a flush's number among the recording's flushes
    std::string call;  // as messages name it: "pwrite wo.dat 830 bytes at 1686"
};

bool ChangesNames(ChangeKind kind);
bool IsSync(ChangeKind kind);

// A folder as the disk holds it: each regular file's name and bytes.
using Files = std::map<std::string, std::string>;

struct Recording {
    std::string folder;
    Files before;                        // the folder when the recording began
    std::map<std::string, int> names;    // its names then -> model file
    std::vector<std::string> contents;   // model file -> its bytes then (new files: none)
    std::vector<std::string> fileNames;  // model file -> a name it had, for messages
    std::vector<Change> changes;         // in order: each is one call
    std::vector<std::string> problems;   // calls the model cannot follow
    int syncs = 0;                       // the flushes among the changes

    // Every change on a line, each flush with the changes it made last.
    std::string trace() const;
};

// Starts writing down the changes to the files directly in folder (the
// folder's regular files as they are now are the disk's). With dropSync
// N >= 0, the Nth flush of the recording (from 0) answers 0 and makes
// nothing last: a save with one flush taken away.
void StartRecording(const std::string& folder, int dropSync = -1);
Recording StopRecording();

// How a power cut state came about, for messages.
struct PowerCutState {
    Files files;
    std::string how;
};

struct StateCount {
    std::size_t built = 0;     // states made, before equal ones were merged
    std::size_t distinct = 0;  // the states returned
    bool capped = false;       // more than the limit: none returned
};

// Every folder a power cut could leave after the first calls changes of
// recording, equal ones merged, in a fixed order: the folder's names as its
// last flush left them, then each prefix of its later name changes (a
// folder's changes reach the disk in order); for each file named, its bytes
// as its last flush left them with each subset of its later changes applied
// in the order made (a prefix-ordered subset being one of them), each change
// of the subset whole or torn at a sector boundary: its first k sectors
// (and, for a write that lengthens the file, the new length with only the
// first k of its sectors, NULs after). Files are chosen independently of one
// another. More than limit states (before merging) returns none, with
// capped set.
std::vector<PowerCutState> StatesAfter(const Recording& recording, std::size_t calls,
                                       StateCount& count, std::size_t limit = 20000);

}  // namespace wrench::powerloss
