// SPDX-License-Identifier: Apache-2.0
// What the two sides of the side-by-side benchmark share: how one operation
// is timed and how its figure is printed for the driver to read.
//
// A side measures each operation in a few batches after a warm-up and prints
// the median batch as one line, "name nanoseconds allocations", the
// allocations being those seen at the malloc level per operation over all
// the batches. A measurement is a function run(n) that does n operations and
// answers the nanoseconds they took, so a side may time only part of what it
// runs (a typed character inside a command, without the command).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/allocation_counter.h"

namespace wrench::peer {

inline double Now() {
    return std::chrono::duration<double, std::nano>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The seconds one operation is measured for, from "--seconds S".
inline double SecondsFrom(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) return std::atof(argv[i + 1]);
    }
    return 0.2;
}

// "--only NAME" measures that one operation (to profile it); the others
// are skipped.
inline const char* OnlyFrom(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0) return argv[i + 1];
    }
    return nullptr;
}
inline const char* g_only = nullptr;
inline bool Wanted(const char* name) {
    return g_only == nullptr || std::strcmp(g_only, name) == 0;
}

inline constexpr int kBatches = 5;

// A malloc the counter must see, or no allocation figure can be trusted.
inline void CheckTheCounter() {
    const std::size_t before = bench::ThreadAllocationCount();
    void* volatile p = std::malloc(24);
    std::free(p);
    if (bench::ThreadAllocationCount() == before) {
        std::fputs("the allocation counter does not see malloc\n", stderr);
        std::exit(1);
    }
}

template <typename Run>
void Measure(const char* name, double seconds, Run run) {
    long n = 1;
    double took = run(n);
    while (took < 2e5 && n < (1L << 30)) {
        n *= 2;
        took = run(n);
    }
    const double perOperation = took / static_cast<double>(n);
    const long batch = std::max(1L, static_cast<long>(seconds * 1e9 / kBatches / perOperation));
    std::vector<double> times;
    times.reserve(kBatches);
    const std::size_t allocations = bench::ThreadAllocationCount();
    for (int b = 0; b < kBatches; ++b) times.push_back(run(batch) / static_cast<double>(batch));
    const double allocated =
        static_cast<double>(bench::ThreadAllocationCount() - allocations) / (kBatches * batch);
    std::sort(times.begin(), times.end());
    std::printf("%s %.2f %.4f\n", name, times[kBatches / 2], allocated);
    std::fflush(stdout);
}

// A figure that is not a time, such as bytes written.
inline void Report(const char* name, double value) {
    std::printf("%s %.2f 0\n", name, value);
    std::fflush(stdout);
}

// The operations, as both sides and the driver name them.
inline constexpr const char* kSetAlpha = "set_read_alpha";
inline constexpr const char* kSetReal = "set_validate_read_real";
inline constexpr const char* kTyped = "typed_character";
inline constexpr const char* kTypedTerminal = "typed_character_terminal";
inline constexpr const char* kTypedBytes = "typed_character_bytes";
inline constexpr const char* kMenuMove = "menu_move";

// The typed characters: a run of this many into an 80-cell field, from its
// first cell, each run a letter on from the one before so that every cell
// changes.
inline constexpr int kRun = 64;
inline char Letter(long run, int i) {
    return static_cast<char>('a' + (run + i) % 26);
}

inline constexpr const char* kTerminalType = "xterm-256color";

}  // namespace wrench::peer
