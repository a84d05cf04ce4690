// SPDX-License-Identifier: Apache-2.0
// What a check of a record's bytes finds against the layout its writer
// keeps: the read modules of each file look, the check tool says it.
#pragma once

namespace wrench::app {

enum class RecordFlaw : unsigned char {
    LineEnd,       // a line end where the layout has none
    NotANumber,    // a number field whose characters are no number
    NotItsWidth,   // a number field whose line end is not at its place
    BeyondMemory,  // a number its field's memory cannot hold (value)
    NotItsNumber,  // the record number is not the record's own (value)
};

struct RecordFlawAt {
    RecordFlaw flaw;
    const char* field;  // the field's name in the layout
    int offset;         // where in the record
    long long value;
};

using RecordFlawStep = void (*)(void* context, const RecordFlawAt& flaw);

}  // namespace wrench::app
