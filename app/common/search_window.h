// SPDX-License-Identifier: Apache-2.0
// The search window of the look-up forms (F2): the clerk types part of a
// text, the window lists the newest records that hold it, and the one
// picked with the arrows and Enter is the one looked up.
#pragma once

#include <cstdint>

#include "app/common/record_search.h"

namespace wrench::app {

class Session;

// The newest matches of one search, at most kCapacity of them, and how many
// there were in all. Matches come in ascending number order; the oldest
// ones give way.
class MatchList {
  public:
    static constexpr int kCapacity = 240;

    void clear() { total_ = 0; }
    void add(const RecordMatch& match);
    int kept() const { return total_ < kCapacity ? static_cast<int>(total_) : kCapacity; }
    std::int64_t total() const { return total_; }
    // i from 0, the newest first.
    const RecordMatch& newest(int i) const;

  private:
    RecordMatch matches_[kCapacity];
    std::int64_t total_ = 0;
};

// What the window searches: the records' name ("work order"), and the
// search, which fills matches (cleared before) or says why it could not.
struct SearchKind {
    const char* records;  // plural, as the title says it: "work orders"
    bool (*search)(const TextNeedle& needle, MatchList& matches, char (&problem)[96]);
};

// Opens the window over the look-up form and runs it; the number picked,
// or 0 when Esc closed it (or its form is missing, which row 25 says). The
// matches are kept in the session's list.
std::int32_t RunSearchWindow(Session& session, const SearchKind& kind);

}  // namespace wrench::app
