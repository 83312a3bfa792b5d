// Runs a terminal editor (the built morva, or one the host has) on a pseudo-terminal of its
// own, with a terminal emulator reading its output, so benchmarks can time what a user sees:
// from the start to the first frame, from a key to the frame that shows it.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/host/vterm_screen.h"

class EditorOnPty {
public:
    using Clock = std::chrono::steady_clock;

    // Starts argv[0] (a path, or a name looked up in PATH) in `dir` on a rows x cols pty.
    // HOME is `dir` too, so no user's settings or history are read or written.
    EditorOnPty(const std::vector<std::string>& argv, const std::string& dir, int rows = 25, int cols = 80)
        : screen_(rows, cols) {
        winsize ws{};
        ws.ws_row = uint16_t(rows);
        ws.ws_col = uint16_t(cols);
        started_ = Clock::now();
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            setenv("HOME", dir.c_str(), 1);
            unsetenv("VPC_SESSION");  // a session around the benchmark would run morva itself
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~EditorOnPty() { stop(); }
    EditorOnPty(const EditorOnPty&) = delete;
    EditorOnPty& operator=(const EditorOnPty&) = delete;

    bool ok() const { return pid_ > 0 && master_ >= 0; }
    size_t bytesRead() const { return bytes_; }  // all the editor has written so far
    Clock::time_point started() const { return started_; }

    // Reads output into the emulator (answering the editor's terminal queries) until `done`
    // holds for the screen; the time it first held, or nothing after `timeoutMs`.
    std::optional<Clock::time_point> waitUntil(const std::function<bool(EditorOnPty&)>& done, int timeoutMs = 10000) {
        auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (done(*this)) return Clock::now();
            auto now = Clock::now();
            if (now >= end) return std::nullopt;
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, std::min(left, 100)) <= 0) continue;
            char buf[16384];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) {
                if (n < 0 && errno == EAGAIN) continue;
                return std::nullopt;  // the editor has gone
            }
            bytes_ += size_t(n);
            screen_.write(std::string_view(buf, size_t(n)));
            if (screen_.hasOutput()) send(screen_.takeOutput());
        }
    }
    // Reads whatever comes until `quietMs` pass without output.
    void settle(int quietMs) {
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0) return;
            char buf[16384];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return;
            bytes_ += size_t(n);
            screen_.write(std::string_view(buf, size_t(n)));
            if (screen_.hasOutput()) send(screen_.takeOutput());
        }
    }
    void send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
    void signal(int sig) {
        if (pid_ > 0) kill(pid_, sig);
    }

    // The screen row (0-based) as text; the emulator's cells read back as CP437 bytes.
    std::string row(int r) const {
        std::string s;
        for (int c = 0; c < screen_.cols(); ++c) s += char(screen_.cell(r, c, true).ch);
        return s;
    }
    bool shows(std::string_view text) const {
        for (int r = 0; r < screen_.rows(); ++r)
            if (row(r).find(text) != std::string::npos) return true;
        return false;
    }

    // Lets the editor quit by `keys` within a second, else kills it.
    void quit(const std::string& keys) {
        if (pid_ <= 0) return;
        send(keys);
        for (int i = 0; i < 100; ++i) {
            settle(0);
            int st;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        stop();
    }
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int st;
            waitpid(pid_, &st, 0);
            pid_ = -1;
        }
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

private:
    pc::host::VtermScreen screen_;
    size_t bytes_ = 0;
    pid_t pid_ = -1;
    int master_ = -1;
    Clock::time_point started_;
};
