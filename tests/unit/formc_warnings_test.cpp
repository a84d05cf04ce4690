// SPDX-License-Identifier: Apache-2.0
// formc's warnings: a field over another field, past the end of its row, or
// over picture characters that are not blanks. The runtime takes such a form;
// "formc build" says so on standard error, and --strict refuses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/formc/form_source.h"
#include "tools/formc/form_warnings.h"

namespace wrench {
namespace {

// A form of 80 x 3 cells at the top of the screen: row 1 holds a label and
// underscores, row 2 is blank, row 3 holds 80 letters.
const std::string kPicture = "form 3 at 1,1 size 80x3\npicture\nName: ____   ab  cd\n\n" +
                             std::string(80, 'x') + "\nend picture\n";

std::vector<std::string> WarningsFor(const std::string& source) {
    std::vector<std::string> messages;
    for (const formc::FormWarning& warning :
         formc::CheckFieldLayout(formc::ReadFormSource(source))) {
        messages.push_back(std::to_string(warning.place.line) + ": " + warning.message);
    }
    return messages;
}

TEST(FormWarnings, AFieldOverAnotherPastItsRowOrOverThePictureIsNamedAtItsLine) {
    struct Case {
        std::string fields;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"field A alpha left 10 at 2,1\nfield B alpha left 5 at 1,20\n", {}},
        {"field A alpha left 5 at 2,1\nfield B alpha left 5 at 2,4\nfield C alpha left 9 at 2,1\n",
         {"8: field B overlaps field A at row 2, column 4",
          "9: field C overlaps field A at row 2, column 1",
          "9: field C overlaps field B at row 2, column 6"}},
        {"field ITEM alpha left 3 array 2,1 2,3 2,10\n",
         {"7: field ITEM (occurrence 2) overlaps field ITEM (occurrence 1) at row 2, column 3"}},
        {"field A alpha left 5 at 2,78\n",
         {"7: field A runs past the end of row 2: its 5 cells from column 78 go on in the row "
          "below",
          "7: field A covers \"xx\" of the picture; draw its cells blank, since a field's value "
          "is read from its cells"}},
        {"field A alpha left 4 at 1,7\n",
         {"7: field A covers \"____\" of the picture; draw its "
          "cells blank, since a field's value is read from its "
          "cells"}},
        // From the first character to the last that is not a blank.
        {"field A alpha left 10 at 1,12\n",
         {"7: field A covers \"ab  cd\" of the picture; draw "
          "its cells blank, since a field's value is read "
          "from its cells"}},
        // At most 40 characters of the picture are quoted.
        {"field A alpha left 60 at 3,1\n",
         {"7: field A covers \"" + std::string(40, 'x') +
          "...\" of the picture; draw its cells blank, since a field's value is read from its "
          "cells"}},
        // Cells outside the form hold no picture.
        {"field A alpha left 10 at 4,1\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(WarningsFor(kPicture + c.fields), c.warnings) << c.fields;
}

TEST(FormWarnings, APlacedFormIsComparedWithTheCellsItCovers) {
    const std::string placed =
        "form 3 at 10,20 size 6x1\npicture\nab  cd\nend picture\n"
        "field A alpha left 2 at 10,22\nfield B alpha left 2 at 10,24\nfield C alpha left 4 at "
        "1,1\n";
    EXPECT_EQ(WarningsFor(placed),
              std::vector<std::string>{"6: field B covers \"cd\" of the picture; draw its cells "
                                       "blank, since a field's value is read from its cells"});
}

}  // namespace
}  // namespace wrench
