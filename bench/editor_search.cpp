// A search for a string that a 400 KB text does not hold, against plain C++ scanning the
// same lines with std::string_view::find.
#include <benchmark/benchmark.h>

#include "editor_bench.h"

namespace {

using namespace editor;
using namespace editor::bench;

bool answer(pc::Machine&, EdwinCore&, uint16_t, std::string_view prompt, uint8_t, uint8_t,
            Counted<255>& text) {
    text = prompt == "Search for: " ? std::string_view("zebra crossing") : std::string_view("");
    return true;
}

double plainSearchNs(const std::vector<std::string>& lines, int rounds) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        size_t hits = 0;
        for (const std::string& l : lines)
            hits += std::string_view(l).find("zebra crossing") != std::string_view::npos;
        benchmark::DoNotOptimize(hits);
    }
    return nsSince(t0) / rounds;
}

void BM_SearchAbsent400K(benchmark::State& state) {
    pc::Machine m;
    Engine e(m);
    std::vector<std::string> lines = splitLines(sampleText());
    e.setLines(lines);
    e.ed->setStringHook(answer);
    auto t0 = std::chrono::steady_clock::now();
    int64_t rounds = 0;
    for (auto _ : state) {
        e.ed->execute(m, cmd::Search);
        ++rounds;
    }
    double ns = nsSince(t0) / double(rounds);
    state.SetBytesProcessed(rounds * int64_t(kTextBytes));
    state.counters["x_plain"] = ns / plainSearchNs(lines, 50);
    state.counters["lines"] = double(e.ed->lineCount());
}
BENCHMARK(BM_SearchAbsent400K)->Unit(benchmark::kMicrosecond);

void BM_PlainFind400K(benchmark::State& state) {
    std::vector<std::string> lines = splitLines(sampleText());
    for (auto _ : state) {
        size_t hits = 0;
        for (const std::string& l : lines)
            hits += std::string_view(l).find("zebra crossing") != std::string_view::npos;
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kTextBytes));
}
BENCHMARK(BM_PlainFind400K)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
