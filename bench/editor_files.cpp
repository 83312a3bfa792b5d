// Loading and saving a 400 KB text through the PC's DOS (INT 21h on a host directory),
// against plain C++ reading the same file into lines and writing them back. The lines are
// up to 120 characters long, so that the text fits the memory between DOS and the BIOS.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editor_bench.h"
#include "pc/boot.h"
#include "pc/settings.h"

namespace {

using namespace editor;
using namespace editor::bench;

// Passed to Engine with kHeapEnd as the bounds of its memory, which begins at 128 KB so that it
// stays clear of the DOS booted into the same machine.
constexpr uint32_t kAboveDos = 0x20000;

// Each benchmark declares its Files before its Engine, so the engine is destroyed first, while the
// machine and the directory it works on still exist.
struct Files {
    Files() {
        char tmpl[] = "/tmp/edbench-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        root = tmpl;
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // on disk before the machine boots.
        std::ofstream(root + "/text.txt", std::ios::binary) << sampleText(120);
        // Index 3 is drive D:, so D:\TEXT.TXT and root/text.txt name the same file.
        settings.drives[3].hostDir = root;
        settings.emsKb = 0;
        pc::boot(m, settings);
    }
    ~Files() { std::filesystem::remove_all(root); }
    std::string root;
    pc::Settings settings;
    pc::Machine m;
};

std::vector<std::string> plainLoad(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(in, l)) {
        // getline removes only the line feed, so "ab\r\n" arrives as "ab\r" and loses its last
        // character here.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(std::move(l));
    }
    return lines;
}

void plainSave(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
}

void BM_Load400K(benchmark::State& state) {
    Files f;
    Engine e(f.m, kAboveDos, kHeapEnd);
    double ns = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!e.ed->load(f.m, "D:\\TEXT.TXT", true)) state.SkipWithError("load failed");
        ns += nsSince(t0);
        ++rounds;
    }
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) benchmark::DoNotOptimize(plainLoad(f.root + "/text.txt"));
    state.SetBytesProcessed(rounds * int64_t(kTextBytes));
    // Mean editor load over mean plain load: 10 rounds in 50 ms against 20 plain loads in 40 ms
    // give 5 / 2 = 2.5.
    state.counters["x_plain"] = ns / double(rounds) / (nsSince(t0) / 20);
    state.counters["lines"] = double(e.ed->lineCount());
}
BENCHMARK(BM_Load400K)->Unit(benchmark::kMillisecond);

void BM_Save400K(benchmark::State& state) {
    Files f;
    Engine e(f.m, kAboveDos, kHeapEnd);
    e.ed->clearOption(opt::MakeBackup);
    if (!e.ed->load(f.m, "D:\\TEXT.TXT", true)) state.SkipWithError("load failed");
    double ns = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (!e.ed->save(f.m, "D:\\OUT.TXT")) state.SkipWithError("save failed");
        ns += nsSince(t0);
        ++rounds;
    }
    // Read before the clock starts, so the plain figure covers writing alone; each plainSave
    // truncates and rewrites the same file.
    std::vector<std::string> lines = plainLoad(f.root + "/text.txt");
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) plainSave(f.root + "/plain.txt", lines);
    state.SetBytesProcessed(rounds * int64_t(kTextBytes));
    state.counters["x_plain"] = ns / double(rounds) / (nsSince(t0) / 20);
}
BENCHMARK(BM_Save400K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
