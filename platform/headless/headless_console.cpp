/*
 * Keeps the screen as one in-memory array of cells, which reads and writes copy runs out of and
 * into.
 */
#include "platform/headless/headless_console.h"

#include <algorithm>
#include <iterator>

namespace wrench::platform {

HeadlessConsole::HeadlessConsole() {
    std::fill(std::begin(cells_), std::end(cells_), ScreenCell{});
}

void HeadlessConsole::setVideoMode(int mode) {
    mode_ = mode;
    columns_ = (mode == 0 || mode == 1) ? 40 : 80;
    // Blanks the whole array in either width, not just the 25 * 40 = 1000 cells in use.
    std::fill(std::begin(cells_), std::end(cells_), ScreenCell{});
    cursor_ = {};
}

void HeadlessConsole::readCells(int first, int count, ScreenCell* out) const {
    std::copy_n(cells_ + first, count, out);
}

void HeadlessConsole::writeCells(int first, int count, const ScreenCell* cells) {
    ++writes_;
    std::copy_n(cells, count, cells_ + first);
}

}  // namespace wrench::platform
