// SPDX-License-Identifier: Apache-2.0
/* Runs a program and prints its exit status, its wall time in nanoseconds
   and its peak resident memory in kilobytes. The benchmark driver starts
   the programs it measures through this small program because a child's
   peak memory counts the memory of the process it was started from: from
   here that is this program's few hundred kilobytes, not the driver's
   megabytes. */
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec * 1e9 + (double)now.tv_nsec;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: peer_run_measured PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const double start = Now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[1], NULL, NULL, argv + 1, environ) != 0) return 2;
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) return 2;
    const double took = Now() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("%d %.0f %ld\n", code, took, usage.ru_maxrss);
    return 0;
}
