#include "app/tools/shop_tool.h"

#include <cstdio>

namespace wrench::app {

int ToolUsageError(const char* tool, const char* message) {
    std::fprintf(stderr, "wrench %s: %s (see wrench %s --help)\n", tool, message, tool);
    return 2;
}

int ToolFailure(const char* tool, const char* message) {
    std::fprintf(stderr, "wrench %s: %s\n", tool, message);
    return 2;
}

}  // namespace wrench::app
