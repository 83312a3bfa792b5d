// Bytes vpc writes to the host terminal for one character typed and echoed by the shell
// (goal < 64).
#include <benchmark/benchmark.h>

#include "vpc_pty.h"

namespace {

void BM_TypedCharacterEcho(benchmark::State& state) {
    VpcOnPty vpc;
    if (!vpc.ok() || !vpc.waitFor("pc$", 5000)) {
        state.SkipWithError("vpc did not show the shell prompt");
        return;
    }
    vpc.drain(300);
    size_t bytes = 0;
    int chars = 0;
    for (auto _ : state) {
        vpc.type(std::string(1, char('a' + chars % 26)));
        bytes += vpc.drain(150).size();
        ++chars;
    }
    vpc.type("\x15");  // kill the line again
    state.counters["bytes_per_char"] = double(bytes) / chars;
}
BENCHMARK(BM_TypedCharacterEcho)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
