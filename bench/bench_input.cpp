// Typed characters handled by the field line editor, headless: "INPU" of an
// 80-character alpha field reads a run of letters, then Enter. The time per
// character (the command's own work shared out over its characters) bounds
// what one character costs; the run of no characters shows that share.
// Overwriting is the editor's normal mode; inserting redraws the rest of the
// field for every character.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/headless_rig.h"
#include "fuzz/fixture_forms.h"

namespace {

using namespace wrench;

constexpr int kMostCharacters = 64;

std::vector<fixture::FieldPlan> Fields() {
    fixture::FieldPlan text;
    text.name = "TEXT";
    text.length = 80;
    text.row = 5;
    text.column = 1;
    return {text};
}

void TypedCharacters(benchmark::State& state, bool insert) {
    const int characters = static_cast<int>(state.range(0));
    bench::HeadlessRig rig(fixture::BuildForm(Fields()));
    std::array<platform::KeyEvent, kMostCharacters + 2> keys;
    std::size_t count = 0;
    if (insert) keys[count++] = {0, platform::scan::kInsert};
    for (int i = 0; i < characters; ++i) {
        const auto letter = static_cast<std::uint8_t>('a' + i % 26);
        keys[count++] = {letter, platform::ScanCodeForCharacter(letter)};
    }
    keys[count++] = {0x0D, platform::scan::kEnter};
    rig.keyboard.cycle(keys.data(), count);

    runtime::SendCommand(rig.record, "INPU,TEXT");
    if (!rig.loaded() || rig.record.TextValue[0] != (characters > 0 ? 'a' : ' '))
        state.SkipWithError("the field did not take the characters");

    const std::size_t allocations = bench::AllocationCount();
    for (auto _ : state) {
        runtime::SendCommand(rig.record, "INPU,TEXT");
        benchmark::DoNotOptimize(rig.record.TextValue[0]);
    }
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - allocations);
    if (characters > 0) {
        state.counters["per_character"] =
            benchmark::Counter(characters, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
    }
}

void TypedCharactersOverwriting(benchmark::State& state) {
    TypedCharacters(state, false);
}
BENCHMARK(TypedCharactersOverwriting)->Arg(0)->Arg(1)->Arg(kMostCharacters);

void TypedCharactersInserting(benchmark::State& state) {
    TypedCharacters(state, true);
}
BENCHMARK(TypedCharactersInserting)->Arg(kMostCharacters);

}  // namespace

BENCHMARK_MAIN();
