// SPDX-License-Identifier: Apache-2.0
// The two screen dumps of a headless run.
#pragma once

#include <string>

#include "platform/cell_grid.h"
#include "platform/console.h"

namespace wrench::platform {

// columns x 25 cells, two bytes each (character, attribute), row by row.
bool WriteCellsDump(const Console& console, const char* path);
// 25 lines of UTF-8, code page 437 glyphs, character 0 as a blank.
std::string ScreenText(const CellGrid& screen);
std::string ScreenText(const Console& console);
bool WriteScreenDump(const Console& console, const char* path);

}  // namespace wrench::platform
