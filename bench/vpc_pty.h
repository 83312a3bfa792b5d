// Runs the built vpc on a pseudo-terminal of its own, as a user's terminal would, so
// benchmarks can measure what it costs and what it writes.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class VpcOnPty {
public:
    // Runs `program` (a file in the build's bin directory) with `args`.
    explicit VpcOnPty(int rows = 30, int cols = 100, const std::string& program = "vpc",
                      const std::vector<std::string>& args = {}) {
        winsize ws{};
        ws.ws_row = uint16_t(rows);
        ws.ws_col = uint16_t(cols);
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("VPC_SHELL", "/bin/sh", 1);
            setenv("PS1", "pc$ ", 1);
            std::string path = std::string(MORVA_BIN_DIR) + "/" + program;
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~VpcOnPty() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int st;
            waitpid(pid_, &st, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return pid_ > 0 && master_ >= 0; }
    int masterFd() const { return master_; }

    // Everything vpc writes within `ms` of quiet; returns the bytes.
    std::string drain(int quietMs) {
        std::string out;
        char buf[8192];
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0) break;
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }
    // Reads until `text` has appeared (or the timeout passes).
    bool waitFor(const std::string& text, int timeoutMs) {
        std::string seen;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            seen += drain(50);
            if (seen.find(text) != std::string::npos) return true;
        }
        return false;
    }
    void type(const std::string& s) { (void)!write(master_, s.data(), s.size()); }

    // CPU seconds vpc has used so far (user + system), to the nanosecond where the kernel
    // keeps scheduler statistics.
    double cpuSeconds() const {
        std::ifstream sched("/proc/" + std::to_string(pid_) + "/schedstat");
        unsigned long long ns = 0;
        if (sched >> ns) return double(ns) / 1e9;
        std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::istringstream in(all.substr(all.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && in >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
};
