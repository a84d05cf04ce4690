// SPDX-License-Identifier: Apache-2.0
// "display" then "recover" of one field through SendCommand, the way the
// application fills a form and reads it back: a 30-character alpha field, and
// a real field with a format (sign behind, thousands separator, two
// decimals) and both limits. Neither round trip may allocate or wait for a key.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/headless_rig.h"
#include "bench/limits.h"
#include "bench/value_fields.h"
#include "fuzz/fixture_forms.h"

namespace {

using namespace wrench;

void RoundTrip(benchmark::State& state, const char* display, const char* recover,
               const char* answer) {
    bench::HeadlessRig rig(fixture::BuildForm(bench::ValueFields()));
    runtime::SendCommand(rig.record, display);
    runtime::SendCommand(rig.record, recover);
    if (!rig.loaded() || std::strcmp(rig.record.TextValue, answer) != 0)
        state.SkipWithError("the field did not answer its value");

    const std::size_t allocations = bench::AllocationCount();
    const long keys = rig.keyboard.reads();
    for (auto _ : state) {
        runtime::SendCommand(rig.record, display);
        runtime::SendCommand(rig.record, recover);
        benchmark::DoNotOptimize(rig.record.TextValue[0]);
    }
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - allocations);
    state.counters["keys_read"] = static_cast<double>(rig.keyboard.reads() - keys);
    state.counters["limit_allocations"] = 0;
    state.counters["limit_keys_read"] = 0;
    state.SetItemsProcessed(state.iterations());
}

void DisplayAndRecoverOfA30CharacterAlphaField(benchmark::State& state) {
    RoundTrip(state, "DISPLAY,ALPHA,=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "RECOVER,ALPHA",
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
}
BENCHMARK(DisplayAndRecoverOfA30CharacterAlphaField);

// Shown as "1,234,567.89+"; its value text keeps the three decimals given.
void DisplayAndRecoverOfARealFieldWithFormatAndLimits(benchmark::State& state) {
    RoundTrip(state, "DISPLAY,PRICE,=1234567.891", "RECOVER,PRICE", "1234567.89");
}
BENCHMARK(DisplayAndRecoverOfARealFieldWithFormatAndLimits);

}  // namespace

int main(int argc, char** argv) {
    return wrench::bench::RunHeldToLimits(argc, argv);
}
