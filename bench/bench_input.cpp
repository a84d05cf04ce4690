// SPDX-License-Identifier: Apache-2.0
// Typed characters handled by the field line editor, headless, in an
// 80-character alpha field.
//
// OneTypedCharacter measures one character: inside one "INPU" command the
// keyboard hands out a character for every turn of the benchmark loop and
// Enter once the loop is done, so each iteration is exactly one key read,
// edited into the field and shown, and the command around them stays outside
// the measurement. After every 64 characters a Home key (not an iteration of
// its own) takes the cursor back to the start of the field; its share is
// about one sixty-fourth of a cursor move per character.
//
// The whole-command runs show what a command costs around its characters:
// "INPU" reading a run of letters, then Enter. Overwriting is the editor's
// normal mode; inserting redraws the rest of the field for every character.
#include <benchmark/benchmark.h>

#include <array>

#include "bench/allocation_counter.h"
#include "bench/headless_rig.h"
#include "bench/limits.h"
#include "bench/value_fields.h"
#include "fuzz/fixture_forms.h"

namespace {

using namespace wrench;

constexpr int kMostCharacters = 64;

platform::KeyEvent Letter(int i) {
    const auto letter = static_cast<std::uint8_t>('a' + i % 26);
    return {letter, platform::ScanCodeForCharacter(letter)};
}

// Drives the benchmark loop from inside the command: every character read is
// one iteration.
class LoopKeyboard final : public platform::Keyboard {
  public:
    explicit LoopKeyboard(benchmark::State& state) : state_(state) {}

    platform::RawKey readKey() override {
        if (typed_ == kMostCharacters) {
            typed_ = 0;
            return {platform::RawKey::Kind::Key, {0, platform::scan::kHome}};
        }
        if (!state_.KeepRunning())
            return {platform::RawKey::Kind::Key, {0x0D, platform::scan::kEnter}};
        return {platform::RawKey::Kind::Key, Letter(typed_++)};
    }
    bool keyAvailable() override { return false; }

  private:
    benchmark::State& state_;
    int typed_ = 0;
};

void OneTypedCharacter(benchmark::State& state) {
    LoopKeyboard keyboard(state);
    bench::HeadlessRig rig(fixture::BuildForm(bench::TypingField()), nullptr, &keyboard);
    if (!rig.loaded()) {
        state.SkipWithError("the form did not load");
        return;
    }
    const std::size_t allocations = bench::AllocationCount();
    runtime::SendCommand(rig.record, "INPU,TEXT");
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - allocations);
    if (state.iterations() > 0 && rig.record.TextValue[0] != 'a')
        state.SkipWithError("the field did not take the characters");
}
BENCHMARK(OneTypedCharacter);

void TypedCharacters(benchmark::State& state, bool insert) {
    const int characters = static_cast<int>(state.range(0));
    bench::HeadlessRig rig(fixture::BuildForm(bench::TypingField()));
    std::array<platform::KeyEvent, kMostCharacters + 2> keys;
    std::size_t count = 0;
    if (insert) keys[count++] = {0, platform::scan::kInsert};
    for (int i = 0; i < characters; ++i) keys[count++] = Letter(i);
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
BENCHMARK(TypedCharactersOverwriting)->Arg(0)->Arg(kMostCharacters);

void TypedCharactersInserting(benchmark::State& state) {
    TypedCharacters(state, true);
}
BENCHMARK(TypedCharactersInserting)->Arg(kMostCharacters);

}  // namespace

int main(int argc, char** argv) {
    return wrench::bench::RunHeldToLimits(argc, argv);
}
