// SPDX-License-Identifier: Apache-2.0
// A SendCommand round trip through the whole execution frame.
#include <benchmark/benchmark.h>

#include "bench/allocation_counter.h"
#include "bench/limits.h"
#include "platform/headless/headless_platform.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/client/runtime_session.h"
#include "runtime/client/send_command.h"

namespace {

using namespace wrench;

// Times one KEYB command sent through SendCommand and counts the heap allocations made meanwhile.
// The platform, the runtime and its binding are set up first and stay in place for the whole loop.
void SendCommandRoundTripOfKeyb(benchmark::State& state) {
    platform::HeadlessPlatform headless;
    runtime::FormRuntime runtime(headless.platform());
    runtime::RuntimeBinding binding(runtime);
    runtime::ReplyRecord record;
    runtime::SendCommand(record, "KEYB");  // the first call sets up the workspace

    // Read after the warm-up call, so set-up allocations are left out.
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        runtime::SendCommand(record, "KEYB");
        benchmark::DoNotOptimize(record.CommandBuffer[0]);
    }
    // A total over all iterations and all threads, not a figure per call.
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - before);
}
BENCHMARK(SendCommandRoundTripOfKeyb);

}  // namespace

int main(int argc, char** argv) {
    return wrench::bench::RunHeldToLimits(argc, argv);
}
