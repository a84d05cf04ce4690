// SPDX-License-Identifier: Apache-2.0
// formc's views of a form file or a library cut short anywhere: every byte
// they read lies inside the file (run under the address sanitizer), and
// what the runtime would refuse is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/form_test_support.h"
#include "tools/formc/form_views.h"

namespace wrench {
namespace {

using testing::Bytes;
using testing::Compile;

// A type 3 form whose image is long enough to be read far past a cut.
Bytes TypeThreeForm() {
    return Compile(
        "form 3 size 40x3\ncolour . white on blue\ncolour r red on black\n"
        "picture\nCUT SHORT ANYWHERE\n\nthird row\nend picture\n"
        "paint\nrrr rrrrr\n\n rrrr\nend paint\n"
        "field A alpha left 3 at 2,1\nfield N integer right 4 at 2,10\n");
}

long EntriesAt(const Bytes& form) {
    return runtime::EntriesOffset(runtime::DecodeFormHeader(form.data()).imageExtent);
}

// The dump of bytes must hold nothing of what lies beyond them.
void ExpectCutFormIsRefused(const Bytes& cut, const std::string& what) {
    const std::string dump = formc::DumpForm(cut, "CUT.AID");
    EXPECT_NE(dump.find("check: the form is too short"), std::string::npos) << what << "\n" << dump;
    EXPECT_NE(formc::FormRefusal(cut), nullptr) << what;
    EXPECT_THROW(formc::ShowForm(cut, false), formc::FormError) << what;
    EXPECT_THROW(formc::DecompileForm(cut), formc::FormError) << what;
}

TEST(FormcCutFiles, ATypeThreeFormCutBeforeItsEntriesIsReadWithinItsBytesAndRefused) {
    const Bytes form = TypeThreeForm();
    ASSERT_EQ(formc::FormRefusal(form), nullptr);
    const long entries = EntriesAt(form);
    ASSERT_GT(entries, 60) << "the image is long enough to cut it in many places";
    for (long length = 17; length <= entries; ++length)
        ExpectCutFormIsRefused(Bytes(form.begin(), form.begin() + length),
                               std::to_string(length) + " bytes");
}

TEST(FormcCutFiles, ALibraryMemberCutOffByTheEndOfTheLibraryIsReadWithinItsBytesAndRefused) {
    const Bytes first = Compile("form 1 size 5x1\npicture\nFIRST\nend picture\n");
    const Bytes form = TypeThreeForm();
    const Bytes library = testing::Library({{"FIRST.AID", first}, {"CUT.AID", form}});
    const long member = static_cast<long>(library.size() - form.size());
    for (long length = 1; length <= EntriesAt(form); ++length) {
        const Bytes cut(library.begin(), library.begin() + member + length);
        Bytes bytes;
        ASSERT_TRUE(formc::FindLibraryMember(cut, "CUT.AID", bytes)) << length;
        ASSERT_EQ(static_cast<long>(bytes.size()), length);
        formc::DumpLibrary(cut, "CUT.LBR");
        if (length >= 17) {
            ExpectCutFormIsRefused(bytes, "a member of " + std::to_string(length) + " bytes");
        } else {
            EXPECT_NE(formc::DumpForm(bytes, "CUT.AID").find("too short for a form header"),
                      std::string::npos);
            EXPECT_NE(formc::FormRefusal(bytes), nullptr);
        }
    }
}

}  // namespace
}  // namespace wrench
