// SPDX-License-Identifier: Apache-2.0
// "MENU" on a form of 40 items, answering after one key: the item table built
// from the markers on the screen, the highlight drawn, the key read, the
// choice marked and answered. Enter chooses the first item; a hot character
// searches the items for the one it names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/headless_rig.h"
#include "bench/limits.h"
#include "fuzz/fixture_forms.h"

namespace {

using namespace wrench;

constexpr int kItems = 40;
constexpr char kHotCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Two columns of 20 items between character-0 markers; in row order item k
// has the hot character kHotCharacters[k - 1] (items past the 36th have none
// of their own and answer to "M" of "Menu").
std::vector<std::uint8_t> MenuForm() {
    fixture::Picture picture;
    for (int k = 1; k <= kItems; ++k) {
        const int row = 3 + (k - 1) / 2;
        const int column = (k - 1) % 2 == 0 ? 4 : 44;
        std::string text = k <= 36 ? std::string(1, kHotCharacters[k - 1]) + ". Menu choice"
                                   : std::string("-. Menu choice");
        text.resize(30, ' ');
        picture.put(row, column, 0);
        picture.text(row, column + 1, text);
        picture.put(row, column + 31, 0);
    }
    return fixture::BuildForm(picture, {});
}

void MenuAnsweringAfterOneKey(benchmark::State& state, platform::KeyEvent key, int choice) {
    bench::HeadlessRig rig(MenuForm());
    rig.keyboard.cycle(&key, 1);
    runtime::SendCommand(rig.record, "YMEN");
    const int items = rig.record.MenuChoice;
    runtime::SendCommand(rig.record, "MENU");
    if (!rig.loaded() || items != kItems || rig.record.MenuChoice != choice)
        state.SkipWithError("the menu did not answer the expected item");

    const std::size_t allocations = bench::AllocationCount();
    for (auto _ : state) {
        runtime::SendCommand(rig.record, "MENU");
        benchmark::DoNotOptimize(rig.record.MenuChoice);
    }
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - allocations);
}

void MenuOf40ItemsAnsweredByEnter(benchmark::State& state) {
    MenuAnsweringAfterOneKey(state, {0x0D, platform::scan::kEnter}, 1);
}
BENCHMARK(MenuOf40ItemsAnsweredByEnter)->Unit(benchmark::kMicrosecond);

void MenuOf40ItemsAnsweredByTheHotCharacterOfItem36(benchmark::State& state) {
    MenuAnsweringAfterOneKey(state, {'Z', platform::ScanCodeForCharacter('Z')}, 36);
}
BENCHMARK(MenuOf40ItemsAnsweredByTheHotCharacterOfItem36)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return wrench::bench::RunHeldToLimits(argc, argv);
}
