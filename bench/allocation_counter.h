// Counts every allocation of the process, so a benchmark can show that the
// measured path allocates nothing.
#pragma once

#include <cstddef>

namespace wrench::bench {

std::size_t AllocationCount();

}  // namespace wrench::bench
