// Global reformat of a 400 KB text (paragraphs of lines up to 70 characters reflowed to a
// margin of 60), against plain C++ reflowing the same paragraphs into a vector of strings.
#include <benchmark/benchmark.h>

#include "editor_bench.h"

namespace {

using namespace editor;
using namespace editor::bench;

// The same job without the editor: join each paragraph's words and break before the margin.
std::vector<std::string> plainReflow(const std::vector<std::string>& lines, size_t margin) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
    };
    for (const std::string& l : lines) {
        if (l.empty()) {
            flush();
            out.emplace_back();
            continue;
        }
        size_t at = 0;
        while (at < l.size()) {
            size_t end = l.find(' ', at);
            if (end == std::string::npos) end = l.size();
            std::string_view w(l.data() + at, end - at);
            if (!cur.empty() && cur.size() + 1 + w.size() > margin) flush();
            if (!cur.empty()) cur += ' ';
            cur += w;
            at = end + 1;
        }
    }
    flush();
    return out;
}

void BM_GlobalReformat400K(benchmark::State& state) {
    pc::Machine m;
    Engine e(m);
    std::vector<std::string> lines = splitLines(sampleText());
    double ns = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.setLines(lines);
        e.ed->setRightMargin(60);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        e.ed->execute(m, cmd::GlobalReformat);
        ns += nsSince(t0);
        ++rounds;
    }
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(plainReflow(lines, 60));
    double plain = nsSince(t0) / 20;
    state.SetBytesProcessed(rounds * int64_t(kTextBytes));
    state.counters["x_plain"] = ns / double(rounds) / plain;
    state.counters["lines_after"] = double(e.ed->lineCount());
}
BENCHMARK(BM_GlobalReformat400K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
