// SPDX-License-Identifier: Apache-2.0
// "OPEN" then "CLOS" of a full-screen window while ten windows are open: the
// new form measured, the level under the top written to its save file, the
// covered block and the screen moved into the VariableSpace, the form drawn
// and loaded; then the screen, block and field position brought back and the
// save file read and deleted.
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
constexpr int kDepth = 10;

// fromLibrary: the form is a member of the open form library, as the
// application keeps its forms; otherwise a file of its own.
void OpenThenCloseAtDepthTen(benchmark::State& state, bool fromLibrary) {
    char pattern[] = "/tmp/bench-windows-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    const std::vector<std::uint8_t> form = bench::FullScreenForm();
    WriteBytes(fromLibrary ? "BENCH.LBR" : "WINDOW.AID",
               fromLibrary ? LibraryOf(form, "WINDOW.AID") : form);

    platform::HeadlessPlatform headless;
    runtime::FormRuntime runtime(headless.platform());
    runtime::RuntimeBinding binding(runtime);
    runtime::ReplyRecord record;
    if (fromLibrary) runtime::SendCommand(record, "LIBRARY,BENCH.LBR,RC");
    runtime::SendCommand(record, "USE,WINDOW.AID,RC");
    for (int level = 1; level <= kDepth; ++level)
        runtime::SendCommand(record, "OPEN,WINDOW.AID,RC");
    if (record.FileStatus != 0 || runtime.windows().levels() != kDepth ||
        runtime.variables().block().entryCount() != 3 * kFields)
        state.SkipWithError("the windows did not open");

    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        runtime::SendCommand(record, "OPEN,WINDOW.AID");
        runtime::SendCommand(record, "CLOS");
        benchmark::DoNotOptimize(record.CommandBuffer[0]);
    }
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - before);
    if (runtime.windows().levels() != kDepth || headless.sound.count(platform::Tone::Chirp) != 0)
        state.SkipWithError("a window command failed");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
}

void OpenThenCloseOfAFormFileAtDepthTen(benchmark::State& state) {
    OpenThenCloseAtDepthTen(state, false);
}
BENCHMARK(OpenThenCloseOfAFormFileAtDepthTen)->Unit(benchmark::kMicrosecond);

void OpenThenCloseOfALibraryMemberAtDepthTen(benchmark::State& state) {
    OpenThenCloseAtDepthTen(state, true);
}
BENCHMARK(OpenThenCloseOfALibraryMemberAtDepthTen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return wrench::bench::RunHeldToLimits(argc, argv);
}
