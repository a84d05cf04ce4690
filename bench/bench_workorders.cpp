// SPDX-License-Identifier: Apache-2.0
// The service-call reports of a full wo.dat: 89,999 work orders after the
// base record, 75.9 MB. Each iteration builds the three reports as the
// reports menu does (the "del *.rep" included) and then reads the same file
// straight through, so both figures come from the same run: build_ms,
// read_ms and build_over_read, the build's time as a multiple of the read's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/common/session.h"
#include "app/workorders/work_order.h"
#include "app/workorders/work_order_flows.h"
#include "bench/limits.h"
#include "platform/headless/headless_platform.h"
#include "platform/printer/printer.h"
#include "platform/shell/command_shell.h"
#include "platform/teletype.h"
#include "runtime/client/runtime_session.h"

namespace {

using namespace wrench;
using Clock = std::chrono::steady_clock;

constexpr const char* kClasses = " OAaC";
constexpr const char* kTechs[] = {"DAVE", "LUIS", "", "MARIA"};

// Writes every record from 10000 to 99999 at its place; the gaps stay zero.
void WriteFullFile(const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) std::abort();
    char record[app::kWorkOrderStride] = {};
    app::WorkOrder order;
    for (std::int32_t number = app::kFirstWorkOrder; number <= app::kLastWorkOrder; ++number) {
        order.clearFields();
        order.number = number;
        const char status[2] = {kClasses[number % 5], 0};
        char name[31];
        std::snprintf(name, sizeof name, "Customer %d", number);
        order.set(app::kWoClass, status);
        order.set(app::kWoName, name);
        order.set(app::kWoDate, "03/14/26");
        order.set(app::kWoTech, kTechs[number % 4]);
        order.set(app::kWoDesc1, "Unit will not start");
        app::FormatWorkOrderRecord(order, record);
        const std::size_t length =
            number == app::kLastWorkOrder ? app::kWorkOrderContent : sizeof record;
        if (std::fwrite(record, 1, length, file) != length) std::abort();
    }
    std::fclose(file);
}

// What a plain program does to read the file: one read after another.
long ReadStraightThrough(const char* path) {
    static char buffer[128 * 1024];
    const int fd = ::open(path, O_RDONLY);
    long total = 0;
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) total += n;
    ::close(fd);
    return total;
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The full file, written once for every run of the benchmark and removed at
// the end; the benchmark works in its folder.
struct FullShop {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench-workorders";
    std::filesystem::path previous = std::filesystem::current_path();

    FullShop() {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        WriteFullFile(app::kWorkOrderFile);
    }
    ~FullShop() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
};

void ServiceCallReportsOfAFullFile(benchmark::State& state) {
    static FullShop shop;
    platform::HeadlessPlatform headless;
    platform::Teletype teletype(headless.console, headless.keyboard, headless.interrupts);
    std::string error;
    std::unique_ptr<platform::Printer> printer = platform::OpenPrinter("", error);
    platform::CommandShell shell(headless.console, headless.keyboard, teletype, *printer);
    runtime::RuntimeSession runtime(headless.platform());
    app::Session session(headless.keyboard, teletype, shell, *printer);

    double buildMs = 0, readMs = 0;
    long bytes = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        app::BuildServiceCallReports(session);
        const Clock::time_point built = Clock::now();
        bytes = ReadStraightThrough(app::kWorkOrderFile);
        const Clock::time_point read = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(built - start).count());
        buildMs += Milliseconds(built - start);
        readMs += Milliseconds(read - built);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["build_ms"] = buildMs / iterations;
    state.counters["read_ms"] = readMs / iterations;
    state.counters["build_over_read"] = buildMs / readMs;
    state.counters["file_mb"] = static_cast<double>(bytes) / 1e6;
    state.counters["open_rep_kb"] =
        static_cast<double>(std::filesystem::file_size("open.rep")) / 1e3;
}
BENCHMARK(ServiceCallReportsOfAFullFile)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
int main(int argc, char** argv) {
    return wrench::bench::RunHeldToLimits(argc, argv);
}
