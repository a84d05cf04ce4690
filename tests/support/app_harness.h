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
    platform::Teletype teletype{console, keyboard, interrupts};
    KeptPrinter printer;
    platform::CommandShell shell{console, keyboard, teletype, printer};
    app::Session session{keyboard, teletype, shell, printer};
};

}  // namespace wrench::testing
