// SPDX-License-Identifier: Apache-2.0
#include "platform/terminal/terminal_restore.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/io.h"

namespace wrench::platform::terminal {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP,  SIGQUIT, SIGSEGV,
                            SIGBUS,  SIGFPE, SIGABRT, SIGILL};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Fixed storage: a handler can neither allocate nor wait for a lock. Two
// sequences, so that a new one (the window changed size) is written beside
// the one a handler may be reading and then takes its place at once.
constexpr int kSequenceCapacity = 256;
struct Sequence {
    char bytes[kSequenceCapacity];
    int length = 0;
};
Sequence g_sequences[2];
volatile std::sig_atomic_t g_current = 0;
struct termios g_savedModes;
// Set while the terminal is taken over and not yet put back.
volatile std::sig_atomic_t g_pending = 0;
bool g_installed = false;
int g_fd = -1;
// What each signal did before: a sanitizer's or the program's own handler
// gets the signal once the terminal is back.
struct sigaction g_previous[kSignalCount];

constexpr int kWriteWaits = 10;
constexpr int kWriteWaitMilliseconds = 100;

// Written without blocking, waiting a little for room: a terminal that has
// stopped reading (flow control, a dead connection) must not keep a dying
// process from dying. Whatever went wrong, there is no one left to tell.
void WriteBriefly(int fd, const char* bytes, int length) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    WriteAllWaitingAtMost(fd, bytes, static_cast<std::size_t>(length), kWriteWaits,
                          kWriteWaitMilliseconds);
    // The file description is shared with the shell: put its flags back.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags);
}

const struct sigaction* PreviousActionOf(int signalNumber) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signalNumber) return &g_previous[i];
    return nullptr;
}

bool IsHandler(const struct sigaction& action) {
    if ((action.sa_flags & SA_SIGINFO) != 0) return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Hands the signal on as if this handler had never been there: the
// previous action is put back and, when it is a handler, called with the
// signal's own siginfo and context (a sanitizer reports the fault from
// them). One that returns has taken the signal over. Otherwise the signal
// is raised again with the default action, which ends the process with
// the status the signal gives.
void OnFatalSignal(int signalNumber, siginfo_t* info, void* context) {
    int savedErrno = errno;
    RestoreTerminalNow();
    const struct sigaction* previous = PreviousActionOf(signalNumber);
    if (previous != nullptr && IsHandler(*previous)) {
        struct sigaction next = *previous;
        // The kernel would have reset it on delivery.
        if ((next.sa_flags & SA_RESETHAND) != 0) {
            next.sa_flags &= ~SA_SIGINFO;
            next.sa_handler = SIG_DFL;
        }
        ::sigaction(signalNumber, &next, nullptr);
        if ((previous->sa_flags & SA_SIGINFO) != 0)
            previous->sa_sigaction(signalNumber, info, context);
        else
            previous->sa_handler(signalNumber);
        errno = savedErrno;
        return;
    }
    // The handler was reset to the default on entry (SA_RESETHAND) and the
    // signal is not blocked (SA_NODEFER).
    std::raise(signalNumber);
    errno = savedErrno;
}

}  // namespace

bool InstallEmergencyRestore(int fd) {
    if (::tcgetattr(fd, &g_savedModes) != 0) return false;
    g_fd = fd;
    g_sequences[g_current].length = 0;
    g_pending = 1;
    g_installed = true;
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // On the alternate stack when one is set up (a sanitizer does), so that
    // a stack overflow still reaches the handler.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        ::sigaction(kSignals[i], &action, nullptr);
    }
    return true;
}

void SetRestoreSequence(std::string_view sequence) {
    const int next = 1 - g_current;
    Sequence& spare = g_sequences[next];
    spare.length = static_cast<int>(std::min<std::size_t>(sequence.size(), kSequenceCapacity));
    std::copy_n(sequence.data(), spare.length, spare.bytes);
    // The bytes are in place before a handler can see the new sequence.
    std::atomic_signal_fence(std::memory_order_release);
    g_current = next;
}

int AppendWithoutPadding(const char* capability, char* out, int length, int capacity) {
    if (capability == nullptr || capability == reinterpret_cast<const char*>(-1)) return length;
    for (const char* p = capability; *p != 0; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            while (*p != 0 && *p != '>') ++p;
            if (*p == 0) break;
            continue;
        }
        if (length < capacity) out[length++] = *p;
    }
    return length;
}

void RemoveEmergencyRestore() {
    g_pending = 0;
    if (!g_installed) return;
    g_installed = false;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

void RestoreTerminalNow() {
    if (!g_pending) return;
    g_pending = 0;
    const Sequence& sequence = g_sequences[g_current];
    std::atomic_signal_fence(std::memory_order_acquire);
    WriteBriefly(g_fd, sequence.bytes, sequence.length);
    ::tcsetattr(g_fd, TCSANOW, &g_savedModes);
}

}  // namespace wrench::platform::terminal
