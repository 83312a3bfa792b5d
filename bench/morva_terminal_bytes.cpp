// Bytes `morva /N` writes to an 80x25 xterm-like terminal: the first frame of a 200 KB text
// (everything until the screen settles), one typed letter, and a full redraw (the whole screen
// drawn again after SIGWINCH, as when the window was resized). Each is also given as x_budget, its bytes as a ratio to
// a fixed budget: the middle of the figures of ordinary terminal editors measured on the same kind of text (first frame
// 1,674-1,979 B, a typed letter 30-53 B, a full redraw 1,622-2,375 B). Goal: x_budget <= 1 for each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "editor_on_pty.h"

namespace {

constexpr double kFirstFrameBudget = (1674 + 1979) / 2.0;
constexpr double kTypedLetterBudget = (30 + 53) / 2.0;
constexpr double kRedrawBudget = (1622 + 2375) / 2.0;

const std::string kFirstLine = "first line of the text";

// A directory holding NONAME: about 200 KB of 70-column lines of words.
class TextDir {
public:
    TextDir() {
        char tmpl[] = "/tmp/morva-bytes-XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::ofstream out(dir_ + "/NONAME", std::ios::binary);
        out << kFirstLine << "\r\n";
        static const char* words[] = {"editor", "line", "block", "marker", "search", "text", "window",   "memory",
                                      "the",    "of",   "and",   "a",      "to",     "in",   "paragraph"};
        uint32_t seed = 11;
        for (size_t written = 0; written < 200 * 1024;) {
            std::string line;
            while (line.size() < 64) {
                seed = seed * 1103515245u + 12345u;
                line += std::string(line.empty() ? "" : " ") + words[(seed >> 16) % 15];
            }
            out << line << "\r\n";
            written += line.size() + 2;
        }
    }
    ~TextDir() { std::filesystem::remove_all(dir_); }
    const std::string& path() const { return dir_; }

private:
    std::string dir_;
};

void report(benchmark::State& state, double bytes, double budget) {
    state.counters["bytes"] = bytes;
    state.counters["budget"] = budget;
    state.counters["x_budget"] = bytes / budget;
}

// Starts morva /N on the text and waits until its first frame has settled.
std::unique_ptr<EditorOnPty> start(const TextDir& text) {
    auto p = std::make_unique<EditorOnPty>(std::vector<std::string>{std::string(MORVA_BIN_DIR) + "/morva", "/N"},
                                           text.path());
    if (!p->ok() || !p->waitUntil([](EditorOnPty& s) { return s.shows(kFirstLine) && s.shows("Line:"); }))
        return nullptr;
    p->settle(300);
    return p;
}

void BM_FirstFrame(benchmark::State& state) {
    TextDir text;
    double bytes = 0;
    for (auto _ : state) {
        auto p = start(text);
        if (!p) return state.SkipWithError("morva showed no first frame");
        bytes = double(p->bytesRead());
        p->quit("\x1bx");
    }
    report(state, bytes, kFirstFrameBudget);
}
BENCHMARK(BM_FirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The bytes after `keys` (or a SIGWINCH with none) until the screen shows `until` and settles.
double bytesFor(EditorOnPty& p, const std::string& keys, const std::string& until) {
    size_t before = p.bytesRead();
    if (keys.empty()) p.signal(SIGWINCH);
    else p.send(keys);
    if (!p.waitUntil([&](EditorOnPty& s) { return s.shows(until); })) return -1;
    p.settle(200);
    return double(p.bytesRead() - before);
}

void BM_TypedLetter(benchmark::State& state) {
    TextDir text;
    auto p = start(text);
    if (!p) return state.SkipWithError("morva showed no first frame");
    double bytes = 0;
    std::string typed;
    for (auto _ : state) {
        typed += char('a' + typed.size() % 26);
        bytes = bytesFor(*p, typed.substr(typed.size() - 1), typed + kFirstLine);
        if (bytes < 0) return state.SkipWithError("the typed letter was not shown");
    }
    report(state, bytes, kTypedLetterBudget);
    p->quit("\x1bx");
}
BENCHMARK(BM_TypedLetter)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FullRedraw(benchmark::State& state) {
    TextDir text;
    auto p = start(text);
    if (!p) return state.SkipWithError("morva showed no first frame");
    double bytes = 0;
    for (auto _ : state) {
        bytes = bytesFor(*p, "", "Line:");
        if (bytes < 1000) return state.SkipWithError("the screen was not drawn again");
    }
    report(state, bytes, kRedrawBudget);
    p->quit("\x1bx");
}
BENCHMARK(BM_FullRedraw)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
