// CPU that vpc uses while the shell waits at its prompt (goal < 1% of one core).
#include <benchmark/benchmark.h>

#include <thread>

#include "vpc_pty.h"

namespace {

void BM_IdleShellPrompt(benchmark::State& state) {
    VpcOnPty vpc;
    if (!vpc.ok() || !vpc.waitFor("pc$", 5000)) {
        state.SkipWithError("vpc did not show the shell prompt");
        return;
    }
    vpc.drain(200);
    double percent = 0;
    for (auto _ : state) {
        double before = vpc.cpuSeconds();
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        percent = 100.0 * (vpc.cpuSeconds() - before) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleShellPrompt)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
