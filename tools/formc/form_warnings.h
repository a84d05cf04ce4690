// SPDX-License-Identifier: Apache-2.0
// What formc warns about: a design the runtime takes as it is, but that is
// most likely a mistake of its drawing. "formc build --strict" makes these
// errors.
#pragma once

#include <string>
#include <vector>

#include "tools/formc/form_design.h"

namespace wrench::formc {

struct FormWarning {
    SourcePlace place;
    std::string message;
};

// A field (or an occurrence of an array) that overlaps another, that runs
// past the end of its screen row into the next, or whose cells hold picture
// characters other than blanks: a field's value is read from its cells, so
// what the picture draws there becomes its value. In the order of the fields.
std::vector<FormWarning> CheckFieldLayout(const FormDesign& design);

}  // namespace wrench::formc
