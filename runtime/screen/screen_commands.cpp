// SPDX-License-Identifier: Apache-2.0
#include "runtime/screen/screen_commands.h"

#include <algorithm>
#include <cstdio>

#include "runtime/command/arguments.h"

namespace wrench::runtime {

namespace {

// The last row that scrolls: the message line never does.
constexpr int kLastScrollRow = kMessageRow - 1;

// Rows and columns count from 0; top and bottom both belong to the area, and width is in cells
// from left.
struct ScrollArea {
    int top, left, bottom, width;
};

// Rows and columns arrive from 1; what lies outside the screen is brought in.
ScrollArea ReadScrollArea(CommandState& state, Device& device, int position) {
    int values[4];
    for (int& value : values) {
        value = ParseNumber(state, position) - 1;
        position = NextArgument(state, position);
    }
    ScrollArea area{values[0], values[1], values[2], 0};
    area.bottom = std::min(area.bottom, kLastScrollRow);
    // A bottom at or above the top stretches the area up to the first row: rows 10 and 5 become 9
    // and 4 and give rows 0 to 4.
    if (area.bottom <= area.top) area.top = 0;
    area.top = std::max(area.top, 0);
    area.left = std::clamp(area.left, 0, device.columns() - 1);
    // The fourth number is the right column, itself included: columns 5 and 10 give width 6. A
    // right edge before the left one wraps in the byte: 10 and 5 give -4, thus 252, which is more
    // than 80 columns, so 2 is used.
    int width = static_cast<std::uint8_t>(values[3] - values[1] + 1);
    if (width == 0 || width > device.columns()) width = 2;
    area.width = std::min(width, device.columns() - area.left);
    return area;
}

// Moves the rows of the area by one (up: +1 means row r takes row r+1), keeps
// the row the scroll would vacate, and puts that row back afterwards.
void ScrollKeepingEdgeRow(Device& device, const ScrollArea& area, bool up) {
    // ReadScrollArea() leaves bottom smaller than top only when bottom is negative, as when the
    // bottom row is 0 and becomes -1; no row is left to move then.
    if (area.bottom < area.top || area.bottom < 0) return;
    const int columns = device.columns();
    const int keptRow = up ? area.bottom : area.top;
    ScreenCell kept[platform::kMaxColumns];
    device.readCells(keptRow * columns + area.left, area.width, kept);

    ScreenCell row[platform::kMaxColumns];
    if (up) {
        // Each row must be read before it is overwritten, so the copy starts at the top: rows A,
        // B, C become B, C, C. Starting at the bottom would spread C over all three.
        for (int r = area.top; r < area.bottom; ++r) {
            device.readCells((r + 1) * columns + area.left, area.width, row);
            device.writeCells(r * columns + area.left, area.width, row);
        }
    } else {
        for (int r = area.bottom; r > area.top; --r) {
            device.readCells((r - 1) * columns + area.left, area.width, row);
            device.writeCells(r * columns + area.left, area.width, row);
        }
    }
    device.writeCells(keptRow * columns + area.left, area.width, kept);
}

}  // namespace

void CommandScrollUp(CommandState& state, Device& device, int position) {
    ScrollKeepingEdgeRow(device, ReadScrollArea(state, device, position), true);
}

void CommandScrollDown(CommandState& state, Device& device, int position) {
    ScrollKeepingEdgeRow(device, ReadScrollArea(state, device, position), false);
}

void CommandMode(CommandState& state, Device& device, int position) {
    if (state.line[position] == kEndMark) {
        char digits[16];
        const int number = device.monochrome() ? 3 : device.modeNumber();
        std::snprintf(digits, sizeof digits, "%d\r", number);
        state.reply.append(digits);
        return;
    }
    // A monochrome device answers the query above with 3 and drops a new number unread.
    if (device.monochrome()) return;
    const int number = ParseNumber(state, position);
    device.setModeNumber(number);
    // Only 1 selects the 40-column mode; any other number gives 80 columns, though setModeNumber()
    // receives it as parsed.
    device.platform().console.setVideoMode(number == 1 ? platform::kMode40Colour
                                                       : platform::kMode80Colour);
}

void CommandBlankMarkers(CommandState&, Device& device, int) {
    device.blankZeroCells();
}

}  // namespace wrench::runtime
