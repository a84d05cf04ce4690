// SPDX-License-Identifier: Apache-2.0
// The printer stream: the bytes of one job gather in memory, and a flush
// sends them to the destination chosen at start-up.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace wrench::platform {

// The printer stream: bytes gather into the current job; flush ends the job.
// A job not flushed when the printer is destroyed is dropped.
class Printer {
  public:
    virtual ~Printer() = default;

    // Never fails: the job is kept in memory until the flush.
    virtual void write(const char* bytes, std::size_t size) = 0;
    void write(const char* text);

    // Ends the job and sends it to the destination; false with a one-line
    // reason in error. The job is ended either way (a failed job is dropped).
    // An empty job sends nothing and succeeds. No allocation is promised here.
    virtual bool flush(std::string& error) = 0;
};

// The destination as --printer or WRENCH_PRINTER give it:
// - a file path: each job's bytes are appended (open, write, fsync, close);
// - "|command": each job is piped to the command, whose words (split on blanks)
//   are run directly, never through a shell; its output is discarded;
// - empty: the spool folder "print/", one NNNN.prn per job, NNNN going on from
//   the highest number there (from 0001), the folder made when missing.
// A relative path is taken from the current directory at this call. Bytes go
// out unchanged. Returns nullptr with a one-line reason in error when the
// destination cannot be used (no command after '|', a file that cannot be
// written).
std::unique_ptr<Printer> OpenPrinter(std::string_view destination, std::string& error);

// Called with the path of each spool job once written and closed.
using SpoolHook = void (*)(void* context, const char* prnPath);

// Sets the hook of a spool printer (nullptr takes it away); on any other
// printer it does nothing. The context must outlive the printer's flushes.
void SetSpoolHook(Printer& spoolPrinter, SpoolHook hook, void* context);

}  // namespace wrench::platform
