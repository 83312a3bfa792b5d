// MORVA resident over the shell on a pty of its own: from Alt+Tab arriving to the editor's
// complete frame on the terminal, and from leaving to the shell's screen, with EMS and with
// disk swapping. Each is also given as a ratio to the plain work of the same bytes measured in
// the same run: a memory exchange (EMS) or a write and read back through the page cache (disk).
// And the CPU of the session at an idle prompt with MORVA resident.
// Goals: a pop-up under 1 ms with EMS and under 2 ms with disk swapping, within 3x of the plain
// work; the idle session under 0.5% of a core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "vpc_pty.h"

namespace {

constexpr size_t kImageBytes = 600 * 1024;  // about what MORVA swaps in a 640 KB PC

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Reads as output arrives until `text` is in it; the time from `start`, or a negative value
// on timeout.
double timeUntil(VpcOnPty& p, const std::string& text, std::chrono::steady_clock::time_point start,
                 int timeoutMs = 5000) {
    std::string seen;
    char buf[65536];
    auto end = start + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd pf{p.masterFd(), POLLIN, 0};
        if (poll(&pf, 1, 100) <= 0) continue;
        ssize_t n = read(p.masterFd(), buf, sizeof buf);
        if (n <= 0) continue;
        seen.append(buf, size_t(n));
        if (seen.find(text) != std::string::npos) return seconds(start, std::chrono::steady_clock::now());
    }
    return -1;
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

double plainExchange() {
    static std::vector<uint8_t> a(kImageBytes, 1), b(kImageBytes, 2);
    auto start = std::chrono::steady_clock::now();
    std::swap_ranges(a.begin(), a.end(), b.begin());
    benchmark::DoNotOptimize(a.data());
    return seconds(start, std::chrono::steady_clock::now());
}

double plainWriteRead(const std::string& dir) {
    static std::vector<char> buf(kImageBytes, 3);
    std::string path = dir + "/plain.bin";
    auto start = std::chrono::steady_clock::now();
    FILE* f = std::fopen(path.c_str(), "wb");
    for (size_t at = 0; at < buf.size(); at += 32768)
        std::fwrite(buf.data() + at, 1, std::min<size_t>(32768, buf.size() - at), f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    for (size_t at = 0; at < buf.size(); at += 32768)
        (void)!std::fread(buf.data() + at, 1, std::min<size_t>(32768, buf.size() - at), f);
    std::fclose(f);
    return seconds(start, std::chrono::steady_clock::now());
}

struct Session {
    std::string dir;
    std::unique_ptr<VpcOnPty> pty;
    explicit Session(bool disk) {
        char tmpl[] = "/tmp/morva-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directory(dir + "/swap");
        std::filesystem::current_path(dir);
        setenv("VPC_EMS", disk ? "0" : "4096", 1);
        pty = std::make_unique<VpcOnPty>(25, 80, "morva",
                                         disk ? std::vector<std::string>{"/PSWAP"} : std::vector<std::string>{});
    }
    ~Session() {
        pty.reset();
        std::filesystem::current_path("/");
        std::filesystem::remove_all(dir);
    }
};

void popup(benchmark::State& state, bool disk) {
    Session s(disk);
    if (!s.pty->ok() || !s.pty->waitFor("pc$", 8000)) {
        state.SkipWithError("morva did not go resident and show the shell prompt");
        return;
    }
    s.pty->drain(300);
    std::vector<double> ups, downs, plains;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s.pty->type("\x1b\t");
        double u = timeUntil(*s.pty, "\xe2\x94\x98", t0);  // the frame's bottom-right corner
        s.pty->drain(100);
        auto t1 = std::chrono::steady_clock::now();
        s.pty->type("\x0b\x11");  // Ctrl+K Ctrl+Q: leave
        double d = timeUntil(*s.pty, "pc$", t1);
        s.pty->drain(100);
        if (u < 0 || d < 0) {
            state.SkipWithError("the editor did not pop up or leave");
            return;
        }
        ups.push_back(u);
        downs.push_back(d);
        plains.push_back(disk ? plainWriteRead(s.dir) : plainExchange());
        state.SetIterationTime(u + d);
    }
    double up = mean(ups), down = mean(downs), plain = mean(plains);
    state.counters["popup_ms"] = 1000 * up;
    state.counters["leave_ms"] = 1000 * down;
    state.counters["plain_ms"] = 1000 * plain;
    state.counters["popup_x_plain"] = up / plain;
    state.counters["leave_x_plain"] = down / plain;
    // On a loaded machine a few runs wait for a core: the medians show the typical case.
    state.counters["popup_median_ms"] = 1000 * median(ups);
    state.counters["leave_median_ms"] = 1000 * median(downs);
    state.counters["plain_median_ms"] = 1000 * median(plains);
}

void BM_PopupEms(benchmark::State& state) { popup(state, false); }
void BM_PopupDisk(benchmark::State& state) { popup(state, true); }
BENCHMARK(BM_PopupEms)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PopupDisk)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// CPU of the session over 10 s at an idle prompt with MORVA resident (goal < 0.5% of a core).
void BM_IdleWithMorvaResident(benchmark::State& state) {
    Session s(false);
    if (!s.pty->ok() || !s.pty->waitFor("pc$", 8000)) {
        state.SkipWithError("morva did not go resident and show the shell prompt");
        return;
    }
    s.pty->drain(300);
    double percent = 0;
    for (auto _ : state) {
        double before = s.pty->cpuSeconds();
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) s.pty->drain(200);
        double wall = seconds(start, std::chrono::steady_clock::now());
        percent = 100.0 * (s.pty->cpuSeconds() - before) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleWithMorvaResident)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
