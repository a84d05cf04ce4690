// SPDX-License-Identifier: Apache-2.0
#include "runtime/channel/keyword_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "runtime/channel/field_commands.h"
#include "runtime/channel/form_commands.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/channel/small_commands.h"
#include "runtime/screen/device_commands.h"
#include "runtime/screen/screen_commands.h"

namespace wrench::runtime {

namespace {

// Handlers of the device layer take only the parts they work on.
template <void (*Command)(CommandState&, Device&, int)>
void OnDevice(FormRuntime& runtime, int position) {
    Command(runtime.state(), runtime.device(), position);
}

void Exit(FormRuntime& runtime, int position) {
    CommandExit(runtime.state(), runtime.exitKeys(), runtime.device(), position);
}

MenuContext MenuContextOf(FormRuntime& runtime) {
    return {runtime.state(), runtime.device(), runtime.endKeysInForce(),
            runtime.device().settings().verticalNavigation, runtime.input().timedKeyQuota};
}

template <MenuCommand Command>
void Menu(FormRuntime& runtime, int position) {
    MenuContext context = MenuContextOf(runtime);
    runtime.setInputTimedOut(RunMenu(runtime.menu(), context, Command, position));
}

void MenuSetUp(FormRuntime& runtime, int) {
    MenuContext context = MenuContextOf(runtime);
    CommandMenuSetUp(runtime.menu(), context);
}

void MenuCount(FormRuntime& runtime, int) {
    MenuContext context = MenuContextOf(runtime);
    CommandMenuCount(runtime.menu(), context);
}

void MenuMark(FormRuntime& runtime, int position) {
    MenuContext context = MenuContextOf(runtime);
    CommandMenuMark(runtime.menu(), context, position);
}

// Each keyword once (a second would find no slot of its own); FindKeyword
// looks them up by slot.
constexpr KeywordRow kKeywords[] = {
    {{'B', 'E', 'E', 'P'}, CommandBeep},
    {{'C', 'O', 'L', 'O'}, OnDevice<CommandColour>},
    {{'B', 'R', 'E', 'A'}, OnDevice<CommandBreak>},
    {{'T', 'E', 'S', 'T'}, OnDevice<CommandTrace>},
    {{'E', 'R', 'R', 'O'}, CommandShowError},
    {{'M', 'E', 'S', 'S'}, CommandShowMessage},
    {{'U', 'S', 'E', ' '}, CommandUse},
    {{'U', 'S', 'E', ','}, CommandUse},
    {{'M', 'E', 'R', 'G'}, CommandMerge},
    {{'O', 'P', 'E', 'N'}, CommandOpen},
    {{'C', 'L', 'O', 'S'}, CommandClose},
    {{'S', 'A', 'V', 'E'}, CommandSaveScreen},
    {{'R', 'E', 'S', 'T'}, CommandRestoreScreen},
    {{'I', 'N', 'P', 'U'}, CommandInput},
    {{'M', 'I', 'N', 'P'}, CommandAccepted},
    {{'E', 'X', 'I', 'T'}, Exit},
    {{'D', 'I', 'S', 'P'}, CommandDisplay},
    {{'M', 'E', 'N', 'U'}, Menu<MenuCommand::Menu>},
    {{'F', 'L', 'U', 'S'}, OnDevice<CommandFlush>},
    {{'I', 'M', 'E', 'N'}, MenuSetUp},
    {{'O', 'M', 'E', 'N'}, MenuMark},
    {{'X', 'M', 'E', 'N'}, Menu<MenuCommand::StepBuilding>},
    {{'Y', 'M', 'E', 'N'}, MenuCount},
    {{'Z', 'M', 'E', 'N'}, Menu<MenuCommand::StepKeeping>},
    {{'L', 'I', 'B', 'R'}, CommandLibrary},
    {{'V', 'A', 'R', 'I'}, CommandVariableAtCursor},
    {{'S', 'U', 'P', ' '}, OnDevice<CommandScrollUp>},
    {{'S', 'U', 'P', ','}, OnDevice<CommandScrollUp>},
    {{'S', 'D', 'O', 'W'}, OnDevice<CommandScrollDown>},
    {{'K', 'E', 'Y', 'B'}, CommandKeyboard},
    {{'R', 'E', 'C', 'O'}, CommandRecover},
    {{'S', 'C', 'R', 'E'}, CommandScreen},
    {{'S', 'E', 'L', 'E'}, CommandSelect},
    {{'F', 'I', 'R', 'S'}, CommandFirst},
    {{'X', 'V', 'A', 'R'}, CommandHasVariables},
    {{'M', 'E', 'M', 'O'}, CommandMemory},
    {{'V', 'E', 'R', 'T'}, OnDevice<CommandVertical>},
    {{'C', 'U', 'R', 'R'}, CommandCurrentField},
    {{'V', 'E', 'R', 'S'}, CommandVersion},
    {{'C', 'O', 'O', 'R'}, CommandCoordinates},
    {{'R', 'A', 'Z', 'M'}, OnDevice<CommandBlankMarkers>},
    {{'M', 'O', 'D', 'E'}, OnDevice<CommandMode>},
};
// Sized by its rows, the table has no empty row a lost one would leave behind.
static_assert(std::size(kKeywords) == 42);

// The four characters as one number.
constexpr std::uint32_t KeyOf(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(c) << 8 | d;
}

constexpr std::uint32_t KeyOf(const KeywordRow& row) {
    const auto* k = row.keyword;
    return KeyOf(static_cast<std::uint8_t>(k[0]), static_cast<std::uint8_t>(k[1]),
                 static_cast<std::uint8_t>(k[2]), static_cast<std::uint8_t>(k[3]));
}

// A keyword's slot in a table of 256: the top byte of its key times a
// multiplier chosen at compile time so that no two keywords share a slot.
// One multiplication, one load and one comparison find any keyword, with
// no branch that depends on which it is.
constexpr int kSlotCount = 256;

constexpr std::size_t SlotOf(std::uint32_t key, std::uint32_t multiplier) {
    return (key * multiplier) >> 24;
}

constexpr bool SpreadsEveryKeyword(std::uint32_t multiplier) {
    std::array<bool, kSlotCount> taken{};
    for (const KeywordRow& row : kKeywords) {
        const std::size_t slot = SlotOf(KeyOf(row), multiplier);
        if (taken[slot]) return false;
        taken[slot] = true;
    }
    return true;
}

constexpr std::uint32_t kMultiplier = [] {
    std::uint32_t multiplier = 0x9E3779B1U;
    while (!SpreadsEveryKeyword(multiplier)) multiplier += 2;
    return multiplier;
}();

// Each slot holds its keyword's row number, or -1. Filling it also shows
// that no keyword is there twice.
constexpr auto kSlots = [] {
    std::array<std::int8_t, kSlotCount> slots{};
    slots.fill(-1);
    for (std::size_t row = 0; row < std::size(kKeywords); ++row)
        slots[SlotOf(KeyOf(kKeywords[row]), kMultiplier)] = static_cast<std::int8_t>(row);
    return slots;
}();

}  // namespace

const KeywordRow* FindKeyword(const std::uint8_t* line) {
    const std::uint32_t key = KeyOf(line[0], line[1], line[2], line[3]);
    const int row = kSlots[SlotOf(key, kMultiplier)];
    if (row < 0 || KeyOf(kKeywords[row]) != key) return nullptr;
    return &kKeywords[row];
}

}  // namespace wrench::runtime
