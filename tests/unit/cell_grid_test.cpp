// SPDX-License-Identifier: Apache-2.0
// The cell store every console and screen dump shares.
#include "platform/cell_grid.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_console.h"
#include "platform/screen_dump.h"

namespace wrench {
namespace {

using platform::CellGrid;
using platform::ScreenCell;

// Row r holds the letter 'a' + r in every cell.
void LetterRows(CellGrid& grid) {
    // Cells are addressed by one running number, so the row start depends on the grid's width: row
    // 1 begins at 40 on a narrow grid.
    for (int row = 0; row < platform::kScreenRows; ++row) {
        for (int column = 0; column < grid.columns(); ++column) {
            const ScreenCell cell{static_cast<std::uint8_t>('a' + row), 0x07};
            grid.write(row * grid.columns() + column, 1, &cell);
        }
    }
}

// Two letters stand for each row. The last column is read as well, so a scroll that moves too few
// columns shows up.
std::string FirstAndLastOfEachRow(const CellGrid& grid) {
    std::string letters;
    for (int row = 0; row < platform::kScreenRows; ++row) {
        letters += static_cast<char>(grid.at(row, 0).character);
        letters += static_cast<char>(grid.at(row, grid.columns() - 1).character);
    }
    return letters;
}

TEST(CellGrid, ScrollingMovesOnlyTheRowsOfItsRegionAtTheGridsWidth) {
    for (int columns : {platform::kMaxColumns, platform::kNarrowColumns}) {
        CellGrid grid;
        grid.setColumns(columns);
        LetterRows(grid);
        // Rows 2 to 4 hold c, d and e; afterwards they hold d, e and blanks, while b above and f
        // below stay. Twelve letters cover the first six rows.
        grid.scrollUp(2, 4, {' ', 0x1E});
        const std::string rows = FirstAndLastOfEachRow(grid);
        EXPECT_EQ(rows.substr(0, 12), "aabbddee  ff") << columns;
        EXPECT_EQ(grid.at(4, columns - 1), (ScreenCell{' ', 0x1E})) << columns;
        EXPECT_EQ(grid.at(24, 0).character, 'y') << columns;
    }
}

TEST(CellGrid, ACopyOfANarrowConsoleKeepsItsWidthInTheDumps) {
    platform::HeadlessConsole console;
    console.setVideoMode(platform::kMode40Colour);
    const ScreenCell cell{'x', 0x07};
    // On 40 columns cell 41 is row 1, column 1.
    console.writeCells(platform::kNarrowColumns + 1, 1, &cell);
    CellGrid grid;
    grid.copyFrom(console);
    EXPECT_EQ(grid.columns(), platform::kNarrowColumns);
    EXPECT_EQ(grid.at(1, 1).character, 'x');
    const std::string text = platform::ScreenText(console);
    // Each row gives its 40 characters and one more that ends it, so row 1 starts at offset 41 of
    // the text.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(platform::kScreenRows * 41));
    EXPECT_EQ(text.substr(41, 3), " x ");
}

}  // namespace
}  // namespace wrench
