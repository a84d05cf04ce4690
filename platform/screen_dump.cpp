#include "platform/screen_dump.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace wrench::platform {

namespace {

bool WriteFile(const char* path, const void* data, std::size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

bool WriteCellsDump(const Console& console, const char* path) {
    ScreenCell cells[kMaxCells];
    console.copyScreenOut(cells);
    unsigned char bytes[kMaxCells * 2];
    const int count = console.columns() * kScreenRows;
    for (int i = 0; i < count; ++i) {
        bytes[2 * i] = cells[i].character;
        bytes[2 * i + 1] = cells[i].attribute;
    }
    return WriteFile(path, bytes, static_cast<std::size_t>(count) * 2);
}

std::string ScreenText(const Console& console) {
    ScreenCell cells[kMaxCells];
    console.copyScreenOut(cells);
    std::string text;
    const int columns = console.columns();
    for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < columns; ++column)
            AppendUtf8(text, Cp437ToUnicode(cells[row * columns + column].character));
        text.push_back('\n');
    }
    return text;
}

bool WriteScreenDump(const Console& console, const char* path) {
    std::string text = ScreenText(console);
    return WriteFile(path, text.data(), text.size());
}

}  // namespace wrench::platform
