// The README's run command against starting the program directly, once the build is there:
// `./scripts/run.sh` and `build/bin/morva` from the start to the shell's prompt in the session
// MORVA goes resident in, taking turns in the same run. x_morva is run.sh's time as a ratio to
// the program's (medians).
// Goal: x_morva <= 1.3 (run.sh takes its quick path when nothing has changed since its build).
// The first run.sh start is not counted: it brings the build up to date if something changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "editor_on_pty.h"

namespace {

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Milliseconds from starting `argv` to the session shell's prompt, or a negative value.
double startToPrompt(const std::vector<std::string>& argv, const std::string& dir, int timeoutMs = 10000) {
    EditorOnPty p(argv, dir);
    auto shown = p.waitUntil([](EditorOnPty& s) { return s.shows("pc$"); }, timeoutMs);
    if (!p.ok() || !shown) return -1;
    double ms = std::chrono::duration<double, std::milli>(*shown - p.started()).count();
    p.quit("exit\r");
    return ms;
}

void BM_RunShToPrompt(benchmark::State& state) {
    char tmpl[] = "/tmp/morva-runsh-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    // The shell's prompt from its start-up file: run.sh, a bash script, would drop PS1.
    std::ofstream(dir + "/prompt.sh") << "PS1='pc$ '\n";
    setenv("VPC_SHELL", "/bin/sh", 1);
    setenv("ENV", (dir + "/prompt.sh").c_str(), 1);
    const std::vector<std::string> runSh{std::string(MORVA_SOURCE_DIR) + "/scripts/run.sh"};
    const std::vector<std::string> morva{std::string(MORVA_BIN_DIR) + "/morva"};
    if (startToPrompt(runSh, dir, 600000) < 0) {
        std::filesystem::remove_all(dir);
        return state.SkipWithError("run.sh showed no prompt");
    }
    std::vector<double> viaRunSh, direct;
    for (auto _ : state) {
        double a = startToPrompt(runSh, dir), b = startToPrompt(morva, dir);
        if (a < 0 || b < 0) {
            std::filesystem::remove_all(dir);
            return state.SkipWithError("no prompt came");
        }
        viaRunSh.push_back(a);
        direct.push_back(b);
        state.SetIterationTime(a / 1000);
    }
    std::filesystem::remove_all(dir);
    state.counters["run_sh_ms"] = median(viaRunSh);
    state.counters["morva_ms"] = median(direct);
    state.counters["x_morva"] = median(viaRunSh) / median(direct);
}
BENCHMARK(BM_RunShToPrompt)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
