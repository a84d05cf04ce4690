// "wrench check" and "wrench find" on full record files: 89,999 work orders,
// 39,999 service and 59,999 stand-alone invoices after the base records,
// about 208 MB. check must take at most 1 s, find at most 200 ms; each
// figure is the median of its iterations, printed with its limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/invoices/invoice_record.h"
#include "app/tools/check_tool.h"
#include "app/tools/find_tool.h"
#include "app/workorders/work_order.h"
#include "bench/invoice_files.h"

namespace {

using namespace wrench;
namespace fs = std::filesystem;

// Measure puts these limits beside the medians as limit_ms; a slower run is not turned into an
// error.
constexpr double kMostCheckMilliseconds = 1000;
constexpr double kMostFindMilliseconds = 200;

// Every work order from 10000 to 99999 at its place; the gaps stay zero.
void WriteFullWorkOrders() {
    std::FILE* file = std::fopen(app::kWorkOrderFile, "wb");
    if (file == nullptr) std::abort();
    char record[app::kWorkOrderStride] = {};
    app::WorkOrder order;
    // Record number n lies n - kFirstWorkOrder strides into the file, which holds because no
    // number is skipped.
    for (std::int32_t number = app::kFirstWorkOrder; number <= app::kLastWorkOrder; ++number) {
        order.clearFields();
        order.number = number;
        char text[31];
        std::snprintf(text, sizeof text, "Customer %d", number);
        order.set(app::kWoName, text);
        order.set(app::kWoClass, number % 2 == 0 ? "O" : "C");
        order.set(app::kWoDate, "03/14/26");
        // The same address goes into every record of all three files; the EveryRecord search
        // relies on it.
        order.set(app::kWoAddress, "1200 Industrial Parkway");
        order.set(app::kWoPhone, "(319) 555-0100");
        order.set(app::kWoMake, "Maker");
        order.set(app::kWoModel, "MODEL-100");
        order.set(app::kWoDesc1, "Unit will not start");
        app::FormatWorkOrderRecord(order, record);
        // The last record is written without the padding up to the full stride, so the file ends
        // with its content.
        const std::size_t length =
            number == app::kLastWorkOrder ? app::kWorkOrderContent : sizeof record;
        if (std::fwrite(record, 1, length, file) != length) std::abort();
    }
    std::fclose(file);
}

// Every invoice of the layout from its base to 99999, every line filled.
void WriteFullInvoices(const app::InvoiceLayout& layout) {
    const bool service = &layout == &app::kServiceInvoiceLayout;
    std::FILE* file = std::fopen(layout.fileName, "wb");
    if (file == nullptr) std::abort();
    app::InvoiceRecord record(layout);
    // The base record is given a name, an address and lines like the others, so it too holds the
    // texts searched for below.
    for (std::int32_t n = layout.base; n <= app::kLastInvoiceNumber; ++n) {
        record.clear();
        record.number = n;
        record.setText(service ? int{app::service::BillName} : int{app::standalone::BillName},
                       "Customer " + std::to_string(n));
        record.setText(service ? int{app::service::BillAddr} : int{app::standalone::BillAddr},
                       "1200 Industrial Parkway");
        const int lines = service ? app::service::kMaterialLines : app::standalone::kMaterialLines;
        for (int k = 1; k <= lines; ++k) {
            record.setText(service ? app::service::Part(k) : app::standalone::Part(k), "P-1000");
            record.setValue(service ? app::service::Qty(k) : app::standalone::Qty(k), 1 + n % 7);
            record.setValue(service ? app::service::Dollars(k) : app::standalone::Dollars(k),
                            n % 500);
        }
        bench::AppendRecordOrAbort(record, layout, file);
    }
    if (std::fclose(file) != 0) std::abort();
}

// The full installation, made once; the tools work in it.
struct FullShop {
    // Member initialisers run before the constructor body, so previous holds the directory from
    // before the change to folder.
    fs::path folder = fs::temp_directory_path() / "bench-tools";
    fs::path previous = fs::current_path();
    FullShop() {
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        WriteFullWorkOrders();
        WriteFullInvoices(app::kServiceInvoiceLayout);
        WriteFullInvoices(app::kStandaloneInvoiceLayout);
    }
    ~FullShop() {
        // Steps out of the folder before deleting it.
        fs::current_path(previous);
        fs::remove_all(folder);
    }
};

// Builds the files on the first call; later calls only return the same object, which lives until
// program exit.
FullShop& Shop() {
    static FullShop shop;
    return shop;
}

// Needs at least one value and sorts its own copy. For an even count it returns the upper middle
// value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Step>
void Measure(benchmark::State& state, double limit, Step step) {
    // Called ahead of the loop so that writing the files is never part of a measured time.
    Shop();
    std::vector<double> times;
    for (auto _ : state) {
        // Each step is timed here as well as by the library, because the median needs the single
        // times. The step's outcome is left to the caller, which keeps it in captured variables.
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.counters["median_ms"] = Median(times);
    state.counters["limit_ms"] = limit;
}

void CheckOfFullFiles(benchmark::State& state) {
    // argv points into this string, so it has to stay alive and unchanged while the tool runs. The
    // tool gets the folder as its only argument, with no program name before it.
    std::string folder = Shop().folder.string();
    char* argv[] = {folder.data(), nullptr};
    int status = 0;
    // The summary lines go to standard output; they are three a run.
    Measure(state, kMostCheckMilliseconds, [&] { status = app::RunCheckTool(1, argv); });
    if (status != 0) state.SkipWithError("full files did not check clean");
}
BENCHMARK(CheckOfFullFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// One customer among the 190,000 records, and a text every record holds.
void FindOfFullFiles(benchmark::State& state, const char* text, std::size_t lines) {
    std::string out, error;
    Measure(state, kMostFindMilliseconds, [&] {
        // Emptied before each search, so that the lines counted after the loop belong to one run.
        out.clear();
        if (!app::FindRecords(text, false, out, error)) state.SkipWithError(error.c_str());
    });
    // Each listed record is expected to end in one newline. A wrong count makes the run an error,
    // so a fast search that misses records cannot pass as a good figure.
    if (static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) != lines)
        state.SkipWithError("find listed another count of lines");
}
// Number 77777 exists in all three files, hence three lines. The files spell it "Customer", so the
// expected count also depends on a search that ignores case.
BENCHMARK_CAPTURE(FindOfFullFiles, OneCustomer, "customer 77777", 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
// 89,999 work orders, 39,999 service invoices and 59,999 stand-alone ones make 189,997. The three
// base records hold the address too but are not expected in the list.
BENCHMARK_CAPTURE(FindOfFullFiles, EveryRecord, "industrial", 189997)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
BENCHMARK_MAIN();
