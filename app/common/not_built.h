// A step the program does not have yet says so on row 25 and returns.
#pragma once

#include <cstdio>

#include "app/common/session.h"

namespace wrench::app {

inline void StepNotBuiltYet(Session& session, const char* step) {
    char text[81];
    std::snprintf(text, sizeof text, "%s is not in this version yet - press a key", step);
    session.showProblem(text);
}

}  // namespace wrench::app
