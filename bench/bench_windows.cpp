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
#include "platform/files.h"
#include "platform/headless/headless_console.h"
#include "platform/headless/recording_sound.h"
#include "platform/headless/scripted_keyboard.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/channel/send_command.h"
#include "runtime/screen/form_format.h"

namespace {

using namespace wrench;

constexpr int kWidth = 80;
constexpr int kHeight = 24;
constexpr int kFields = 20;
constexpr int kDepth = 10;

// A full screen whose attribute changes every third cell, and 20 fields with
// a help text each.
std::vector<std::uint8_t> FullScreenForm() {
    std::vector<platform::ScreenCell> cells;
    for (int i = 0; i < kWidth * kHeight; ++i)
        cells.push_back({static_cast<std::uint8_t>('A' + i % 26),
                         static_cast<std::uint8_t>(0x10 + (i / 3) % 7)});
    std::vector<std::uint8_t> form(runtime::kFormReadLimit);
    const runtime::ImageEncoding image = runtime::EncodeImage(
        cells.data(), kWidth, kHeight, form.data() + 17, runtime::kFormReadLimit - 17);
    runtime::FormHeader header;
    header.type = 3;
    header.width = kWidth;
    header.height = kHeight;
    header.imageExtent = static_cast<std::uint16_t>(17 + image.length);
    runtime::EncodeFormHeader(header, form.data());
    form.resize(static_cast<std::size_t>(runtime::EntriesOffset(header.imageExtent)), 0);
    for (int f = 0; f < kFields; ++f) {
        runtime::FieldEntry field;
        const std::string name = "FIELD" + std::to_string(f);
        std::copy(name.begin(), name.end(), field.name);
        field.length = 20;
        field.row = static_cast<std::uint8_t>(f + 2);
        field.column = 10;
        std::uint8_t entries[3 * runtime::kVariableEntryLength];
        runtime::EncodeFieldEntry(field, entries);
        runtime::EncodeHelpText("Help for this field", entries + runtime::kVariableEntryLength);
        form.insert(form.end(), entries, entries + sizeof entries);
    }
    form.push_back(0);
    return form;
}

std::vector<std::uint8_t> LibraryOf(const std::vector<std::uint8_t>& form) {
    std::vector<std::uint8_t> library(48, 0);
    std::copy(std::begin(runtime::kLibraryMagic), std::end(runtime::kLibraryMagic),
              library.begin());
    runtime::EncodeDirectoryEntry("WINDOW.AID", 3, library.data() + runtime::kDirectoryStart);
    library.insert(library.end(), form.begin(), form.end());
    return library;
}

void WriteBytes(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// fromLibrary: the form is a member of the open form library, as the
// application keeps its forms; otherwise a file of its own.
void OpenThenCloseAtDepthTen(benchmark::State& state, bool fromLibrary) {
    char pattern[] = "/tmp/bench-windows-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    const std::vector<std::uint8_t> form = FullScreenForm();
    WriteBytes(fromLibrary ? "BENCH.LBR" : "WINDOW.AID", fromLibrary ? LibraryOf(form) : form);

    platform::HeadlessConsole console;
    platform::ScriptedKeyboard keyboard;
    platform::RecordingSound sound;
    platform::Interrupts interrupts;
    platform::Files files(interrupts);
    runtime::FormRuntime runtime({console, keyboard, sound, files, interrupts});
    runtime::BindFormRuntime(&runtime);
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
    if (runtime.windows().levels() != kDepth || sound.count(platform::Tone::Chirp) != 0)
        state.SkipWithError("a window command failed");
    runtime::BindFormRuntime(nullptr);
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

BENCHMARK_MAIN();
