// SPDX-License-Identifier: Apache-2.0
// The application's session on the headless back end, for tests: a runtime,
// the console teletype, the command lines and a printer that keeps its jobs.
#pragma once

#include <string>
#include <vector>

#include "app/common/session.h"
#include "platform/printer/printer.h"
#include "platform/shell/command_shell.h"
#include "platform/teletype.h"
#include "tests/support/runtime_harness.h"

namespace wrench::testing {

class KeptPrinter final : public platform::Printer {
  public:
    using Printer::write;
    void write(const char* bytes, std::size_t size) override { job_.append(bytes, size); }
    bool flush(std::string& error) override {
        if (failing) {
            error = "the printer is off";
            return false;
        }
        if (!job_.empty()) jobs.push_back(job_);
        job_.clear();
        return true;
    }
    std::vector<std::string> jobs;
    bool failing = false;

  private:
    std::string job_;
};

struct AppHarness : RuntimeHarness {
    AppHarness() { keyboard.onRead(KeepRow25, this); }

    platform::Teletype teletype{console, keyboard, interrupts};
    KeptPrinter printer;
    platform::CommandShell shell{console, keyboard, teletype, printer};
    app::Session session{keyboard, teletype, shell, printer};
    // The last message row 25 showed while a key was awaited, without the
    // blanks around it: what the user saw, even after a key took it away.
    std::string seenOnRow25;

  private:
    static void KeepRow25(void* context) {
        AppHarness& h = *static_cast<AppHarness*>(context);
        const std::string row = h.rowText(24);
        const std::size_t first = row.find_first_not_of(' ');
        if (first != std::string::npos)
            h.seenOnRow25 = row.substr(first, row.find_last_not_of(' ') - first + 1);
    }
};

}  // namespace wrench::testing
