// SPDX-License-Identifier: Apache-2.0
// The application as a shop meets it: the whole process from start to the
// main menu, and the memory of a long day of menu round trips.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/common/session.h"
#include "app/shell/application.h"
#include "app/shell/installation.h"
#include "bench/limits.h"
#include "bench/resident_memory.h"
#include "platform/headless/headless_platform.h"
#include "platform/printer/printer.h"
#include "platform/shell/command_shell.h"
#include "platform/teletype.h"
#include "runtime/client/runtime_session.h"

namespace {

using namespace wrench;

// The keys of a start-up: the read-me's pause, the banner's pause, F10 on
// the company form; then the main menu's "end".
constexpr const char* kStartUpKeys = "xx{FK0}";

// Starts from an empty folder, so files left by an earlier run cannot change the measurement. The
// caller removes the folder; a failed installation ends the whole benchmark.
std::filesystem::path MakeShop(const char* name) {
    std::filesystem::path shop = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(shop);
    std::string error;
    if (!app::MakeInstallation(shop.string(), true, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return shop;
}

// Returns the exit code, or -1 when the process could not be started or was ended by a signal.
// argv must end in a null pointer, and argv[0] is used as a path without a search through PATH.
int RunProcess(const char* const* argv) {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each iteration covers the process from spawn to exit, as RunProcess waits for its end. Making
// the shop and the key file is not timed.
void StartUpToTheMainMenuAsAWholeProcess(benchmark::State& state) {
    const std::filesystem::path shop = MakeShop("bench-app-start");
    const std::string keys = (shop / "start.keys").string();
    // The temporary stream closes at the end of this statement, so the keys are on disk before the
    // first process reads them. The 5 is the main menu's "end".
    std::ofstream(keys) << kStartUpKeys << "5";
    const std::string program = std::string(WRENCH_BIN_DIR) + "/wrench";
    const std::string directory = shop.string();
    const char* const argv[] = {program.c_str(), directory.c_str(), "--headless",
                                "--keys",        keys.c_str(),      nullptr};
    for (auto _ : state) {
        if (RunProcess(argv) != 0) state.SkipWithError("wrench did not end from its main menu");
    }
    std::filesystem::remove_all(shop);
}
BENCHMARK(StartUpToTheMainMenuAsAWholeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kLongDay = 1000;

using bench::ResidentKilobytes;

// Types main menu -> new-record menu -> back, rounds times, then "end",
// without holding the keys anywhere: the memory measured is the program's.
class MenuRoundTrips final : public platform::Keyboard {
  public:
    // A round takes two keys, so left_ starts even, and readKey can tell from its parity which
    // menu is waiting.
    void start(int rounds) { left_ = 2 * rounds; }
    platform::RawKey readKey() override {
        char c = '5';
        if (left_ > 0) {
            // start(1) gives left_ = 2, so the keys are 1, then 4, then 5. Once left_ is 0, every
            // further read gives 5.
            c = left_ % 2 == 0 ? '1' : '4';
            --left_;
        }
        return {platform::RawKey::Kind::Key, {static_cast<std::uint8_t>(c), 0}};
    }
    bool keyAvailable() override { return false; }

  private:
    int left_ = 0;
};

// Compares resident memory after a short warm-up with that after a long day in the same process,
// so that start-up costs stay out of the growth.
void ResidentMemoryAfterMenuRoundTrips(benchmark::State& state) {
    const std::filesystem::path shop = MakeShop("bench-app-menus");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(shop);
    platform::BasicHeadlessPlatform<MenuRoundTrips> headless;
    platform::Teletype teletype(headless.console, headless.keyboard, headless.interrupts);
    std::string error;
    std::unique_ptr<platform::Printer> printer = platform::OpenPrinter("", error);
    platform::CommandShell shell(headless.console, headless.keyboard, teletype, *printer);
    runtime::RuntimeSession runtime(headless.platform());
    app::Session session(headless.keyboard, teletype, shell, *printer);
    app::Application application(session);

    session.send("LIBRARY,GRAPHICS.LBR");
    ResidentKilobytes();  // its own first run touches pages the next reading would count
    long after10 = 0, after1000 = 0;
    for (auto _ : state) {
        // Ten rounds let first-use memory settle before the reading that serves as the baseline.
        headless.keyboard.start(10);
        application.runMenus();
        after10 = ResidentKilobytes();
        headless.keyboard.start(kLongDay);
        application.runMenus();
        after1000 = ResidentKilobytes();
    }
    state.counters["rss_kb_after_10"] = static_cast<double>(after10);
    state.counters["rss_kb_after_1000"] = static_cast<double>(after1000);
    // Growth over the 1000 later rounds alone: readings of 5000 and 5040 would give 40.
    state.counters["growth_kb"] = static_cast<double>(after1000 - after10);
    // The shop is the working directory until here, so leave it before removing it.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(shop);
}
// One iteration only: a second would take its baseline after the first one's 1010 rounds, and its
// readings would replace the first's.
BENCHMARK(ResidentMemoryAfterMenuRoundTrips)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
int main(int argc, char** argv) {
    return wrench::bench::RunHeldToLimits(argc, argv);
}
