// SPDX-License-Identifier: Apache-2.0
// The limits a benchmark holds its figures to, and the one rule for them: a
// figure over its limit, or a run that could not be measured, makes the
// benchmark exit 1. After the runs each figure is printed as
//   FIGURE: VALUE UNIT (at most LIMIT UNIT): within    (or OVER)
// on standard error, so that standard output keeps the results alone in
// whatever format they were asked for.
//
// A Google Benchmark states a limit as a counter: "limit_NAME" holds the
// counter NAME of the same run, so the table shows both. Its main is
//   int main(int argc, char** argv) { return wrench::bench::RunHeldToLimits(argc, argv); }
// A program of its own (the side-by-side driver) calls Limits::hold itself.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace wrench::bench {

class Limits {
  public:
    // Records one figure; unit may be empty.
    void hold(const std::string& figure, double value, double most, const std::string& unit) {
        const std::string space = unit.empty() ? "" : " ";
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%.4g%s%s (at most %g%s%s)", value, space.c_str(),
                      unit.c_str(), most, space.c_str(), unit.c_str());
        const bool within = value <= most;
        add(figure + ": " + numbers + (within ? ": within" : ": OVER"), within);
    }

    // A figure that has no value: the run failed before it was measured.
    void failed(const std::string& figure, const std::string& why) {
        add(figure + ": not measured (" + why + "): FAILED", false);
    }

    // Prints every figure in the order held and answers the exit status.
    int verdict() const {
        std::fflush(stdout);
        for (const std::string& line : lines_) std::fprintf(stderr, "%s\n", line.c_str());
        return over_ == 0 ? 0 : 1;
    }

  private:
    void add(std::string line, bool within) {
        lines_.push_back(std::move(line));
        if (!within) ++over_;
    }

    std::vector<std::string> lines_;
    int over_ = 0;
};

// Reports as the library's own reporter would (--benchmark_format and the
// rest still apply), and holds each run's "limit_" counters. Only the runs
// the library reports are seen, not the shorter ones it sizes them with.
class LimitsReporter : public benchmark::BenchmarkReporter {
  public:
    explicit LimitsReporter(Limits& limits)
        : shown_(benchmark::CreateDefaultDisplayReporter()), limits_(limits) {}

    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        shown_->ReportRuns(runs);
        for (const Run& run : runs) hold(run);
    }
    void Finalize() override { shown_->Finalize(); }

  private:
    static constexpr const char* kLimit = "limit_";

    void hold(const Run& run) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") return;
        if (run.error_occurred) {
            limits_.failed(run.benchmark_name(), run.error_message);
            return;
        }
        for (const auto& [name, limit] : run.counters) {
            if (name.rfind(kLimit, 0) != 0) continue;
            const std::string held = name.substr(std::char_traits<char>::length(kLimit));
            const auto figure = run.counters.find(held);
            if (figure == run.counters.end()) {
                limits_.failed(run.benchmark_name() + " " + held, "no such counter");
            } else {
                limits_.hold(run.benchmark_name() + " " + held, figure->second.value, limit.value,
                             "");
            }
        }
    }

    benchmark::BenchmarkReporter* shown_;  // the library's, which keeps it
    Limits& limits_;
};

// The whole main of a benchmark with limits: 0 when every figure held.
inline int RunHeldToLimits(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Limits limits;
    LimitsReporter reporter(limits);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return limits.verdict();
}

}  // namespace wrench::bench
