// SPDX-License-Identifier: Apache-2.0
// "USE" of a 4 KB type 3 form from the open form library: the library check,
// the directory lookup, the header and image read, the zero-cell rule, the
// image drawn and the variable entries loaded and prepared.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/bench_forms.h"
#include "bench/limits.h"
#include "platform/headless/headless_platform.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/client/runtime_session.h"
#include "runtime/client/send_command.h"
#include "runtime/screen/form_format.h"

namespace {

using namespace wrench;

using bench::kFormFields;
using bench::LibraryOf;
using bench::WriteBytes;
constexpr int kFields = kFormFields;

// The library may call this several times while it settles the iteration count, so each call
// builds and removes its own folder and runtime.
void UseOfA4KilobyteFormFromTheOpenLibrary(benchmark::State& state) {
    char pattern[] = "/tmp/bench-use-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern must be a writable array; from here it holds
    // the real folder name.
    if (mkdtemp(pattern) == nullptr) std::abort();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    const std::vector<std::uint8_t> form = bench::FullScreenForm();
    const std::vector<std::uint8_t> library = LibraryOf(form, "BENCH.AID");
    WriteBytes("BENCH.LBR", library);

    platform::HeadlessPlatform headless;
    runtime::FormRuntime runtime(headless.platform());
    // SendCommand is given no runtime, so this binding must outlive the last command.
    runtime::RuntimeBinding binding(runtime);
    runtime::ReplyRecord record;
    runtime::SendCommand(record, "LIBRARY,BENCH.LBR,RC");
    runtime::SendCommand(record, "USE,BENCH.AID,RC");
    // Expects three variable entries per field, and an A in the top left cell as proof that the
    // image was drawn. SkipWithError does not return: the loop then runs no iterations and the
    // clean-up below still happens.
    if (record.FileStatus != 0 || runtime.variables().block().entryCount() != 3 * kFields ||
        headless.console.cell(0, 0).character != 'A')
        state.SkipWithError("the form did not load");

    // Read after the set-up, so its allocations stay out of the count.
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        runtime::SendCommand(record, "USE,BENCH.AID");
        benchmark::DoNotOptimize(record.CommandBuffer[0]);
    }
    // A total over all iterations, not an average: 2 allocations per USE over 1000 iterations
    // would show 2000.
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - before);
    state.counters["form_bytes"] = static_cast<double>(form.size());
    // Leave the folder before deleting it.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
}
BENCHMARK(UseOfA4KilobyteFormFromTheOpenLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return wrench::bench::RunHeldToLimits(argc, argv);
}
