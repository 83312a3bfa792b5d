// CPU that vpc uses while the shell waits at its prompt, and morva /N while it waits for a key
// (goal < 0.1% of one core each).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>

#include "vpc_pty.h"

namespace {

// CPU of the process over 3 s of wall time, and the bytes it wrote meanwhile.
void measureIdle(benchmark::State& state, VpcOnPty& p) {
    double percent = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        double before = p.cpuSeconds();
        auto start = std::chrono::steady_clock::now();
        bytes = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) bytes += p.drain(100).size();
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        percent = 100.0 * (p.cpuSeconds() - before) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent"] = percent;
    state.counters["bytes_written"] = double(bytes);
}

void BM_IdleShellPrompt(benchmark::State& state) {
    VpcOnPty vpc;
    if (!vpc.ok() || !vpc.waitFor("pc$", 5000)) {
        state.SkipWithError("vpc did not show the shell prompt");
        return;
    }
    vpc.drain(200);
    measureIdle(state, vpc);
}
BENCHMARK(BM_IdleShellPrompt)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The same for `morva /N` waiting for a key in an empty text (goal < 0.1% of one core).
void BM_IdleEditor(benchmark::State& state) {
    char tmpl[] = "/tmp/morva-idle-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0) {
        state.SkipWithError("no working directory");
        return;
    }
    {
        VpcOnPty morva(25, 80, "morva", {"/N"});
        if (!morva.ok() || !morva.waitFor("Line:", 5000)) {
            state.SkipWithError("morva did not show its editing screen");
        } else {
            morva.drain(300);
            measureIdle(state, morva);
        }
    }
    std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_IdleEditor)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
