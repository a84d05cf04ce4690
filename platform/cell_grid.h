// SPDX-License-Identifier: Apache-2.0
// The cells of a text screen held in memory, and the console that is nothing
// but such a store: the headless console is one, the terminal back end is one
// that renders what it holds, and the screen dumps and "formc show" read one.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/console.h"

namespace wrench::platform {

// 25 rows of columns() cells (80 or 40) in a fixed array of kMaxCells; the
// cells of a narrower screen are the first ones of the array.
class CellGrid {
  public:
    explicit CellGrid(ScreenCell blank = ScreenCell{}) { fill(blank); }

    int columns() const { return columns_; }
    // Only the row width changes; the array stays as it is.
    void setColumns(int columns) { columns_ = columns; }
    int cellCount() const { return columns_ * kScreenRows; }

    ScreenCell at(int row, int column) const { return cells_[row * columns_ + column]; }
    ScreenCell* cells() { return cells_; }
    const ScreenCell* cells() const { return cells_; }

    // Runs by cell index (row * columns + column); the caller keeps
    // first + count within kMaxCells.
    void read(int first, int count, ScreenCell* out) const {
        std::copy_n(cells_ + first, count, out);
    }
    void write(int first, int count, const ScreenCell* cells) {
        std::copy_n(cells, count, cells_ + first);
    }
    // Every cell of the array, whatever the width.
    void fill(ScreenCell cell);
    // Rows top + 1 to bottom (from 0) move up one row; row bottom is left blank.
    void scrollUp(int top, int bottom, ScreenCell blank);

    // The whole screen of a console, its width included, and back.
    void copyFrom(const Console& console);
    void copyTo(Console& console) const { console.copyScreenIn(cells_); }

  private:
    ScreenCell cells_[kMaxCells];
    int columns_ = kMaxColumns;
};

// Cells as adapter memory holds them: two bytes each, character then attribute.
void PackCells(const ScreenCell* cells, int count, std::uint8_t* out);
void UnpackCells(const std::uint8_t* bytes, int count, ScreenCell* cells);

// A console whose whole state is in memory: the video mode, the cursor and
// a CellGrid. Every cell written is given back exactly.
class GridConsole : public Console {
  public:
    int videoMode() const override { return mode_; }
    int activePage() const override { return 0; }
    void setVideoMode(int mode) override;
    int columns() const override { return grid_.columns(); }

    CursorPosition cursorPosition() const override { return cursor_; }
    void setCursorPosition(CursorPosition position) override { cursor_ = position; }
    CursorShape cursorShape() const override { return shape_; }
    void setCursorShape(CursorShape shape) override { shape_ = shape; }

    void readCells(int first, int count, ScreenCell* out) const override {
        grid_.read(first, count, out);
    }
    void writeCells(int first, int count, const ScreenCell* cells) override {
        grid_.write(first, count, cells);
    }

    const CellGrid& grid() const { return grid_; }

  private:
    CellGrid grid_;
    int mode_ = kMode80Colour;
    CursorPosition cursor_;
    CursorShape shape_;
};

}  // namespace wrench::platform
