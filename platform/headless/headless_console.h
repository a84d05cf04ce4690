// An in-memory console: the cell array a test or a headless run draws into.
#pragma once

#include "platform/console.h"

namespace wrench::platform {

class HeadlessConsole final : public Console {
  public:
    HeadlessConsole();

    int videoMode() const override { return mode_; }
    int activePage() const override { return 0; }
    void setVideoMode(int mode) override;
    int columns() const override { return columns_; }

    CursorPosition cursorPosition() const override { return cursor_; }
    void setCursorPosition(CursorPosition position) override { cursor_ = position; }
    CursorShape cursorShape() const override { return shape_; }
    void setCursorShape(CursorShape shape) override { shape_ = shape; }

    void readCells(int first, int count, ScreenCell* out) const override;
    void writeCells(int first, int count, const ScreenCell* cells) override;

    // Test conveniences.
    ScreenCell cell(int row, int column) const { return cells_[row * columns_ + column]; }
    const ScreenCell* cells() const { return cells_; }
    // Counts every writeCells call, to tell that nothing was drawn.
    long writeCount() const { return writes_; }

  private:
    int mode_ = kMode80Colour;
    int columns_ = 80;
    CursorPosition cursor_;
    CursorShape shape_;
    long writes_ = 0;
    ScreenCell cells_[kMaxCells];
};

}  // namespace wrench::platform
