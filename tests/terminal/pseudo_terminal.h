// SPDX-License-Identifier: Apache-2.0
// A pseudo-terminal to take over in-process: the back end gets the slave
// side, the test types into the master side and reads what was drawn. A
// reader keeps the master drained, as a terminal would, so that a large
// frame never blocks the back end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace wrench::testing {

class PseudoTerminal {
  public:
    explicit PseudoTerminal(int rows = 25, int columns = 80) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty failed");
        input_ = ::fdopen(slave_, "r");
        output_ = ::fdopen(::dup(slave_), "w");
        reader_ = std::thread([this] { drain(); });
    }
    ~PseudoTerminal() {
        stopDraining();
        std::fclose(output_);
        std::fclose(input_);
        ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // A forked child must not inherit the reader: stop it around a fork. What
    // arrives meanwhile waits in the terminal.
    void stopDraining() {
        if (!reader_.joinable()) return;
        stop_ = true;
        reader_.join();
    }
    void startDraining() {
        if (reader_.joinable()) return;
        stop_ = false;
        reader_ = std::thread([this] { drain(); });
    }

    std::FILE* input() const { return input_; }
    std::FILE* output() const { return output_; }

    // Bytes as the keyboard of the terminal sends them.
    void type(std::string_view bytes) const {
        if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("typing into the pseudo-terminal failed");
    }

    // Returns once typed bytes have reached the back end's side.
    void waitForInput() const {
        pollfd readable{slave_, POLLIN, 0};
        // A safety net, not a measurement.
        if (::poll(&readable, 1, 10000) <= 0) throw std::runtime_error("the typing never arrived");
    }

    // A new window size, as a terminal gives it when its window changes.
    void resize(int rows, int columns) const {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }

    // Everything written to the terminal since the last call. A marker is
    // written behind it on the slave side; the terminal keeps the order, so
    // what comes before the marker is exactly what was there.
    std::string takeOutput() {
        static constexpr std::string_view kMarker = "\x01wrench-end-of-output\x02";
        if (::write(fileno(output_), kMarker.data(), kMarker.size()) !=
            static_cast<ssize_t>(kMarker.size()))
            throw std::runtime_error("writing the marker failed");
        std::unique_lock<std::mutex> lock(mutex_);
        std::size_t at = std::string::npos;
        // A safety net, not a measurement: the marker is on its way.
        bool arrived = arrivedOutput_.wait_for(lock, std::chrono::seconds(10), [&] {
            at = received_.find(kMarker);
            return at != std::string::npos;
        });
        if (!arrived) throw std::runtime_error("the output never arrived");
        std::string bytes = received_.substr(0, at);
        received_.erase(0, at + kMarker.size());
        return bytes;
    }

  private:
    void drain() {
        while (!stop_) {
            pollfd readable{master_, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0) continue;
            char chunk[4096];
            ssize_t got = ::read(master_, chunk, sizeof chunk);
            if (got <= 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(chunk, static_cast<std::size_t>(got));
            arrivedOutput_.notify_all();
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::FILE* input_ = nullptr;
    std::FILE* output_ = nullptr;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable arrivedOutput_;
    std::string received_;
    std::thread reader_;
};

}  // namespace wrench::testing
