// SPDX-License-Identifier: Apache-2.0
// Descriptor I/O that finishes what it starts: through short counts and
// interrupted calls, up to the end of a file, and never for ever on a write
// that moves nothing; and the one owner of an open descriptor.
#include "platform/io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/descriptor.h"
#include "platform/files.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using platform::Descriptor;

// ---- the loop, over answers of the system call's choosing -------------------

struct LoopCase {
    const char* what;
    std::vector<long> answers;  // a count moved, or minus an errno
    int nothingMoved;           // EIO as a write passes it, 0 as a read does
    int waitAnswer;             // what the wait for room answers
    int error;
    std::size_t done;
    int waits;
};

constexpr std::size_t kAsked = 10;

const LoopCase kLoopCases[] = {
    {"short counts add up", {3, 4, 3}, EIO, EAGAIN, 0, 10, 0},
    {"an interrupted call is made again", {-EINTR, 6, -EINTR, 4}, EIO, EAGAIN, 0, 10, 0},
    {"a write that moves nothing fails with EIO", {4, 0}, EIO, EAGAIN, EIO, 4, 0},
    {"the end of a file ends a read short, no failure", {4, 0}, 0, EAGAIN, 0, 4, 0},
    {"a failure keeps the count done before it", {5, -ENOSPC}, EIO, EAGAIN, ENOSPC, 5, 0},
    {"no room is waited for, then gone on from", {2, -EAGAIN, 8}, EIO, 0, 0, 10, 1},
    {"a wait given up ends with its errno", {2, -EAGAIN}, EIO, EAGAIN, EAGAIN, 2, 1},
};

TEST(IoTransfer, GoesOnFromWhereEachCallStoppedAndEndsAsTheCallsSay) {
    for (const LoopCase& c : kLoopCases) {
        std::size_t calls = 0;
        std::size_t moved = 0;
        int waits = 0;
        std::size_t done = 99;
        const int error = platform::Transfer(
            kAsked, &done, c.nothingMoved,
            [&](std::size_t at, std::size_t left) -> ssize_t {
                EXPECT_EQ(at, moved) << c.what;
                EXPECT_EQ(left, kAsked - moved) << c.what;
                if (calls == c.answers.size()) {
                    ADD_FAILURE() << c.what << ": called after its last answer";
                    errno = EBADF;
                    return -1;
                }
                const long answer = c.answers[calls++];
                if (answer >= 0) {
                    moved += static_cast<std::size_t>(answer);
                    return answer;
                }
                errno = static_cast<int>(-answer);
                return -1;
            },
            [&] {
                ++waits;
                return c.waitAnswer;
            });
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(done, c.done) << c.what;
        EXPECT_EQ(waits, c.waits) << c.what;
        EXPECT_EQ(calls, c.answers.size()) << c.what;
    }
}

// ---- over a pipe and a socket pair ------------------------------------------

std::atomic<int> g_alarms{0};

void CountAlarm(int) {
    g_alarms.fetch_add(1);
}

// SIGALRM every few hundred microseconds, its handler without SA_RESTART,
// so that a call blocked on the other side comes back interrupted (EINTR)
// or short (a part moved).
class InterruptingTimer {
  public:
    InterruptingTimer() {
        g_alarms = 0;
        struct sigaction action {};
        action.sa_handler = CountAlarm;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &previous_);
        const itimerval every{{0, 300}, {0, 300}};
        setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~InterruptingTimer() {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        // One raised meanwhile is dropped before the old action is back.
        signal(SIGALRM, SIG_IGN);
        sigaction(SIGALRM, &previous_, nullptr);
    }
    InterruptingTimer(const InterruptingTimer&) = delete;
    InterruptingTimer& operator=(const InterruptingTimer&) = delete;

  private:
    struct sigaction previous_ {};
};

// A thread that never takes SIGALRM: the alarms go to the side under test.
template <typename Work>
std::thread SparedThread(Work work) {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &alarm, &before);
    std::thread spared(work);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return spared;
}

enum class Channel { Pipe, SocketPair };

// Both ends, with as little room between them as the system allows, so
// that the side under test waits often.
struct Ends {
    Descriptor reading;
    Descriptor writing;
};

Ends Open(Channel channel) {
    int ends[2] = {-1, -1};
    if (channel == Channel::Pipe) {
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    } else {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const int small = 4096;
        ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        ::setsockopt(ends[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

constexpr std::size_t kTransfer = 1 << 20;
constexpr std::size_t kSlowPiece = 4096;

// The other side, a piece at a time with a pause between.
std::string ReadSlowly(int fd) {
    std::string got;
    for (;;) {
        char piece[kSlowPiece];
        std::size_t n = 0;
        EXPECT_EQ(platform::ReadAll(fd, piece, sizeof piece, n), 0);
        got.append(piece, n);
        if (n < sizeof piece) return got;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

void WriteSlowly(Descriptor& end, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kSlowPiece) {
        EXPECT_EQ(platform::WriteAll(end.get(), bytes.data() + at, kSlowPiece), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    end.close();
}

// How the side under test writes the whole transfer: 0 or an errno.
enum class Writer { WriteAll, RuntimeFiles, None };

int WriteUnderTest(Writer writer, int fd, const std::string& bytes) {
    if (writer == Writer::WriteAll) return platform::WriteAll(fd, bytes.data(), bytes.size());
    platform::Interrupts interrupts;
    platform::Files files(interrupts);
    const platform::FileResult written = files.write(fd, bytes.data(), bytes.size());
    return written.ok() && static_cast<std::size_t>(written.value) == bytes.size() ? 0 : EIO;
}

struct ChannelCase {
    const char* what;
    Channel channel;
    Writer writer;  // None: the reading side is the one under test
};

const ChannelCase kChannelCases[] = {
    {"WriteAll into a pipe", Channel::Pipe, Writer::WriteAll},
    {"WriteAll into a socket pair", Channel::SocketPair, Writer::WriteAll},
    {"the runtime's write into a pipe", Channel::Pipe, Writer::RuntimeFiles},
    {"ReadAll from a pipe", Channel::Pipe, Writer::None},
    {"ReadAll from a socket pair", Channel::SocketPair, Writer::None},
};

TEST(IoOverAChannel, EveryByteGoesThroughShortCountsAndInterruptedCalls) {
    const std::string sent = Pattern(kTransfer);
    for (const ChannelCase& c : kChannelCases) {
        Ends ends = Open(c.channel);
        std::string received;
        int error = 0;
        {
            const bool writing = c.writer != Writer::None;
            std::thread other = SparedThread([&] {
                if (writing)
                    received = ReadSlowly(ends.reading.get());
                else
                    WriteSlowly(ends.writing, sent);
            });
            {
                const InterruptingTimer alarms;
                if (writing) {
                    error = WriteUnderTest(c.writer, ends.writing.get(), sent);
                } else {
                    received.assign(kTransfer + 1, '\0');
                    std::size_t got = 0;
                    error = platform::ReadAll(ends.reading.get(), received.data(), received.size(),
                                              got);
                    received.resize(got);
                }
            }
            // The other side is let finish whatever happened here.
            std::string rest;
            if (writing)
                ends.writing.close();
            else
                platform::ReadToEnd(ends.reading.get(), rest);
            other.join();
            EXPECT_EQ(rest.size(), 0U) << c.what << ": bytes left behind";
        }
        EXPECT_GT(g_alarms.load(), 0) << c.what << ": never interrupted";
        EXPECT_EQ(error, 0) << c.what;
        EXPECT_TRUE(received == sent) << c.what << ": " << received.size() << " of " << sent.size()
                                      << " bytes, or other bytes";
    }
}

TEST(IoOverAChannel, AWriteThatDoesNotBlockWaitsForRoomOrGivesUpWhenToldTo) {
    const std::string sent = Pattern(kTransfer);
    {
        Ends ends = Open(Channel::Pipe);
        ::fcntl(ends.writing.get(), F_SETFL, O_NONBLOCK);
        std::string received;
        std::thread other = SparedThread([&] { received = ReadSlowly(ends.reading.get()); });
        EXPECT_EQ(platform::WriteAll(ends.writing.get(), sent.data(), sent.size()), 0);
        ends.writing.close();
        other.join();
        EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
    }
    // Nobody reads: a few short waits, then EAGAIN.
    Ends ends = Open(Channel::Pipe);
    ::fcntl(ends.writing.get(), F_SETFL, O_NONBLOCK);
    EXPECT_EQ(platform::WriteAllWaitingAtMost(ends.writing.get(), sent.data(), sent.size(), 3, 1),
              EAGAIN);
}

TEST(IoOverAChannel, AReadThatDoesNotBlockIsNotWaitedOnAndTheEndOfTheFileIsNoFailure) {
    Ends ends = Open(Channel::Pipe);
    ::fcntl(ends.reading.get(), F_SETFL, O_NONBLOCK);
    char buffer[16];
    std::size_t got = 99;
    EXPECT_EQ(platform::ReadAll(ends.reading.get(), buffer, sizeof buffer, got), EAGAIN);
    EXPECT_EQ(got, 0U);
    ASSERT_EQ(platform::WriteAll(ends.writing.get(), "abc", 3), 0);
    ends.writing.close();
    EXPECT_EQ(platform::ReadAll(ends.reading.get(), buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(buffer, got), "abc");
    EXPECT_EQ(platform::ReadAll(ends.reading.get(), buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0U);
}

// ---- at an offset of a file ---------------------------------------------------

class IoAtAnOffset : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    Descriptor file{::open("data", O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
};

TEST_F(IoAtAnOffset, AWriteLeavesThePositionAndAReadStopsShortOnlyAtTheEnd) {
    ASSERT_GE(file.get(), 0);
    ASSERT_EQ(platform::WriteAt(file.get(), "record", 6, 100), 0);
    EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 0);

    struct ReadCase {
        off_t offset;
        std::size_t count;
        std::string bytes;
    };
    const ReadCase cases[] = {
        {100, 6, "record"}, {98, 4, std::string(2, '\0') + "re"},
        {103, 10, "ord"},  // across the end
        {106, 4, ""},      // at the end
        {500, 4, ""},      // past it
    };
    for (const ReadCase& c : cases) {
        char buffer[16];
        std::size_t got = 99;
        EXPECT_EQ(platform::ReadAt(file.get(), buffer, c.count, c.offset, got), 0) << c.offset;
        EXPECT_EQ(std::string(buffer, got), c.bytes) << c.offset;
    }

    // A descriptor without offsets says so.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const Descriptor reading(ends[0]);
    const Descriptor writing(ends[1]);
    char buffer[4];
    std::size_t got = 0;
    EXPECT_EQ(platform::ReadAt(reading.get(), buffer, sizeof buffer, 0, got), ESPIPE);
    EXPECT_EQ(platform::WriteAt(writing.get(), "x", 1, 0), ESPIPE);
}

// A file that may grow to 10 bytes: a write across the limit moves what fits,
// then fails with the system's reason, the count done telling how far it got.
TEST_F(IoAtAnOffset, AWriteCutShortByTheFileSizeLimitSaysWhyAndHowFarItGot) {
    ASSERT_GE(file.get(), 0);
    const std::string bytes = Pattern(16);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::size_t at = 99;
    const int atError = platform::WriteAt(file.get(), bytes.data(), bytes.size(), 4, &at);
    std::size_t all = 99;
    const int allError = platform::WriteAll(file.get(), bytes.data(), bytes.size(), &all);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(atError, EFBIG);
    EXPECT_EQ(at, 6U);
    EXPECT_EQ(allError, EFBIG);
    EXPECT_EQ(all, 10U);
}

TEST_F(IoAtAnOffset, AWholeFileIsReadToItsEndAfterWhatWasThere) {
    const std::string bytes = Pattern(200000);  // more than one piece
    ASSERT_EQ(platform::WriteAll(file.get(), bytes.data(), bytes.size()), 0);
    ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
    std::string out = "before:";
    EXPECT_EQ(platform::ReadToEnd(file.get(), out), 0);
    EXPECT_TRUE(out == "before:" + bytes) << out.size();

    const Descriptor folder(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    out = "before:";
    EXPECT_EQ(platform::ReadToEnd(folder.get(), out), EISDIR);
    EXPECT_EQ(out, "before:");
}

// ---- the owner of a descriptor ----------------------------------------------

// Whether fd is open in this process.
bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(Descriptor, ClosesWhatItHoldsOnceKeepingTheErrnoItIsLeftWith) {
    const int free = testing::LowestFreeDescriptor();
    {
        const Descriptor held(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        EXPECT_EQ(held.get(), free);
        errno = ENOSPC;  // the failure a caller is about to report
    }
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(IsOpen(free));

    Descriptor first(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int fd = first.get();
    Descriptor moved(std::move(first));
    EXPECT_EQ(moved.get(), fd);
    // Given another, it closes the one it held.
    moved = Descriptor(::open("/dev/zero", O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(IsOpen(moved.get()));
    EXPECT_FALSE(IsOpen(fd));

    const int handed = moved.release();
    EXPECT_EQ(moved.get(), -1);
    EXPECT_TRUE(IsOpen(handed));
    Descriptor again(handed);
    EXPECT_TRUE(again.close());
    EXPECT_FALSE(IsOpen(handed));
    EXPECT_EQ(again.get(), -1);
}

}  // namespace
}  // namespace wrench
