// CPU that vpc uses while the shell waits at its prompt, morva /N while it waits for a key, and
// a session with MORVA resident at its shell prompt. Each after the first also as x_vpc, its CPU
// as a ratio to vpc's measured first in the same run.
// Goal: each at most 0.02% of one core (vpc's own figure is about 0.01%).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

#include "vpc_pty.h"

namespace {

double vpcPercent = 0;  // BM_IdleShellPrompt's figure, for the ratios of the others

// CPU of the process over 5 s of wall time, and the bytes it wrote meanwhile.
void measureIdle(benchmark::State& state, VpcOnPty& p, bool isVpc = false) {
    double percent = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        double before = p.cpuSeconds();
        auto start = std::chrono::steady_clock::now();
        bytes = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) bytes += p.drain(100).size();
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        percent = 100.0 * (p.cpuSeconds() - before) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent"] = percent;
    state.counters["bytes_written"] = double(bytes);
    if (isVpc) vpcPercent = percent;
    else if (vpcPercent > 0) state.counters["x_vpc"] = percent / vpcPercent;
}

void BM_IdleShellPrompt(benchmark::State& state) {
    VpcOnPty vpc;
    if (!vpc.ok() || !vpc.waitFor("pc$", 5000)) {
        state.SkipWithError("vpc did not show the shell prompt");
        return;
    }
    vpc.drain(200);
    measureIdle(state, vpc, true);
}
BENCHMARK(BM_IdleShellPrompt)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// A scratch working directory for one benchmark, removed afterwards.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char tmpl[] = "/tmp/morva-idle-XXXXXX";
        if (mkdtemp(tmpl) && chdir(tmpl) == 0) path = tmpl;
    }
    ~ScratchDir() {
        if (path.empty()) return;
        std::filesystem::current_path("/");
        std::filesystem::remove_all(path);
    }
};

// `morva /N` waiting for a key in an empty text.
void BM_IdleEditor(benchmark::State& state) {
    ScratchDir dir;
    if (dir.path.empty()) return state.SkipWithError("no working directory");
    VpcOnPty morva(25, 80, "morva", {"/N"});
    if (!morva.ok() || !morva.waitFor("Line:", 5000))
        return state.SkipWithError("morva did not show its editing screen");
    morva.drain(300);
    measureIdle(state, morva);
}
BENCHMARK(BM_IdleEditor)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// `morva` gone resident, the session's shell waiting at its prompt.
void BM_IdleMorvaResident(benchmark::State& state) {
    ScratchDir dir;
    if (dir.path.empty()) return state.SkipWithError("no working directory");
    VpcOnPty morva(25, 80, "morva");
    if (!morva.ok() || !morva.waitFor("pc$", 8000)) return state.SkipWithError("morva did not go resident");
    morva.drain(300);
    measureIdle(state, morva);
}
BENCHMARK(BM_IdleMorvaResident)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
