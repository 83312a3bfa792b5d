// A search for a string that a 400 KB text does not hold, against plain C++ scanning the
// same lines with std::string_view::find.
#include <benchmark/benchmark.h>

#include "editor_bench.h"
#include "shell/status_line.h"

namespace {

using namespace editor;
using namespace editor::bench;

// Stands in for the user at the editor's prompts. The match is exact, trailing space included; any
// other prompt gets an empty answer and is accepted. The search string must stay the same as in
// the plain scans below, or the ratios compare different searches.
bool answer(pc::Machine&, EdwinCore&, uint16_t, std::string_view prompt, uint8_t, uint8_t, Counted<255>& text) {
    text = prompt == "Search for: " ? std::string_view("zebra crossing") : std::string_view("");
    return true;
}

// Returns the mean time of one pass over the lines, not the total.
double plainSearchNs(const std::vector<std::string>& lines, int rounds) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        size_t hits = 0;
        // Adds 1 for each line that holds the string. As none does, every line is scanned without
        // an early hit, and the count stays 0.
        for (const std::string& l : lines) hits += std::string_view(l).find("zebra crossing") != std::string_view::npos;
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
    // One clock spans the whole loop, since no round has setup of its own to leave out.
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

// The same search with the editor's status line as its post-redraw hook: the line filled in
// from the engine and written to the bottom row of text video memory, as the shell does.
void drawStatus(pc::Machine& m, EdwinCore& ed) {
    shell::StatusFields f;
    f.name = "TEXT.TXT";
    f.line = ed.statusLineNo();
    f.column = ed.col();
    // The signed cast comes before the subtraction, so a heap below the 2048 bytes held back gives
    // a negative figure instead of wrapping: 1024 free bytes give -1, 53248 give 50.
    f.freeKb = (int32_t(ed.freeHeap()) - 2048) / 1024;
    f.insert = ed.testOption(opt::InsertMode);
    f.smartTabs = ed.testOption(opt::SmartTabs);
    f.autoIndent = ed.testOption(opt::AutoIndent);
    f.wordWrap = ed.testOption(opt::WordWrap);
    f.modified = ed.testOption(opt::Modified);
    std::string line = shell::statusLineText(f);
    for (size_t i = 0; i < line.size(); ++i) {
        // A cell takes two bytes, the character and then its attribute. Row 24 counted from 0
        // starts at 24 * 80 * 2 = 3840, and its last column is at 3998.
        pc::Far at(uint16_t((24 * 80 + i) * 2), 0xB800);
        m.mem().write8(at, uint8_t(line[i]));
        m.mem().write8(at + 1, 0x30);
    }
}

void BM_SearchAbsent400KWithStatusLine(benchmark::State& state) {
    pc::Machine m;
    Engine e(m);
    std::vector<std::string> lines = splitLines(sampleText());
    e.setLines(lines);
    e.ed->setStringHook(answer);
    // The only difference in setup from BM_SearchAbsent400K, so the gap between the two results is
    // the cost of the status line.
    e.ed->setPostRedrawHook(drawStatus);
    auto t0 = std::chrono::steady_clock::now();
    int64_t rounds = 0;
    for (auto _ : state) {
        e.ed->execute(m, cmd::Search);
        ++rounds;
    }
    double ns = nsSince(t0) / double(rounds);
    state.SetBytesProcessed(rounds * int64_t(kTextBytes));
    state.counters["x_plain"] = ns / plainSearchNs(lines, 50);
}
BENCHMARK(BM_SearchAbsent400KWithStatusLine)->Unit(benchmark::kMicrosecond);

// The same scan as one pass of plainSearchNs, but timed by the library, so the baseline also
// appears in the report as an absolute time.
void BM_PlainFind400K(benchmark::State& state) {
    std::vector<std::string> lines = splitLines(sampleText());
    for (auto _ : state) {
        size_t hits = 0;
        for (const std::string& l : lines) hits += std::string_view(l).find("zebra crossing") != std::string_view::npos;
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kTextBytes));
}
BENCHMARK(BM_PlainFind400K)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
