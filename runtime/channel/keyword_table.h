// SPDX-License-Identifier: Apache-2.0
// The keyword table: the first four characters of a folded command line
// choose the handler.
#pragma once

#include <cstdint>

namespace wrench::runtime {

class FormRuntime;

using CommandHandler = void (*)(FormRuntime& runtime, int argumentPosition);

struct KeywordRow {
    char keyword[4];
    CommandHandler handler;
};

// The row whose keyword equals the first four bytes of line, or nullptr.
const KeywordRow* FindKeyword(const std::uint8_t* line);

}  // namespace wrench::runtime
