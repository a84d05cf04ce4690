// SPDX-License-Identifier: Apache-2.0
// Runs of the built program for the tests of its shop tools: standard output
// and error kept, and a run that waits in an open (a FIFO or a device that
// nobody answers) seen as such and ended, so that a tool that would hang
// fails its test instead of stopping the suite.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_runs.h"

namespace wrench::testing {

struct ToolRun {
    int status = -1;       // the exit status; -1 when it did not exit
    bool blocked = false;  // it slept in an open and was ended
    std::string out, err;
};

// Whether process sleeps in an open or openat: what a blocking open of a
// FIFO or of a device does, and what an open of a regular file never does.
inline bool SleepsInAnOpen(pid_t process) {
    const std::string proc = "/proc/" + std::to_string(process);
    const std::string stat = ReadAll(proc + "/stat");
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] != 'S') return false;
    const std::string call = ReadAll(proc + "/syscall");
    const long number = std::strtol(call.c_str(), nullptr, 10);
#ifdef SYS_open
    if (number == SYS_open) return true;
#endif
    return number == SYS_openat;
}

// Runs words (the program first) in the current folder, its standard output
// into out (a file made for it when empty) and its standard error kept.
inline ToolRun RunTool(const std::vector<std::string>& words, const std::filesystem::path& scratch,
                       const std::string& out = "") {
    const std::filesystem::path outFile =
        out.empty() ? scratch / "stdout" : std::filesystem::path(out);
    const std::filesystem::path errFile = scratch / "stderr";
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    ToolRun run;
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return run;
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (SleepsInAnOpen(pid)) {
            run.blocked = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (out.empty()) run.out = ReadAll(outFile);
    run.err = ReadAll(errFile);
    return run;
}

// What stands at path, as lstat tells it: "regular", "link", "fifo",
// "folder", "device" or "" when nothing is there.
inline std::string KindAt(const std::filesystem::path& path) {
    struct stat about {};
    if (lstat(path.c_str(), &about) != 0) return "";
    if (S_ISREG(about.st_mode)) return "regular";
    if (S_ISLNK(about.st_mode)) return "link";
    if (S_ISFIFO(about.st_mode)) return "fifo";
    if (S_ISDIR(about.st_mode)) return "folder";
    return "device";
}

}  // namespace wrench::testing
