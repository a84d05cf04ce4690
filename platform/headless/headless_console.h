// SPDX-License-Identifier: Apache-2.0
// An in-memory console: the cell array a test or a headless run draws into.
#pragma once

#include "platform/cell_grid.h"

namespace wrench::platform {

class HeadlessConsole final : public GridConsole {
  public:
    void writeCells(int first, int count, const ScreenCell* cells) override {
        ++writes_;
        GridConsole::writeCells(first, count, cells);
    }

    // Test conveniences.
    ScreenCell cell(int row, int column) const { return grid().at(row, column); }
    const ScreenCell* cells() const { return grid().cells(); }
    // Counts every writeCells call, to tell that nothing was drawn.
    long writeCount() const { return writes_; }

  private:
    long writes_ = 0;
};

}  // namespace wrench::platform
