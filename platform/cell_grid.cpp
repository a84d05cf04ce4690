// SPDX-License-Identifier: Apache-2.0
#include "platform/cell_grid.h"

#include <algorithm>
#include <iterator>

namespace wrench::platform {

void CellGrid::fill(ScreenCell cell) {
    std::fill(std::begin(cells_), std::end(cells_), cell);
}

void CellGrid::scrollUp(int top, int bottom, ScreenCell blank) {
    if (bottom < top) return;
    ScreenCell* first = cells_ + top * columns_;
    ScreenCell* last = cells_ + bottom * columns_;
    // The ranges overlap, which a forward copy to lower addresses allows. With top 2 and bottom 4,
    // rows 3 and 4 land in 2 and 3; top equal to bottom copies nothing and only blanks.
    std::copy(first + columns_, last + columns_, first);
    std::fill(last, last + columns_, blank);
}

void CellGrid::copyFrom(const Console& console) {
    columns_ = console.columns();
    // A 40-column console overwrites just the first 1000 cells; the rest keep their old contents.
    console.copyScreenOut(cells_);
}

// The caller provides 2 * count bytes, 4000 for a full 80-column screen.
void PackCells(const ScreenCell* cells, int count, std::uint8_t* out) {
    for (int i = 0; i < count; ++i) {
        out[2 * i] = cells[i].character;
        out[2 * i + 1] = cells[i].attribute;
    }
}

void UnpackCells(const std::uint8_t* bytes, int count, ScreenCell* cells) {
    for (int i = 0; i < count; ++i) cells[i] = {bytes[2 * i], bytes[2 * i + 1]};
}

void GridConsole::setVideoMode(int mode) {
    mode_ = mode;
    grid_.setColumns(ColumnsOfMode(mode));
    grid_.fill(ScreenCell{});
    // Back to row 0, column 0; the cursor's shape survives the mode change.
    cursor_ = {};
}

}  // namespace wrench::platform
