#include "platform/teletype.h"

#include <cstring>

#include "platform/cell_grid.h"

namespace wrench::platform {

void Teletype::write(const char* text) {
    write(text, std::strlen(text));
}

void Teletype::write(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) put(static_cast<std::uint8_t>(text[i]));
    console_.present();
}

void Teletype::put(std::uint8_t character) {
    CursorPosition at = console_.cursorPosition();
    switch (character) {
        case '\r':
            at.column = 0;
            console_.setCursorPosition(at);
            return;
        case '\n':
            newLine();
            return;
        case '\b':
            if (at.column > 0) --at.column;
            console_.setCursorPosition(at);
            return;
        case '\a':
            return;
        default:
            break;
    }
    ScreenCell cell{character, kAttribute};
    console_.writeCells(at.row * console_.columns() + at.column, 1, &cell);
    if (++at.column >= console_.columns()) {
        newLine();
    } else {
        console_.setCursorPosition(at);
    }
}

void Teletype::newLine() {
    CursorPosition at = console_.cursorPosition();
    at.column = 0;
    if (at.row + 1 >= kScreenRows) {
        scrollUp();
        at.row = kScreenRows - 1;
    } else {
        ++at.row;
    }
    console_.setCursorPosition(at);
}

void Teletype::scrollUp() {
    CellGrid screen;
    screen.copyFrom(console_);
    screen.scrollUp(0, kScreenRows - 1, {0x20, kAttribute});
    screen.copyTo(console_);
}

std::size_t Teletype::readLine(char* buffer, std::size_t capacity) {
    std::size_t length = 0;
    for (;;) {
        console_.present();
        RawKey key = keyboard_.readKey();
        if (key.kind == RawKey::Kind::Break) {
            interrupts_.raiseBreak();
            continue;
        }
        std::uint8_t c = key.event.character;
        if (c == '\r' || c == '\n') break;
        if (c == '\b') {
            if (length > 0) {
                --length;
                write("\b \b", 3);
            }
            continue;
        }
        if (c < 0x20 || length + 1 >= capacity) continue;
        buffer[length++] = static_cast<char>(c);
        put(c);
    }
    if (capacity > 0) buffer[length] = 0;
    write("\r\n", 2);
    return length;
}

}  // namespace wrench::platform
