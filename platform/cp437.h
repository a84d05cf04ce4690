// SPDX-License-Identifier: Apache-2.0
// Code page 437 glyphs as Unicode, for drawing cells and for form sources.
#pragma once

#include <cstdint>

namespace wrench::platform {

// The glyph of a character; character 0 is shown as a blank.
char32_t Cp437ToUnicode(std::uint8_t character);
// The character whose glyph is this code point, or -1 when there is none.
int UnicodeToCp437(char32_t codePoint);

}  // namespace wrench::platform
