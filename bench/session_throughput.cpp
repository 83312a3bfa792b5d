// Output throughput of a session: `seq 1 1000000` and `cat` of a 20 MB text run in vpc's
// shell, against the same command on a terminal of its own (a pty whose reader takes the
// bytes as fast as they come), side by side in one run. Goal: vpc within 1.3x.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "vpc_pty.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads `fd` until `marker` has passed by (it may be split across reads); false on timeout.
bool readUntil(int fd, const std::string& marker, int timeoutMs) {
    std::string tail;
    char buf[65536];
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) continue;
        tail.append(buf, size_t(n));
        if (tail.find(marker) != std::string::npos) return true;
        if (tail.size() > marker.size()) tail.erase(0, tail.size() - marker.size());
    }
    return false;
}

// Seconds `command` takes on a terminal of its own (100x30, as vpc's host terminal).
double alone(const std::string& command) {
    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 100;
    int master = -1;
    auto start = Clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", (command + "; echo EN''D-MARK").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool done = readUntil(master, "END-MARK", 120000);
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    int st;
    waitpid(pid, &st, 0);
    close(master);
    return done ? s : -1;
}

// Seconds the same command takes typed at the prompt of vpc's shell.
double inSession(VpcOnPty& vpc, const std::string& command) {
    auto start = Clock::now();
    vpc.type(command + "; echo EN''D-MARK\r");
    bool done = readUntil(vpc.masterFd(), "END-MARK", 300000);
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    vpc.drain(200);
    return done ? s : -1;
}

void compare(benchmark::State& state, const std::string& command) {
    VpcOnPty vpc;
    if (!vpc.ok() || !vpc.waitFor("pc$", 5000)) {
        state.SkipWithError("vpc did not show the shell prompt");
        return;
    }
    vpc.drain(200);
    double a = 0, v = 0;
    for (auto _ : state) {
        a = alone(command);
        v = inSession(vpc, command);
        if (a <= 0 || v <= 0) {
            state.SkipWithError("the command did not finish");
            return;
        }
        state.SetIterationTime(v);
    }
    state.counters["alone_s"] = a;
    state.counters["vpc_s"] = v;
    state.counters["vpc_per_alone"] = v / a;
}

void BM_SeqMillion(benchmark::State& state) { compare(state, "seq 1 1000000"); }
BENCHMARK(BM_SeqMillion)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Cat20MB(benchmark::State& state) {
    char tmpl[] = "/tmp/vpc-cat-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::string file = std::string(tmpl) + "/text";
    {
        std::ofstream out(file);
        std::string line;
        for (int i = 0; line.size() < 79; ++i) line += char('a' + i % 26);
        for (size_t written = 0; written < 20u << 20; written += line.size() + 1) out << line << '\n';
    }
    compare(state, "cat " + file);
    std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_Cat20MB)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
