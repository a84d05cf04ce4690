// SPDX-License-Identifier: Apache-2.0
// The side-by-side benchmark's driver: rounds of wrench's side, the narrow
// peer and the wide peer in turn, each a process of its own, then the
// start-ups of "wrench --headless" through to its main menu and of a minimal
// program that posts one form. Prints the medians over the rounds, their
// spread, and the ratios wrench / peer taken round by round.
//
//   bench_peer [--rounds N] [--seconds S]
//
// S is how long each side measures each operation per round (default 0.2);
// "--benchmark_min_time=S", as ./test.sh gives every benchmark, makes a short
// run of 3 rounds of S each. Exits 1 when a side fails, when a row's ratio is
// over its target or when a command on wrench's side allocates.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/limits.h"
#include "peer_measure.h"

namespace {

namespace fs = std::filesystem;
using namespace wrench;

struct Run {
    int status = -1;
    std::string output;
    double nanoseconds = 0;
    double peakKilobytes = 0;
};

// Runs a program without a shell, its standard output kept when asked for,
// everything else to /dev/null.
Run Spawn(const std::vector<std::string>& arguments, bool keepOutput) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (keepOutput && ::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (keepOutput) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    Run run;
    pid_t pid = -1;
    const double start = peer::Now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (keepOutput) {
        ::close(pipeFds[1]);
        char chunk[4096];
        ssize_t got = 0;
        while ((got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0)
            run.output.append(chunk, static_cast<std::size_t>(got));
        ::close(pipeFds[0]);
    }
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    run.nanoseconds = peer::Now() - start;
    run.peakKilobytes = static_cast<double>(usage.ru_maxrss);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The range of the values around their median, in percent of it.
double SpreadPercent(const std::vector<double>& values) {
    const double median = Median(values);
    if (values.empty() || median == 0) return 0;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return 100.0 * (*high - *low) / median;
}

// Every figure of every round: side -> operation -> one value per round.
struct Figures {
    std::map<std::string, std::map<std::string, std::vector<double>>> values;
    std::map<std::string, std::map<std::string, double>> mostAllocations;

    bool take(const std::string& side, const std::string& output) {
        std::istringstream lines(output);
        std::string name;
        double value = 0;
        double allocations = 0;
        int count = 0;
        while (lines >> name >> value >> allocations) {
            values[side][name].push_back(value);
            double& most = mostAllocations[side][name];
            most = std::max(most, allocations);
            ++count;
        }
        return count > 0;
    }
    const std::vector<double>& of(const std::string& side, const std::string& name) {
        return values[side][name];
    }
};

struct Row {
    const char* label;
    const char* name;
    const char* unit;  // "ns", "bytes" or "KB"
    double most;       // the largest ratio to libformw (or libform) the target allows; 0 none
    bool againstNarrow;
};

constexpr const char* kSides[3] = {"wrench", "libform", "libformw"};

const Row kRows[] = {
    {"set + read back a 30-character field", peer::kSetAlpha, "ns", 1.0, true},
    {"set + validate + read a numeric field (2 decimals, limits)", peer::kSetReal, "ns", 1.0, true},
    {"one typed character, no output", peer::kTyped, "ns", 0, false},
    {"one typed character + screen update, pseudo terminal", peer::kTypedTerminal, "ns", 0.5,
     false},
    {"move the highlight, 40-item menu (wrench: whole MENU)", peer::kMenuMove, "ns", 0, false},
    {"bytes written for one typed character", peer::kTypedBytes, "bytes", 1.0, false},
    {"start-up to the main menu (libformw: one form posted)", "startup", "ns", 1.2, false},
    {"peak resident memory of that start-up", "peak_rss", "KB", 1.2, false},
};

const char* PeerOf(const Row& row) {
    return row.againstNarrow ? "libform" : "libformw";
}

// "<= 1.2 x libformw", or nothing for a row without a target.
std::string Target(const Row& row) {
    if (row.most <= 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "<= %.1f x %s", row.most, PeerOf(row));
    return text;
}

std::string Shown(double value, const char* unit) {
    char text[48];
    if (std::strcmp(unit, "ns") != 0) {
        std::snprintf(text, sizeof text, "%.0f %s", value, unit);
    } else if (value >= 1e6) {
        std::snprintf(text, sizeof text, "%.2f ms", value / 1e6);
    } else if (value >= 1e3) {
        std::snprintf(text, sizeof text, "%.2f us", value / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.0f ns", value);
    }
    return text;
}

std::string Cell(const std::vector<double>& values, const char* unit) {
    if (values.empty()) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%s +-%.0f%%", Shown(Median(values), unit).c_str(),
                  SpreadPercent(values) / 2);
    return text;
}

// The ratio wrench / peer of each round, as median [lowest - highest].
std::string Ratio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
    }
    if (ratios.empty()) return "-";
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f [%.2f-%.2f]", Median(ratios), *low, *high);
    return text;
}

double MedianRatio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
    }
    return Median(ratios);
}

// The ratio a row's target is held to: wrench / its peer, median of the rounds.
double TargetRatio(Figures& figures, const Row& row) {
    return MedianRatio(figures.of("wrench", row.name), figures.of(PeerOf(row), row.name));
}

void PrintTable(Figures& figures, int rounds) {
    std::printf(
        "\n%d interleaved rounds; each cell is the median over the rounds +- half its "
        "range;\nratios are wrench / peer per round: median [lowest-highest].\n\n",
        rounds);
    std::printf(
        "| operation | wrench | libform (narrow) | libformw (wide) | wrench/libform | "
        "wrench/libformw | target | met |\n|---|---|---|---|---|---|---|---|\n");
    for (const Row& row : kRows) {
        const auto& ours = figures.of("wrench", row.name);
        const auto& narrow = figures.of("libform", row.name);
        const auto& wide = figures.of("libformw", row.name);
        std::string met;
        if (row.most > 0) met = TargetRatio(figures, row) <= row.most ? "yes" : "no";
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", row.label,
                    Cell(ours, row.unit).c_str(), Cell(narrow, row.unit).c_str(),
                    Cell(wide, row.unit).c_str(), Ratio(ours, narrow).c_str(),
                    Ratio(ours, wide).c_str(), Target(row).c_str(), met.c_str());
    }
    std::printf("\nallocations per operation (most in any round):");
    for (const char* side : kSides) {
        double most = 0;
        for (const auto& [name, count] : figures.mostAllocations[side])
            most = std::max(most, count);
        std::printf(" %s %.2f%s", side, most, side == kSides[2] ? "\n" : ",");
    }
}

// Every row with a target, and each of wrench's commands, which may not
// allocate, held to its limit: the exit status.
int Verdict(Figures& figures) {
    bench::Limits limits;
    for (const Row& row : kRows) {
        if (row.most > 0)
            limits.hold(row.label, TargetRatio(figures, row), row.most,
                        std::string("x ") + PeerOf(row));
    }
    for (const auto& [name, count] : figures.mostAllocations["wrench"])
        limits.hold("wrench's allocations per operation, most in a round: " + name, count, 0, "");
    return limits.verdict();
}

struct Options {
    int rounds = 11;
    double seconds = 0.2;
};

Options OptionsFrom(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--seconds" && i + 1 < argc) {
            options.seconds = std::atof(argv[++i]);
        } else if (argument.rfind("--benchmark_min_time=", 0) == 0) {
            options.rounds = 3;
            options.seconds = std::atof(argument.c_str() + std::strlen("--benchmark_min_time="));
        } else {
            std::fprintf(stderr, "usage: bench_peer [--rounds N] [--seconds S]\n");
            std::exit(2);
        }
    }
    return options;
}

// The keys a headless start-up needs to reach the main menu: one for the
// read-me's pause, one for the banner's, F10 on the company form.
constexpr const char* kToTheMainMenu = "xx{FK0}";

// The exit status of a headless run whose keys ran out.
constexpr int kKeysRanOut = 3;

// A demo installation and a keys file that takes "wrench --headless"
// through to its main menu, where it ends when it wants the next key.
struct Installation {
    fs::path folder;
    fs::path shop;
    fs::path keys;

    explicit Installation(const fs::path& wrench) {
        char name[] = "/tmp/wrench-peer-XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = name;
        shop = folder / "shop";
        keys = folder / "keys";
        std::ofstream(keys.string()) << kToTheMainMenu;
        if (Spawn({wrench.string(), "init", "--demo", shop.string()}, false).status != 0) {
            std::fprintf(stderr, "wrench init --demo failed\n");
            std::exit(1);
        }
    }
    ~Installation() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;
};

struct StartUpFigures {
    std::vector<double> nanoseconds;
    std::vector<double> kilobytes;
};

// Runs the command through peer_run_measured, which answers its exit
// status, wall time and peak memory.
bool StartUp(StartUpFigures& figures, const fs::path& bin, std::vector<std::string> command,
             int expected) {
    command.insert(command.begin(), (bin / "peer_run_measured").string());
    const Run run = Spawn(command, true);
    std::istringstream answer(run.output);
    int status = -1;
    double nanoseconds = 0;
    double kilobytes = 0;
    if (run.status != 0 || !(answer >> status >> nanoseconds >> kilobytes) || status != expected) {
        std::fprintf(stderr, "%s exited with %d, not %d\n", command[1].c_str(), status, expected);
        return false;
    }
    figures.nanoseconds.push_back(nanoseconds);
    figures.kilobytes.push_back(kilobytes);
    return true;
}

// A round's start-ups: each program several times, by turns; the round's
// figure is the median of each.
constexpr int kStartUpsPerRound = 7;

std::vector<std::string> WrenchStartUp(const fs::path& bin, const Installation& installation) {
    return {(bin / "wrench").string(), installation.shop.string(), "--headless", "--keys",
            installation.keys.string()};
}

// The title of the screen a measured start-up must end on.
constexpr const char* kMainMenuTitle = "Main menu";

// Once before the rounds: the start-up, its last screen written out, ends
// on the main menu, so the row times what it says it does.
bool EndsOnTheMainMenu(const fs::path& bin, const Installation& installation) {
    const fs::path screen = installation.folder / "screen";
    std::vector<std::string> command = WrenchStartUp(bin, installation);
    command.insert(command.end(), {"--screen-out", screen.string()});
    const int status = Spawn(command, false).status;
    std::ostringstream shown;
    shown << std::ifstream(screen.string()).rdbuf();
    if (status == kKeysRanOut && shown.str().find(kMainMenuTitle) != std::string::npos) return true;
    std::fprintf(stderr,
                 "wrench --headless with the keys %s exited with %d, not on its main menu:\n%s",
                 kToTheMainMenu, status, shown.str().c_str());
    return false;
}

bool StartUps(Figures& figures, const fs::path& bin, const Installation& installation) {
    StartUpFigures ours;
    StartUpFigures theirs;
    for (int i = 0; i < kStartUpsPerRound; ++i) {
        if (!StartUp(ours, bin, WrenchStartUp(bin, installation), kKeysRanOut) ||
            !StartUp(theirs, bin, {(bin / "peer_post_formw").string()}, 0))
            return false;
    }
    figures.values["wrench"]["startup"].push_back(Median(ours.nanoseconds));
    figures.values["wrench"]["peak_rss"].push_back(Median(ours.kilobytes));
    figures.values["libformw"]["startup"].push_back(Median(theirs.nanoseconds));
    figures.values["libformw"]["peak_rss"].push_back(Median(theirs.kilobytes));
    return true;
}

int RunRounds(int argc, char** argv) {
    const Options options = OptionsFrom(argc, argv);
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const std::string seconds = std::to_string(options.seconds);
    const std::vector<std::string> sides[3] = {
        {(bin / "peer_wrench").string(), "--seconds", seconds},
        {(bin / "peer_form").string(), "--seconds", seconds},
        {(bin / "peer_formw").string(), "--seconds", seconds},
    };
    const Installation installation(bin / "wrench");
    if (!EndsOnTheMainMenu(bin, installation)) return 1;
    Figures figures;
    for (int round = 0; round < options.rounds; ++round) {
        for (int s = 0; s < 3; ++s) {
            const Run run = Spawn(sides[s], true);
            if (run.status != 0 || !figures.take(kSides[s], run.output)) {
                std::fprintf(stderr, "%s failed (exit %d)\n", sides[s][0].c_str(), run.status);
                return 1;
            }
        }
        if (!StartUps(figures, bin, installation)) return 1;
        std::fprintf(stderr, "round %d of %d done\n", round + 1, options.rounds);
    }
    PrintTable(figures, options.rounds);
    return Verdict(figures);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return RunRounds(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_peer: %s\n", error.what());
        return 1;
    }
}
