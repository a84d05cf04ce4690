// Between a FormDesign and the bytes of a form file, through the runtime's
// own layout (runtime/screen/form_format.h).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/formc/form_design.h"

namespace wrench::formc {

// The form file of a design. What the runtime would refuse or misread throws
// FormError at the place in the source that causes it.
std::vector<std::uint8_t> CompileForm(const FormDesign& design);

// The design of a form file; a form the runtime would refuse or misread
// throws FormError (with no place: the problem is in the bytes).
FormDesign DecompileForm(const std::vector<std::uint8_t>& bytes);

}  // namespace wrench::formc
