// SPDX-License-Identifier: Apache-2.0
// Counts every heap allocation of the process at the malloc level (malloc,
// calloc, realloc and the aligned forms, and so every operator new and every
// allocation a C library makes), so a benchmark can show that the measured
// path allocates nothing.
#pragma once

#include <cstddef>

namespace wrench::bench {

std::size_t AllocationCount();
// Only those of the calling thread: a helper thread (one draining a pseudo
// terminal) allocating meanwhile is not the measured path's doing.
std::size_t ThreadAllocationCount();

}  // namespace wrench::bench
