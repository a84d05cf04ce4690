// SPDX-License-Identifier: Apache-2.0
// The queries about the loaded form: the field under the cursor and whether
// the form has variables at all.
#include <gtest/gtest.h>

#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using testing::Compile;
using testing::FormHarness;
using testing::WriteFile;

// The directory is declared first, so it exists when the harness is built and is still there when
// the harness is destroyed.
class FieldCommands : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    FormHarness h;
};

TEST_F(FieldCommands, VariAnswersTheFieldStartingAtTheCursorOnly) {
    WriteFile("F.AID",
              Compile("form 3 at 1,1 size 40x3\npicture\n\n\n\nend picture\n"
                      "field NAME free left 5 at 2,4\n"
                      "field LINE alpha left 3 array 1,1 1,10 1,20 1,30 2,20 2,30 3,1 3,10 "
                      "3,20 3,30\n"));
    h.send("USE,F.AID");
    struct Case {
        int row, column;
        const char* reply;
    };
    // The form counts rows and columns from 1, the console from 0: NAME at 2,4 answers for cursor
    // {1, 3}. One column further is inside the field but not at its start, so the answer is empty.
    // {2, 29} is the last occurrence of LINE, at 3,30, and answers just as the first does.
    for (const Case& c :
         {Case{1, 3, "00NAME       [E]\r"}, Case{1, 4, "00\r"}, Case{2, 29, "00LINE       [A]\r"},
          Case{0, 0, "00LINE       [A]\r"}, Case{5, 5, "00\r"}}) {
        h.console.setCursorPosition({c.row, c.column});
        EXPECT_EQ(h.send("VARI"), c.reply) << c.row << "," << c.column;
    }
}

TEST_F(FieldCommands, XvarTellsWhetherTheFormHasAnyVariableEntry) {
    WriteFile("PLAIN.AID", Compile("form 1 size 4x1\npicture\nTEXT\nend picture\n"));
    WriteFile("FIELDS.AID", Compile("form 3 size 4x1\npicture\n____\nend picture\n"
                                    "field A free left 4 at 1,1\n"));
    // Before a form is loaded the answer is 0, the same as for a form without fields. Loading
    // PLAIN.AID last shows that the answer follows the current form.
    EXPECT_EQ(h.send("XVAR"), "000\r");
    h.send("USE,FIELDS.AID");
    EXPECT_EQ(h.send("XVAR"), "001\r");
    h.send("USE,PLAIN.AID");
    EXPECT_EQ(h.send("XVAR"), "000\r");
}

}  // namespace
}  // namespace wrench
