// SPDX-License-Identifier: Apache-2.0
#include "platform/screen_dump.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace wrench::platform {

namespace {

// Copies the live console into a local CellGrid and turns it into bytes for a file, either packed
// cells or UTF-8 text. The console overload of ScreenText takes that copy and hands it to the grid
// overload. Both dumps end in WriteFile, whose result they return.
bool WriteFile(const char* path, const void* data, std::size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    // fclose is called first so that the file is closed even after a short write; buffered bytes
    // may fail only then.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

bool WriteCellsDump(const Console& console, const char* path) {
    CellGrid screen;
    screen.copyFrom(console);
    unsigned char bytes[kMaxCells * 2];
    PackCells(screen.cells(), screen.cellCount(), bytes);
    return WriteFile(path, bytes, static_cast<std::size_t>(screen.cellCount()) * 2);
}

std::string ScreenText(const CellGrid& screen) {
    std::string text;
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < screen.columns(); ++column)
            AppendUtf8(text, Cp437ToUnicode(screen.at(row, column).character));
        text.push_back('\n');
    }
    return text;
}

std::string ScreenText(const Console& console) {
    CellGrid screen;
    screen.copyFrom(console);
    return ScreenText(screen);
}

bool WriteScreenDump(const Console& console, const char* path) {
    std::string text = ScreenText(console);
    return WriteFile(path, text.data(), text.size());
}

}  // namespace wrench::platform
