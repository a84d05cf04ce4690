// SPDX-License-Identifier: Apache-2.0
// Between a FormDesign and the bytes of a form file, through the runtime's
// own layout (runtime/screen/form_format.h).
#pragma once

#include <algorithm>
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

// Where a form's image ends at the latest, as the loader reads it: at the
// entries of a type 3 form, after 4030 bytes of the others, and never past
// the bytes there are (a file may be cut short anywhere).
inline long ImageLimit(const std::vector<std::uint8_t>& bytes, const runtime::FormHeader& header) {
    const long limit =
        header.type == 3 ? runtime::EntriesOffset(header.imageExtent) : runtime::kFormReadLimit;
    return std::min(limit, static_cast<long>(bytes.size()));
}

}  // namespace wrench::formc
