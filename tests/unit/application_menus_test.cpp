// SPDX-License-Identifier: Apache-2.0
// The menu loop when a menu's form cannot be loaded: the problem stays on
// row 25 until a key, and the run ends, as a failure when the disk failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/shell/application.h"
#include "platform/files.h"
#include "tests/support/app_harness.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

// Every read of a form file fails with one errno, as a failing disk would.
class FailingReads final : public platform::FaultPlan {
  public:
    explicit FailingReads(int error) : error_(error) {}
    int faultFor(platform::FileOp op) override { return op == platform::FileOp::Read ? error_ : 0; }

  private:
    int error_;
};

struct MenuFormCase {
    const char* what;
    bool present;  // VELMAINW.AID is there
    int error;     // of every read, 0 for none
    app::MenuEnd end;
    int exitStatus;
    const char* said;  // on row 25 while the key was read
};

// Row 25 each time a key is read: what the user saw when pressing it.
struct Looking {
    testing::AppHarness& h;
    std::vector<std::string> rows;
};

void LookAtRow25(void* context) {
    auto& looking = *static_cast<Looking*>(context);
    looking.rows.push_back(looking.h.rowText(24));
}

TEST(MenuTree, AMenuFormThatCannotBeLoadedIsSaidUntilAKeyAndEndsTheRun) {
    const MenuFormCase cases[] = {
        {"the disk fails its reads", true, EIO, app::MenuEnd::FormUnreadable, 2,
         "Menu form VELMAINW.AID cannot be used: the disk could not be read"},
        {"the form is not there", false, 0, app::MenuEnd::FormMissing, 0,
         "Menu form VELMAINW.AID cannot be used: not found"},
    };
    for (const MenuFormCase& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TemporaryDirectory directory;
        if (c.present)
            testing::WriteFile("VELMAINW.AID",
                               testing::Compile("form 1 size 20x2\npicture\n"
                                                "¦1 New ¦\n¦5 End ¦\nend picture\n"));
        testing::AppHarness h;
        Looking looking{h, {}};
        h.keyboard.onRead(LookAtRow25, &looking);
        FailingReads fault(c.error);
        if (c.error != 0) h.files.setFaultPlan(&fault);
        // One key for the message; a second would answer a menu that is not there.
        h.keys("{IDLE}x");
        app::Application application(h.session);
        const app::MenuEnd end = application.runMenus();
        h.files.setFaultPlan(nullptr);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(app::ExitStatusOf(end), c.exitStatus);
        ASSERT_EQ(looking.rows.size(), 1U) << "one key read, at the message";
        EXPECT_NE(looking.rows[0].find(c.said), std::string::npos) << looking.rows[0];
        // For stderr, begun as the program's other lines there are.
        EXPECT_EQ(std::string(application.problem()), "m" + std::string(c.said).substr(1));
    }
}

}  // namespace
}  // namespace wrench
