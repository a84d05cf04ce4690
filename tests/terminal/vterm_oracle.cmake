# SPDX-License-Identifier: Apache-2.0
# The terminal emulator the screen writer is checked against (libvterm),
# for the tests here and the fuzz target, which builds without the tests.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
add_library(vterm_oracle STATIC ${CMAKE_SOURCE_DIR}/tests/terminal/vterm_oracle.cpp)
wrench_header_root(vterm_oracle tests/terminal HEADERS vterm_oracle.h)
target_link_libraries(vterm_oracle PUBLIC wrench_terminal PRIVATE PkgConfig::VTERM)
