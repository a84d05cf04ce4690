// SPDX-License-Identifier: Apache-2.0
// The fields the benchmarks work with, for the project's own benchmarks and
// the side-by-side one alike: the two whose values are set and read back (a
// 30-character alpha field, and a real field with a format: sign behind,
// thousands separator, two decimals, and both limits), and the one that is
// typed into.
#pragma once

#include <vector>

#include "fuzz/fixture_forms.h"

namespace wrench::bench {

inline std::vector<fixture::FieldPlan> ValueFields() {
    fixture::FieldPlan alpha;
    alpha.name = "ALPHA";
    alpha.length = 30;
    alpha.row = 5;
    alpha.column = 10;
    fixture::FieldPlan price;
    price.name = "PRICE";
    price.type = 'R';
    price.justification = 'R';
    price.length = 13;
    price.row = 7;
    price.column = 10;
    price.numeric = true;
    price.signStyle = 3;
    price.separator = ',';
    price.integerDigits = 7;
    price.decimals = 2;
    price.hasMinimum = price.hasMaximum = true;
    price.realMinimum = "-500";
    price.realMaximum = "9999999.99";
    return {alpha, price};
}

// TEXT: 80 characters, a whole row, so that a run of typed characters never
// reaches its end.
inline std::vector<fixture::FieldPlan> TypingField() {
    fixture::FieldPlan text;
    text.name = "TEXT";
    text.length = 80;
    text.row = 5;
    text.column = 1;
    return {text};
}

}  // namespace wrench::bench
