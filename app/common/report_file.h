// SPDX-License-Identifier: Apache-2.0
// A report file built whole: the bytes gather in a buffer and go into a new
// file beside the report's place, which is flushed and renamed over the
// place once the report is complete. A report that could not be written
// leaves what stood at its place (the old report, or nothing) and no file
// beside it, never a part of a report.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/descriptor.h"

namespace wrench::app {

class ReportWriter {
  public:
    // name is a plain name in the current directory and lives as long as
    // the writer; capacity is the most a caller asks room for at once.
    ReportWriter(const char* name, std::size_t capacity);
    // A report not finished is taken back: its file beside goes.
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // A place for up to count more bytes, the buffer written out first when
    // it lacks the room; the caller then says how many it used. Once a
    // write failed the bytes still gather but go nowhere.
    char* room(std::size_t count);
    void used(std::size_t count) { used_ += count; }

    // Writes the rest, flushes, and puts the report at its place; false,
    // with the reason in error() (for platform::HostFileReason), when any
    // step failed or failed before.
    bool finish();

    const char* name() const { return name_; }
    int error() const { return error_; }

  private:
    void writeOut();
    void takeBack();

    const char* name_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    char beside_[64] = {};  // the file the report is built in
    int error_ = 0;
    platform::Descriptor file_;  // opened after the two above are set
    bool finished_ = false;
};

}  // namespace wrench::app
