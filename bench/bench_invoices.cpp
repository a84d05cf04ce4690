// The invoice reports on full files: 59,999 stand-alone invoices
// (40001-99999) and 39,999 service invoices (60001-99999), every other one
// open. Building both reports is measured against a plain sequential read
// of the same two files in the same run; both figures and their ratio are
// printed at the end. The build may allocate nothing.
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
#include "app/invoices/invoice_reports.h"
#include "bench/allocation_counter.h"

namespace {

using namespace wrench;
namespace fs = std::filesystem;

constexpr double kMostMilliseconds = 200;
constexpr double kMostTimesTheRead = 3;

// A full file of the layout: the base record and every number up to 99999.
void WriteFullFile(const app::InvoiceLayout& layout) {
    const bool service = &layout == &app::kServiceInvoiceLayout;
    const int name = service ? int{app::service::BillName} : int{app::standalone::BillName};
    const int status = service ? int{app::service::Status} : int{app::standalone::Status};
    const int completed = service ? int{app::service::CompDate} : int{app::standalone::CompDate};
    const int lines = service ? app::service::kMaterialLines : app::standalone::kMaterialLines;
    std::FILE* file = std::fopen(layout.fileName, "wb");
    if (file == nullptr) std::abort();
    app::InvoiceRecord record(layout);
    char bytes[app::kLongestInvoiceRecord];
    for (std::int32_t n = layout.base; n <= app::kLastInvoiceNumber; ++n) {
        record.clear();
        record.number = n;
        if (n > layout.base) {
            record.setText(name, "Customer " + std::to_string(n));
            record.setText(status, n % 2 == 0 ? "O" : "P");
            record.setText(completed, "05/14/27");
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
        if (!app::FormatRecordBytes(record, bytes) ||
            std::fwrite(bytes, 1, static_cast<std::size_t>(layout.recordLength), file) !=
                static_cast<std::size_t>(layout.recordLength))
            std::abort();
    }
    if (std::fclose(file) != 0) std::abort();
}

// The folder of full files, made once and current while the benchmarks run.
class FullFiles {
  public:
    FullFiles() {
        folder_ = fs::temp_directory_path() / "bench-invoices";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);
        WriteFullFile(app::kStandaloneInvoiceLayout);
        WriteFullFile(app::kServiceInvoiceLayout);
    }
    ~FullFiles() {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

  private:
    fs::path folder_;
    fs::path previous_;
};

FullFiles& Files() {
    static FullFiles files;
    return files;
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What the build is measured against: both files read from start to end.
void ReadBothFiles(std::vector<char>& buffer) {
    long sum = 0;
    for (const char* name : {"40000.dat", "inv.dat"}) {
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) sum += buffer[0];
        ::close(fd);
    }
    benchmark::DoNotOptimize(sum);
}

struct Figures {
    double read = 0, build = 0, ratio = 0;
} g_figures;

// Each iteration reads both files and builds both reports, so that the two
// figures of a pair meet the same machine; the medians are reported.
void BuildBothInvoiceReportsAgainstASequentialRead(benchmark::State& state) {
    Files();
    std::vector<char> buffer(64 * 1024);
    std::vector<double> reads, builds, ratios;
    std::size_t allocations = 0;
    int problems = 0;
    bool readFirst = true;
    for (auto _ : state) {
        const auto read = [&] {
            const auto start = std::chrono::steady_clock::now();
            ReadBothFiles(buffer);
            reads.push_back(Milliseconds(start));
        };
        // Each goes first every other time, so neither always meets the
        // caches the other left.
        if (readFirst) read();
        std::remove(app::kOpenInvoicesReport);
        std::remove(app::kPaidInvoicesReport);
        const std::size_t before = bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        app::WriteInvoiceReports(
            {[](void* context, const char*) { ++*static_cast<int*>(context); }, &problems});
        builds.push_back(Milliseconds(start));
        allocations = bench::AllocationCount() - before;
        if (!readFirst) read();
        ratios.push_back(builds.back() / reads.back());
        readFirst = !readFirst;
    }
    if (problems != 0) state.SkipWithError("the build met a problem");
    g_figures = {Median(reads), Median(builds), Median(ratios)};
    state.counters["read_ms"] = g_figures.read;
    state.counters["build_ms"] = g_figures.build;
    state.counters["times_the_read"] = g_figures.ratio;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["open_inv_bytes"] = static_cast<double>(fs::file_size(app::kOpenInvoicesReport));
    state.counters["paid_inv_bytes"] = static_cast<double>(fs::file_size(app::kPaidInvoicesReport));
}
BENCHMARK(BuildBothInvoiceReportsAgainstASequentialRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_figures.read > 0) {
        const bool within =
            g_figures.build <= kMostMilliseconds && g_figures.ratio <= kMostTimesTheRead;
        std::printf(
            "invoice reports from full files (medians): build %.1f ms, sequential read %.1f ms, "
            "%.2f times the read (at most %.0f ms and %.0f times): %s\n",
            g_figures.build, g_figures.read, g_figures.ratio, kMostMilliseconds, kMostTimesTheRead,
            within ? "within" : "OVER");
    }
    return 0;
}
