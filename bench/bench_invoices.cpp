// SPDX-License-Identifier: Apache-2.0
// The invoice reports on full files: 59,999 stand-alone invoices
// (40001-99999) and 39,999 service invoices (60001-99999), every other one
// open. Building both reports is measured against a plain sequential read
// of the same two files in the same run; the build's time, its ratio to
// the read and its allocations (a buffer for each report and each file's
// scan, none per invoice) are held to their limits. Then the
// memory of a long day of invoice flows: a service invoice looked up,
// shown on both pages and printed, and both reports built, a thousand
// times over.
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

#include "app/common/session.h"
#include "app/invoices/invoice_record.h"
#include "app/invoices/invoice_reports.h"
#include "app/invoices/invoices.h"
#include "app/shell/installation.h"
#include "bench/allocation_counter.h"
#include "bench/invoice_files.h"
#include "bench/limits.h"
#include "bench/resident_memory.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_names.h"
#include "platform/printer/printer.h"
#include "platform/shell/command_shell.h"
#include "platform/teletype.h"
#include "runtime/client/runtime_session.h"

namespace {

using namespace wrench;
namespace fs = std::filesystem;

// These limits decide only the word printed at the end of main; exceeding them does not change the
// exit code.
constexpr double kMostMilliseconds = 200;
constexpr double kMostTimesTheRead = 3;

// A full file of the layout: the base record and every number up to 99999.
void WriteFullFile(const app::InvoiceLayout& layout) {
    // The layout is recognised by its address, so the caller must pass one of the two global
    // layout objects. A copy of the service layout would be filled with the stand-alone field
    // numbers.
    const bool service = &layout == &app::kServiceInvoiceLayout;
    const int name = service ? int{app::service::BillName} : int{app::standalone::BillName};
    const int status = service ? int{app::service::Status} : int{app::standalone::Status};
    const int completed = service ? int{app::service::CompDate} : int{app::standalone::CompDate};
    const int lines = service ? app::service::kMaterialLines : app::standalone::kMaterialLines;
    std::FILE* file = std::fopen(layout.fileName, "wb");
    if (file == nullptr) std::abort();
    app::InvoiceRecord record(layout);
    // One record goes out for each number in ascending order without a gap, so a record's place in
    // the file follows from its number. The base record carries its number and nothing else.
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
                // The values vary with the number but stay in range: quantity 1 to 7, dollars 0 to
                // 499, cents 0 to 99. Invoice 60001 gets quantity 5, 1 dollar and 1 cent on each
                // filled line.
                record.setValue(qty, 1 + n % 7);
                record.setValue(dollars, n % 500);
                record.setValue(cents, n % 100);
            }
        }
        bench::AppendRecordOrAbort(record, layout, file);
    }
    // Buffered bytes may reach the disk only here, so a full disk can first show as a failed
    // close.
    if (std::fclose(file) != 0) std::abort();
}

// The folder of full files, made once and current while the benchmarks run.
class FullFiles {
  public:
    FullFiles() {
        folder_ = fs::temp_directory_path() / "bench-invoices";
        // A run that was broken off may have left its folder behind; the files must start from
        // nothing.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);
        WriteFullFile(app::kStandaloneInvoiceLayout);
        WriteFullFile(app::kServiceInvoiceLayout);
    }
    ~FullFiles() {
        // The folder is left before it is deleted, so the process does not end up in a directory
        // that no longer exists.
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

  private:
    fs::path folder_;
    fs::path previous_;
};

// The files are written at the first call and shared by all later ones, since the library may run
// a benchmark function several times while it settles the iteration count. The folder goes away at
// program exit.
FullFiles& Files() {
    static FullFiles files;
    return files;
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// Takes a copy, so the caller's vector keeps its order. There must be at least one value; with an
// even count the upper of the two middle values is returned, for four values the third smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What the build is measured against: both files read from start to end.
void ReadBothFiles(std::vector<char>& buffer) {
    long sum = 0;
    // The names are relative, so the folder made by FullFiles must be the current one. A read that
    // returns 0 or fails ends the loop for that file.
    for (const char* name : {"40000.dat", "inv.dat"}) {
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) sum += buffer[0];
        ::close(fd);
    }
    benchmark::DoNotOptimize(sum);
}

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
    state.counters["read_ms"] = Median(reads);
    state.counters["build_ms"] = Median(builds);
    state.counters["limit_build_ms"] = kMostMilliseconds;
    state.counters["times_the_read"] = Median(ratios);
    state.counters["limit_times_the_read"] = kMostTimesTheRead;
    state.counters["allocations"] = static_cast<double>(allocations);
    // Two report buffers and two scan buffers, whatever the files hold.
    state.counters["limit_allocations"] = 4;
    state.counters["open_inv_bytes"] = static_cast<double>(fs::file_size(app::kOpenInvoicesReport));
    state.counters["paid_inv_bytes"] = static_cast<double>(fs::file_size(app::kPaidInvoicesReport));
}
BENCHMARK(BuildBothInvoiceReportsAgainstASequentialRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

using bench::ResidentKilobytes;

// The keys of one round, over and over: look up 60001, accept both pages,
// answer the print question yes.
class RoundKeyboard final : public platform::Keyboard {
  public:
    // Answers at once and never runs dry. The rounds stay in step only while one view of the
    // invoice reads exactly these ten keys; one read more or fewer would shift every later round.
    platform::RawKey readKey() override {
        static constexpr platform::KeyEvent kRound[] = {{'6', 0},
                                                        {'0', 0},
                                                        {'0', 0},
                                                        {'0', 0},
                                                        {'1', 0},
                                                        platform::NamedKey("FK0").event,
                                                        platform::NamedKey("PGD").event,
                                                        platform::NamedKey("FK0").event,
                                                        {'y', 0},
                                                        platform::NamedKey("RET").event};
        const platform::KeyEvent key = kRound[next_];
        next_ = (next_ + 1) % std::size(kRound);
        return {platform::RawKey::Kind::Key, key};
    }
    // Says that nothing is waiting although readKey() always has a key, so code that polls before
    // discarding typed keys takes none out of the round.
    bool keyAvailable() override { return false; }

  private:
    std::size_t next_ = 0;
};

// Adds up the sizes and drops the bytes, so the printed output neither takes memory nor reaches a
// device. The using declaration keeps the base class's other write overloads visible beside the
// override.
class CountingPrinter final : public platform::Printer {
  public:
    using Printer::write;
    void write(const char*, std::size_t size) override { bytes_ += size; }
    bool flush(std::string&) override { return true; }
    std::size_t bytes() const { return bytes_; }

  private:
    std::size_t bytes_ = 0;
};

void ResidentMemoryAfterManyInvoiceFlows(benchmark::State& state) {
    const fs::path shop = fs::temp_directory_path() / "bench-invoices-flows";
    fs::remove_all(shop);
    std::string error;
    if (!app::MakeInstallation(shop.string(), true, error)) std::abort();
    const fs::path previous = fs::current_path();
    fs::current_path(shop);
    // The order of these declarations matters: each object is built from ones above it, and they
    // are destroyed in reverse.
    platform::BasicHeadlessPlatform<RoundKeyboard> headless;
    platform::Teletype teletype(headless.console, headless.keyboard, headless.interrupts);
    CountingPrinter printer;
    platform::CommandShell shell(headless.console, headless.keyboard, teletype, printer);
    runtime::RuntimeSession runtime(headless.platform());
    app::Session session(headless.keyboard, teletype, shell, printer);
    app::ServiceInvoice invoice;
    session.send("LIBRARY,GRAPHICS.LBR");
    const auto rounds = [&](int count) {
        for (int i = 0; i < count; ++i) {
            app::RunViewServiceInvoice(session, invoice);
            app::BuildInvoiceReports(session);
        }
    };
    ResidentKilobytes();  // its own first run touches pages the next reading would count
    long after10 = 0, after1000 = 0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        // Ten rounds come first so that memory taken on first use is already in the earlier
        // reading; what is added afterwards is growth over the thousand rounds.
        rounds(10);
        after10 = ResidentKilobytes();
        // Taken after the first ten rounds and the memory reading, so neither counts towards the
        // allocations per round.
        const std::size_t before = bench::AllocationCount();
        rounds(1000);
        allocations = bench::AllocationCount() - before;
        after1000 = ResidentKilobytes();
    }
    state.counters["rss_kb_after_10"] = static_cast<double>(after10);
    state.counters["rss_kb_after_1010"] = static_cast<double>(after1000);
    state.counters["growth_kb"] = static_cast<double>(after1000 - after10);
    state.counters["allocations_per_round"] = static_cast<double>(allocations) / 1000;
    // The printer counts from the very first round, hence 10 + 1000 rounds here, while the
    // allocations cover only the last 1000.
    state.counters["printed_bytes_per_round"] = static_cast<double>(printer.bytes()) / 1010;
    fs::current_path(previous);
    fs::remove_all(shop);
}
// Exactly one iteration, because the divisors 1000 and 1010 hold for a single pass of the loop.
BENCHMARK(ResidentMemoryAfterManyInvoiceFlows)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return wrench::bench::RunHeldToLimits(argc, argv);
}
