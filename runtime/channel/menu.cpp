// SPDX-License-Identifier: Apache-2.0
#include "runtime/channel/menu.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/ascii_case.h"
#include "runtime/command/arguments.h"

namespace wrench::runtime {

namespace {

// A menu's items stand above the message line.
constexpr int kMenuRows = kMessageRow;
// ORed into the highlight attribute for the two marker cells only, so the ends of an item blink
// while its text stays steady.
constexpr std::uint8_t kBlinkBit = 0x80;

// Lower-case letters do not count, so "open File" answers to F. Typed letters are folded to upper
// case before they are compared.
bool IsHotCharacter(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// The first cell from column on (below end) whose character is 0, the
// marker of an item, or end. Four cells are looked at a time: a screen is
// mostly cells without one.
int NextMarker(const ScreenCell* cells, int column, int end) {
    // The masks below need two-byte cells with the character first; any other layout would make
    // them test attributes.
    static_assert(sizeof(ScreenCell) == 2 && offsetof(ScreenCell, character) == 0);
    constexpr std::uint64_t kCharacters = 0x00FF00FF00FF00FFULL;  // little-endian cells
    // With the attributes masked off, each 16-bit lane holds one character. Subtracting 1 sets a
    // lane's top bit if the lane was 0: 0x0041 gives 0x0040, 0x0000 gives 0xFFFF. A borrow can
    // also flag a lane above a real 0, so the test only tells that a marker is among the four, and
    // the single-cell loop finds which.
    constexpr std::uint64_t kLow = 0x0001000100010001ULL;
    constexpr std::uint64_t kHigh = 0x8000800080008000ULL;
    if constexpr (std::endian::native == std::endian::little) {
        while (column + 4 <= end) {
            std::uint64_t four = 0;
            std::memcpy(&four, cells + column, sizeof four);
            const std::uint64_t characters = four & kCharacters;
            if (((characters - kLow) & ~characters & kHigh) != 0) break;
            column += 4;
        }
    }
    while (column < end && cells[column].character != 0) ++column;
    return column;
}

// Reads one item whose opening marker stands at (row, column) of the copy;
// false when the row ends before a closing marker.
bool ReadItem(ScreenCell* copy, int columns, int row, int column, MenuItem& item, int& closing) {
    ScreenCell* cells = copy + row * columns;
    std::uint8_t hot = ' ';
    bool hotFound = false;
    for (int c = column + 1; c < columns; ++c) {
        // Past the hot character only the closing marker matters.
        if (hotFound) c = NextMarker(cells, c, columns);
        // NextMarker can return columns, and the loop condition is not tested again before
        // cells[c] is read.
        if (c == columns) break;
        if (cells[c].character == 0) {
            closing = c;
            cells[c].character = ' ';  // in the copy only: it must not open another item
            item.hot = hot;
            // Rows and columns are stored from 1, and the column is that of the opening marker,
            // not of the text.
            item.row = static_cast<std::uint8_t>(row + 1);
            item.column = static_cast<std::uint8_t>(column + 1);
            // Counts the text cells between the markers: markers in cells 10 and 15 give column 11
            // and width 4. Two adjacent markers give 0, which is stored as 1.
            const int width = c - column - 1;
            item.width = static_cast<std::uint8_t>(width > 0 ? width : 1);
            return true;
        }
        if (!hotFound && IsHotCharacter(cells[c].character)) {
            hot = cells[c].character;
            hotFound = true;
        }
    }
    return false;
}

// Shifted digits, "_" and ";" become what their keys mean; letters are folded.
std::uint8_t MapMenuCharacter(std::uint8_t c) {
    return platform::AsciiUpper(MapShiftedCharacter(c));
}

// Turns the 1-based place into a cell index from 0: row 3, column 11 on 80 columns is 2 * 80 + 10
// = 170, the opening marker's cell.
int ItemFirstCell(const MenuItem& item, int columns) {
    return (item.row - 1) * columns + item.column - 1;
}

// Keeps the cells of the current item, both markers included (hence width + 2), with their place,
// so that they can be put back after current has changed.
void SaveUnderHighlight(MenuState& menu, const Device& device) {
    const MenuItem& item = menu.items[menu.current];
    menu.savedFirst = ItemFirstCell(item, device.columns());
    menu.savedCount = item.width + 2;
    device.readCells(menu.savedFirst, menu.savedCount, menu.saved);
}

// The highlight: markers replaced (arrows, or 0 to leave the item marked)
// in the blinking highlight attribute, text cells in the highlight attribute.
void DrawHighlight(MenuState& menu, Device& device, bool arrows) {
    // Must come before the write. Saving cells that are already highlighted would make the
    // highlight permanent, with its arrows in place of the markers.
    SaveUnderHighlight(menu, device);
    ScreenCell cells[platform::kMaxColumns + 2];
    std::memcpy(cells, menu.saved, sizeof(ScreenCell) * menu.savedCount);
    const std::uint8_t blinking = menu.highlightAttribute | kBlinkBit;
    // Without arrows a 0 is written, so the item is still bounded by markers and a later
    // BuildMenuTable finds it again.
    cells[0] = {arrows ? menu.leftArrow : std::uint8_t{0}, blinking};
    for (int i = 1; i <= menu.items[menu.current].width; ++i)
        cells[i].attribute = menu.highlightAttribute;
    cells[menu.savedCount - 1] = {arrows ? menu.rightArrow : std::uint8_t{0}, blinking};
    device.writeCells(menu.savedFirst, menu.savedCount, cells);
}

// Uses the saved place, not menu.current, and brings back the 0 markers that the arrows covered.
void PutBackUnderHighlight(const MenuState& menu, Device& device) {
    device.writeCells(menu.savedFirst, menu.savedCount, menu.saved);
}

// With 5 items, 3 gives 3, while 0 and 6 give 1. The callers leave early on an empty table, where
// item 1 would not exist.
int ChooseFirstItem(const MenuState& menu, std::uint16_t n) {
    return (n == 0 || n > menu.count) ? 1 : n;
}

// How a key ends or moves the menu.
struct Outcome {
    // Stay and Move keep the menu running, except that a Move ends it in step mode. Choice ends it
    // with an item number in the reply, NoChoice without one.
    enum class Kind { Stay, Move, Choice, NoChoice };
    Outcome() = default;
    // Copies exactly three characters, so a name must have at least three; the fourth byte stays 0
    // and ends the string.
    Outcome(Kind k, std::string_view n) : kind(k) { std::memcpy(name, n.data(), 3); }
    Kind kind = Kind::Stay;
    char name[4] = {kEnterName[0], kEnterName[1], kEnterName[2], 0};
};

struct Position {
    int row, column;
};

// A strict order: of two equal places neither is before the other. The row-order searches rely on
// this to settle ties.
bool Before(Position a, Position b) {
    return a.row < b.row || (a.row == b.row && a.column < b.column);
}

Position PositionOf(const MenuItem& item) {
    return {item.row, item.column};
}

// Turns a movement into a new menu.current and an Outcome, without drawing anything. At an edge,
// end mode leaves current alone and reports "DER" or "PRE"; otherwise the movement wraps round.
// The table must hold at least one item and current must be one of them.
class MenuMover {
  public:
    MenuMover(MenuState& menu) : menu_(menu) {}

    Outcome next() {
        if (menu_.current < menu_.count) return moveTo(menu_.current + 1);
        return menu_.endMode ? end("DER") : moveTo(1);
    }
    Outcome previous() {
        if (menu_.current > 1) return moveTo(menu_.current - 1);
        return menu_.endMode ? end("PRE") : moveTo(menu_.count);
    }
    Outcome last() { return moveTo(menu_.count); }

    // In (row, column) order; on equal places the later item wins.
    Outcome nextInRowOrder() {
        const Position here = PositionOf(menu_.items[menu_.current]);
        // One pass finds both the nearest place after this one and the smallest of all, which
        // serves for the wrap. With items at (2,1), (2,40) and (3,1), the search from (2,40) gives
        // (3,1), and from (3,1) it wraps to (2,1).
        int best = 0, smallest = 0;
        for (int i = 1; i <= menu_.count; ++i) {
            const Position p = PositionOf(menu_.items[i]);
            if (Before(here, p) && (best == 0 || !Before(PositionOf(menu_.items[best]), p)))
                best = i;
            if (smallest == 0 || !Before(PositionOf(menu_.items[smallest]), p)) smallest = i;
        }
        if (best != 0) return moveTo(best);
        return menu_.endMode ? end("DER") : moveTo(smallest);
    }
    Outcome previousInRowOrder() {
        const Position here = PositionOf(menu_.items[menu_.current]);
        // The mirror of nextInRowOrder: best is the greatest place before this one, greatest the
        // one to wrap to.
        int best = 0, greatest = 0;
        for (int i = 1; i <= menu_.count; ++i) {
            const Position p = PositionOf(menu_.items[i]);
            if (Before(p, here) && (best == 0 || !Before(p, PositionOf(menu_.items[best]))))
                best = i;
            if (greatest == 0 || !Before(p, PositionOf(menu_.items[greatest]))) greatest = i;
        }
        if (best != 0) return moveTo(best);
        return menu_.endMode ? end("PRE") : moveTo(greatest);
    }

    Outcome above() {
        const MenuItem& here = menu_.items[menu_.current];
        int row = nearestRow(here.row, -1);
        if (row == 0) {
            if (menu_.endMode) return end("PRE");
            // No item stands lower than kMenuRows, so searching upwards from one row below it
            // gives the lowest row in use.
            row = nearestRow(kMenuRows + 1, -1);
        }
        // From the rightmost item leftwards, the first starting left of our end.
        int found = 0, leftmost = 0;
        for (int i = 1; i <= menu_.count; ++i) {
            const MenuItem& item = menu_.items[i];
            if (item.row != row) continue;
            // For an item at column 20 with width 5, the limit is 25: of items at 10, 22 and 30 in
            // the row above, the one at 22 is taken. If all start further right, the leftmost is
            // taken.
            if (item.column < here.column + here.width &&
                (found == 0 || item.column > menu_.items[found].column))
                found = i;
            if (leftmost == 0 || item.column < menu_.items[leftmost].column) leftmost = i;
        }
        return moveTo(found != 0 ? found : leftmost);
    }

    Outcome below() {
        const MenuItem& here = menu_.items[menu_.current];
        int row = nearestRow(here.row, +1);
        if (row == 0) {
            if (menu_.endMode) return end("DER");
            // Still reported as a Move, so in step mode the key ends the command even though the
            // item is the same.
            if (allOnOneRow()) return moveTo(menu_.current);
            row = nearestRow(0, +1);
        }
        // From the leftmost item rightwards, the first reaching our start.
        int found = 0, rightmost = 0;
        for (int i = 1; i <= menu_.count; ++i) {
            const MenuItem& item = menu_.items[i];
            if (item.row != row) continue;
            // From column 20, items at 5 (width 6), 15 (width 8) and 30 reach 11, 23 and beyond,
            // so the one at 15 is taken. If none reaches the start, the rightmost is taken.
            if (item.column + item.width >= here.column &&
                (found == 0 || item.column < menu_.items[found].column))
                found = i;
            if (rightmost == 0 || item.column > menu_.items[rightmost].column) rightmost = i;
        }
        return moveTo(found != 0 ? found : rightmost);
    }

    // Hot characters choose at once, but are ignored in end mode.
    Outcome hot(std::uint8_t character) {
        if (menu_.endMode) return {};
        for (int step = 1; step <= menu_.count; ++step) {
            // The search begins behind the current item and tries that one last: with 4 items and
            // current 3, the order is 4, 1, 2, 3. Items that share a character are thus reached in
            // turn.
            const int i = (menu_.current - 1 + step) % menu_.count + 1;
            if (menu_.items[i].hot == character) {
                menu_.current = i;
                return {Outcome::Kind::Choice, kEnterName};
            }
        }
        return {};
    }

  private:
    Outcome moveTo(int item) {
        menu_.current = item;
        // The name is a filler: RunMenu does not put a Move's name in the reply.
        return {Outcome::Kind::Move, "XXX"};
    }
    static Outcome end(std::string_view name) { return {Outcome::Kind::NoChoice, name}; }

    // The nearest row beyond `from` in the direction that holds an item; 0 if none.
    int nearestRow(int from, int direction) const {
        // 0 can stand for "none" because item rows count from 1.
        int best = 0;
        for (int i = 1; i <= menu_.count; ++i) {
            const int row = menu_.items[i].row;
            const bool beyond = direction < 0 ? row < from : row > from;
            if (beyond && (best == 0 || (direction < 0 ? row > best : row < best))) best = row;
        }
        return best;
    }
    bool allOnOneRow() const {
        for (int i = 2; i <= menu_.count; ++i) {
            if (menu_.items[i].row != menu_.items[1].row) return false;
        }
        return true;
    }

    MenuState& menu_;
};

// End keys are looked up first, so a key in that table ends the menu even if it would also move
// the highlight or match a hot character.
Outcome ApplyKey(MenuState& menu, MenuContext& context, platform::KeyEvent key) {
    if (key.character != 0) key.character = MapMenuCharacter(key.character);
    const EndKeyMatch match =
        LookUpEndKey(MakeKeyCode(key), context.state.flags.returnCode, context.endKeys);
    if (match.isEndKey) {
        const bool choice = match.action != 'A' && match.action != 'I';
        return {choice ? Outcome::Kind::Choice : Outcome::Kind::NoChoice, match.name};
    }
    MenuMover mover(menu);
    // With vertical navigation the table itself is numbered down the columns. Up and Down then
    // step through the table, while Left and Right must search by place; without it the roles are
    // swapped.
    const bool columnOrder = context.verticalNavigation;
    // Handled before the hot characters, as an item without one stores a space there and would
    // otherwise match.
    if (key.character == ' ') return mover.next();
    if (key.character != 0) return mover.hot(key.character);
    switch (key.scan) {
        case platform::scan::kRight:
            return columnOrder ? mover.nextInRowOrder() : mover.next();
        case platform::scan::kLeft:
            return columnOrder ? mover.previousInRowOrder() : mover.previous();
        case platform::scan::kUp:
            return columnOrder ? mover.previous() : mover.above();
        case platform::scan::kDown:
            return columnOrder ? mover.next() : mover.below();
        case platform::scan::kEnd:
            return mover.last();
        default:
            return {};
    }
}

// The number always takes two characters: 7 becomes "07" and a carriage return.
void AppendTwoDigits(ReplyText& reply, int number) {
    reply.append(static_cast<char>('0' + number / 10 % 10));
    reply.append(static_cast<char>('0' + number % 10));
    reply.append('\r');
}

void EndMenu(MenuState& menu, MenuContext& context, bool choice, std::string_view name) {
    // Leaves the chosen item highlighted, with its markers. A step that ends by moving (kMenuName)
    // leaves no mark, as the menu is still in progress.
    if (choice && menu.count != 0 && menu.markChoice && name != kMenuName)
        DrawHighlight(menu, context.device, false);
    // The name goes before the number, and only when a return code is wanted; an empty menu gives
    // the number "00".
    if (context.state.flags.returnCode) {
        context.state.reply.append(name);
        context.state.reply.append('\r');
    }
    if (choice) {
        AppendTwoDigits(context.state.reply, menu.current);
        context.state.flags.typedValue = true;
    }
}

// "+" then "-" then n; each option is one character before a comma or the end.
std::uint16_t ReadMenuOptions(MenuState& menu, CommandState& state, int position) {
    // Moves position on only if the sign stands alone, so in "+,-,3" both options are taken and 3
    // is left as the first item; a sign directly followed by a digit is not an option.
    auto option = [&](std::uint8_t sign) {
        if (state.line[position] != sign) return false;
        const std::uint8_t after = state.line[position + 1];
        if (after != ',' && after != kEndMark) return false;
        position = NextArgument(state, position + 1);
        return true;
    };
    menu.endMode = option('+');
    // End mode reports leaving at an edge by name, so the name must appear in the reply.
    if (menu.endMode) state.flags.returnCode = true;
    menu.markChoice = !option('-');
    const std::uint16_t first = ParseNumber(state, position);
    NextArgument(state, position);  // a final return-code argument
    return first;
}

}  // namespace

void BuildMenuTable(MenuState& menu, const Device& device, bool verticalNavigation) {
    // Works on a copy because ReadItem blanks closing markers, which must stay on the screen.
    ScreenCell* copy = menu.screen;
    device.copyScreenOut(copy);
    const int columns = device.columns();
    menu.count = 0;
    // Items are numbered from 1; blank entries stand before the first and behind the last, so the
    // array needs room for two more than the capacity.
    menu.items[0] = {};
    // A highlight left by a timed-out menu belongs to the old table and can no longer be resumed.
    menu.resumePending = false;

    // Returns the column at which the row scan goes on. The column-by-column scan ignores it and
    // relies on the blanked closing markers instead.
    auto visit = [&](int row, int column) {
        if (menu.count >= kMenuItemCapacity || copy[row * columns + column].character != 0)
            return column;
        MenuItem item;
        int closing = column;
        if (!ReadItem(copy, columns, row, column, item, closing))
            return columns;  // rest of row has none
        menu.items[++menu.count] = item;
        return closing;
    };
    // Columns are visited from left to right, so in each row an opening marker is met before its
    // closing one, and items are numbered down the columns.
    if (verticalNavigation) {
        for (int column = 0; column < columns; ++column)
            for (int row = 0; row < kMenuRows; ++row) visit(row, column);
    } else {
        for (int row = 0; row < kMenuRows; ++row) {
            const ScreenCell* line = copy + row * columns;
            for (int column = NextMarker(line, 0, columns); column < columns;
                 column = NextMarker(line, column + 1, columns))
                column = visit(row, column);
        }
    }
    menu.items[menu.count + 1] = {};
}

// Returns true only when the wait ran out; the caller records this so that the next command keeps
// the cursor and geometry.
bool RunMenu(MenuState& menu, MenuContext& context, MenuCommand command, int position) {
    CommandState& state = context.state;
    Device& device = context.device;
    state.flags.menuReply = true;

    // On this path no options are read and nothing is drawn: drawing again would save the
    // highlighted cells as the original ones.
    if (menu.resumePending) {
        // Resumed where the wait ran out: the highlight still stands.
        menu.resumePending = false;
        state.flags.returnCode = true;
        state.flags.timedWait = true;
    } else {
        // StepKeeping reuses the table of an earlier command, which saves reading the screen at
        // each step.
        if (command != MenuCommand::StepKeeping)
            BuildMenuTable(menu, device, context.verticalNavigation);
        menu.stepMode = command != MenuCommand::Menu;
        menu.endMode = false;
        // Cleared before the options are read, because "+" sets it again.
        state.flags.returnCode = false;
        const std::uint16_t first = ReadMenuOptions(menu, state, position);
        // An empty menu ends at once as if Enter had been pressed, with item number 0.
        if (menu.count == 0) {
            menu.current = 0;
            EndMenu(menu, context, true, kEnterName);
            return false;
        }
        menu.current = ChooseFirstItem(menu, first);
        DrawHighlight(menu, device, true);
    }

    // The highlight shows where the choice stands; a cursor blinking
    // elsewhere would only mislead. The frame puts the shape back after.
    device.setCursorHidden();
    // At the top of each pass the highlight stands on the current item and menu.saved holds what
    // is under it.
    for (;;) {
        const std::optional<KeyEvent> key =
            device.readInputKey(state.flags.timedWait, context.timedKeyQuota);
        if (!key) {
            // The highlight and the saved cells are left as they are, for the next menu command to
            // take up.
            menu.resumePending = true;
            EndMenu(menu, context, false, kTimedOutName);
            return true;
        }
        // Must precede any new highlight, which overwrites menu.saved.
        PutBackUnderHighlight(menu, device);
        const Outcome outcome = ApplyKey(menu, context, *key);
        switch (outcome.kind) {
            case Outcome::Kind::Choice:
                EndMenu(menu, context, true, outcome.name);
                return false;
            case Outcome::Kind::NoChoice:
                EndMenu(menu, context, false, outcome.name);
                return false;
            case Outcome::Kind::Move:
                // In step mode each move returns to the program with the new item's number.
                if (menu.stepMode) {
                    EndMenu(menu, context, true, kMenuName);
                    return false;
                }
                break;
            case Outcome::Kind::Stay:
                break;
        }
        DrawHighlight(menu, device, true);
    }
}

// Only fills the table, for a later StepKeeping or CommandMenuMark; no item is highlighted and no
// reply text is added.
void CommandMenuSetUp(MenuState& menu, MenuContext& context) {
    BuildMenuTable(menu, context.device, context.verticalNavigation);
    menu.stepMode = true;
}

void CommandMenuCount(MenuState& menu, MenuContext& context) {
    BuildMenuTable(menu, context.device, context.verticalNavigation);
    context.state.flags.menuReply = true;
    // The last item becomes the current one, and its number is also the count that is replied.
    menu.current = menu.count;
    AppendTwoDigits(context.state.reply, menu.count);
    context.state.flags.typedValue = true;
}

// Works on the table as last built, without reading the screen again. The highlight is drawn
// without arrows and stays, with the item's markers kept; an empty table draws nothing.
void CommandMenuMark(MenuState& menu, MenuContext& context, int position) {
    context.state.flags.returnCode = false;
    const std::uint16_t n = ParseNumber(context.state, position);
    if (menu.count == 0) return;
    menu.current = ChooseFirstItem(menu, n);
    DrawHighlight(menu, context.device, false);
}

}  // namespace wrench::runtime
