#include "platform/terminal/terminal_restore.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace wrench::platform::terminal {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP,  SIGQUIT, SIGSEGV,
                            SIGBUS,  SIGFPE, SIGABRT, SIGILL};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Fixed storage: a handler can neither allocate nor wait for a lock.
constexpr int kSequenceCapacity = 256;
char g_sequence[kSequenceCapacity];
volatile std::sig_atomic_t g_sequenceLength = 0;
struct termios g_savedModes;
// Set while the terminal is taken over and not yet put back.
volatile std::sig_atomic_t g_pending = 0;
bool g_installed = false;
int g_fd = -1;
struct sigaction g_previous[kSignalCount];

constexpr int kWriteWaits = 10;
constexpr int kWriteWaitMilliseconds = 100;

// Written without blocking, waiting a little for room: a terminal that has
// stopped reading (flow control, a dead connection) must not keep a dying
// process from dying.
void WriteAll(int fd, const char* bytes, int length) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    for (int waits = 0; length > 0 && waits < kWriteWaits;) {
        ssize_t written = ::write(fd, bytes, static_cast<size_t>(length));
        if (written > 0) {
            bytes += written;
            length -= static_cast<int>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        pollfd writable{fd, POLLOUT, 0};
        ::poll(&writable, 1, kWriteWaitMilliseconds);
        ++waits;
    }
    // The file description is shared with the shell: put its flags back.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags);
}

void OnFatalSignal(int signalNumber) {
    int savedErrno = errno;
    RestoreTerminalNow();
    // The handler was reset to the default on entry (SA_RESETHAND) and the
    // signal is not blocked (SA_NODEFER): raising it again ends the process
    // with the status the signal gives.
    std::raise(signalNumber);
    errno = savedErrno;
}

}  // namespace

bool InstallEmergencyRestore(int fd) {
    if (::tcgetattr(fd, &g_savedModes) != 0) return false;
    g_fd = fd;
    g_sequenceLength = 0;
    g_pending = 1;
    g_installed = true;
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        ::sigaction(kSignals[i], &action, nullptr);
    }
    return true;
}

void SetRestoreSequence(std::string_view sequence) {
    g_sequenceLength = 0;
    int length = static_cast<int>(std::min<std::size_t>(sequence.size(), kSequenceCapacity));
    std::copy_n(sequence.data(), length, g_sequence);
    g_sequenceLength = length;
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
    WriteAll(g_fd, g_sequence, g_sequenceLength);
    ::tcsetattr(g_fd, TCSANOW, &g_savedModes);
}

}  // namespace wrench::platform::terminal
