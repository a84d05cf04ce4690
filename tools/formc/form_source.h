// SPDX-License-Identifier: Apache-2.0
// Form sources: the text a person writes (docs/forms.md), read into a
// FormDesign and written back from one.
#pragma once

#include <string>
#include <string_view>

#include "tools/formc/form_design.h"

namespace wrench::formc {

// Reads a source; a mistake throws FormError with its line and column.
FormDesign ReadFormSource(std::string_view text);

// Writes a source that ReadFormSource reads back into the same design:
// colours as a paint layer, the picture with its menu markers, one line per field.
std::string WriteFormSource(const FormDesign& design, std::string_view origin);

}  // namespace wrench::formc
