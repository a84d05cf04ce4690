# SPDX-License-Identifier: Apache-2.0
# The terminal back end's output volume, rendered into a pseudo-terminal.
wrench_benchmark(terminal_bytes terminal_bytes.cpp)
target_link_libraries(bench_terminal_bytes PRIVATE wrench_terminal)
