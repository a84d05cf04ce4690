// Counts every heap allocation of the process at the malloc level (malloc,
// calloc, realloc and the aligned forms, and so every operator new and every
// allocation a C library makes), so a benchmark can show that the measured
// path allocates nothing.
#pragma once

#include <cstddef>

namespace wrench::bench {

std::size_t AllocationCount();

}  // namespace wrench::bench
