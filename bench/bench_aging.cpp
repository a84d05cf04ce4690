// SPDX-License-Identifier: Apache-2.0
// "wrench aging" on full files: 59,999 stand-alone invoices (40001-99999)
// and 39,999 service invoices (60001-99999), every other one open, their
// invoice dates spread over a year and a few unreadable, the list written
// to /dev/null. The median of whole runs of the tool, as text and as csv,
// is held against 1 s.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/invoices/invoice_record.h"
#include "app/shell/installation.h"
#include "app/tools/aging_tool.h"
#include "bench/invoice_files.h"
#include "bench/limits.h"

namespace {

using namespace wrench;
namespace fs = std::filesystem;

// Times whole runs of the aging tool over two invoice files filled to the last number. Shop builds
// the files on first use through WriteFullFile, and the text and csv runs then share them. Each
// run swaps descriptor 1 for /dev/null and back, so the benchmark's own output still reaches the
// real one. The folder outlives the benchmarks and is removed in main.
constexpr double kMostMilliseconds = 1000;

// The layout is told apart by its address, so a copy of the service layout would be filled with
// stand-alone field numbers. Values derive from the invoice number, which makes every build of the
// file the same.
void WriteFullFile(const fs::path& folder, const app::InvoiceLayout& layout) {
    const bool service = &layout == &app::kServiceInvoiceLayout;
    const int name = service ? int{app::service::BillName} : int{app::standalone::BillName};
    const int status = service ? int{app::service::Status} : int{app::standalone::Status};
    const int invoiced = service ? int{app::service::InvDate} : int{app::standalone::InvDate};
    const int lines = service ? app::service::kMaterialLines : app::standalone::kMaterialLines;
    std::FILE* file = std::fopen((folder / layout.fileName).c_str(), "wb");
    if (file == nullptr) std::abort();
    app::InvoiceRecord record(layout);
    char date[16];
    for (std::int32_t n = layout.base; n <= app::kLastInvoiceNumber; ++n) {
        record.clear();
        record.number = n;
        // The record at the base number is written too, but blank; the invoices start one above
        // it.
        if (n > layout.base) {
            record.setText(name, "Customer " + std::to_string(n));
            record.setText(status, n % 2 == 0 ? "O" : "P");
            std::snprintf(date, sizeof date, "%02d/%02d/26", 1 + n % 12, 1 + n % 28);
            // Days stop at 28, so every month gets valid dates: 40001 gives 06/18/26. Since 97 is
            // odd, its multiples alternate between odd and even, and unreadable dates fall on open
            // as well as paid invoices.
            record.setText(invoiced, n % 97 == 0 ? "xx/xx/xx" : date);
            for (int k = 1; k <= lines; k += 3) {
                const int qty = service ? app::service::Qty(k) : app::standalone::Qty(k);
                const int dollars =
                    service ? app::service::Dollars(k) : app::standalone::Dollars(k);
                const int cents = service ? app::service::Cents(k) : app::standalone::Cents(k);
                record.setValue(qty, 1 + n % 7);
                record.setValue(dollars, n % 500);
                record.setValue(cents, n % 100);
            }
        }
        bench::AppendRecordOrAbort(record, layout, file);
    }
    if (std::fclose(file) != 0) std::abort();
}

// An installation with both invoice files full, made once.
const fs::path& Shop() {
    // A static local is built once, so the cost of filling the files falls outside the timed loop.
    static const fs::path shop = [] {
        fs::path folder = fs::temp_directory_path() / "bench-aging";
        fs::remove_all(folder);
        std::string error;
        if (!app::MakeInstallation(folder.string(), false, error)) std::abort();
        WriteFullFile(folder, app::kStandaloneInvoiceLayout);
        WriteFullFile(folder, app::kServiceInvoiceLayout);
        return folder;
    }();
    return shop;
}

// One run of the tool as "wrench aging DIR --as-of 12/31/2026 [--csv]"
// runs it, its standard output sent to /dev/null.
void AgingOfFullFiles(benchmark::State& state) {
    const fs::path& shop = Shop();
    const fs::path previous = fs::current_path();
    std::string dir = shop.string(), asOf = "--as-of", day = "12/31/2026", csv = "--csv";
    // These pointers lead into the strings above, which must outlive the loop. No program name
    // comes first.
    std::vector<char*> argv = {dir.data(), asOf.data(), day.data()};
    if (state.range(0) != 0) argv.push_back(csv.data());
    // Text still buffered here would otherwise go to /dev/null with the first run.
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    std::vector<double> runs;
    int failures = 0;
    for (auto _ : state) {
        ::dup2(null, 1);
        const auto start = std::chrono::steady_clock::now();
        failures += app::RunAgingTool(static_cast<int>(argv.size()), argv.data()) != 0;
        runs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // Must come before descriptor 1 is put back, or the rest of the list would land in the
        // benchmark's output. The run's own time is already taken.
        std::fflush(stdout);
        ::dup2(saved, 1);
        fs::current_path(previous);  // the tool works in DIR
    }
    ::close(null);
    ::close(saved);
    if (failures != 0) state.SkipWithError("the tool failed");
    std::sort(runs.begin(), runs.end());
    // With an even number of runs this is the upper of the middle two: of 4, the third.
    state.counters["median_ms"] = runs[runs.size() / 2];
    state.counters["limit_median_ms"] = kMostMilliseconds;
}
BENCHMARK(AgingOfFullFiles)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    const int status = wrench::bench::RunHeldToLimits(argc, argv);
    // Only after the last benchmark, since both use the folder; the status is kept so that
    // cleaning up does not change the exit code.
    fs::remove_all(fs::temp_directory_path() / "bench-aging");
    return status;
}
