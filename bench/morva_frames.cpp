// What a user waits for with `morva /N` on the host terminal, next to an ordinary terminal
// editor (vi, nano) opening the same text in the same run: from the start to the first frame,
// and from a typed key to the frame that shows it. Goal: no slower than that editor
// (morva_per_other <= 1). An editor the host does not have is reported as skipped.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "editor_on_pty.h"

namespace {

using Clock = EditorOnPty::Clock;

const std::string kFirstLine = "first line of the text";

struct Editor {
    const char* name;
    std::vector<std::string> argv;    // each opens NONAME in the current directory
    std::string ready;                // shown with the text once the first frame is up
    std::string toInsert, inserting;  // keys that make typed letters go into the text, and the sign
    std::string quit;                 // leaves an unchanged text
};

Editor morva() { return {"morva", {std::string(MORVA_BIN_DIR) + "/morva", "/N"}, "Line:", "", "", "\x1bx"}; }
const Editor kOthers[] = {
    {"vi", {"vi", "NONAME"}, "\"NONAME\"", "i", "-- INSERT --", ":q\r"},
    {"nano", {"nano", "NONAME"}, "^G Help", "", "", "\x18"},
};

bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string file = dirs.substr(at, end - at) + "/" + name;
        if (access(file.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// A directory holding NONAME: 2000 lines of words, about 100 KB, with a line to find first.
class TextDir {
public:
    TextDir() {
        char tmpl[] = "/tmp/morva-bench-XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::ofstream out(dir_ + "/NONAME", std::ios::binary);
        out << kFirstLine << "\r\n";
        static const char* words[] = {"editor", "line", "block", "marker", "search", "text", "window",   "memory",
                                      "the",    "of",   "and",   "a",      "to",     "in",   "paragraph"};
        uint32_t seed = 7;
        for (int l = 1; l < 2000; ++l) {
            std::string line;
            while (line.size() < 60) {
                seed = seed * 1103515245u + 12345u;
                line += std::string(line.empty() ? "" : " ") + words[(seed >> 16) % 15];
            }
            out << line << "\r\n";
        }
    }
    ~TextDir() { std::filesystem::remove_all(dir_); }
    const std::string& path() const { return dir_; }

private:
    std::string dir_;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Starts the editor and waits for its first frame: the text's first line and its sign.
std::unique_ptr<EditorOnPty> start(const Editor& e, const TextDir& text, double* startMs) {
    auto p = std::make_unique<EditorOnPty>(e.argv, text.path());
    auto shown = p->waitUntil([&](EditorOnPty& s) { return s.shows(kFirstLine) && s.shows(e.ready); });
    if (!p->ok() || !shown) return nullptr;
    if (startMs) *startMs = ms(*shown - p->started());
    return p;
}

// Types one letter more at the start of the first line; the time until the frame shows it.
std::optional<double> typeOne(EditorOnPty& p, std::string& typed) {
    typed += char('a' + typed.size() % 26);
    auto sent = Clock::now();
    p.send(typed.substr(typed.size() - 1));
    auto shown = p.waitUntil([&](EditorOnPty& s) { return s.shows(typed + kFirstLine); });
    if (!shown) return std::nullopt;
    return ms(*shown - sent);
}

bool readyToType(EditorOnPty& p, const Editor& e) {
    if (!e.toInsert.empty()) {
        p.send(e.toInsert);
        if (!p.waitUntil([&](EditorOnPty& s) { return s.shows(e.inserting); })) return false;
    }
    p.settle(200);
    return true;
}

// Iteration time: the other editor's figure (or morva's alone); counters for both.
void report(benchmark::State& state, const char* other, double morvaMs, double otherMs, int n) {
    state.counters["morva_ms"] = morvaMs / n;
    if (other) {
        state.counters[std::string(other) + "_ms"] = otherMs / n;
        state.counters["morva_per_other"] = morvaMs / otherMs;
    }
}

// Bytes of the first frame (everything written until the screen settles), morva /N beside
// the other editor on the same text. Goal: no more than a small multiple of the other's.
void BM_FirstFrameBytes(benchmark::State& state, const Editor* other) {
    if (!onPath(other->argv[0])) {
        state.SkipWithError((std::string(other->name) + " is not installed: comparison skipped").c_str());
        return;
    }
    TextDir text;
    Editor m = morva();
    double morvaBytes = 0, otherBytes = 0;
    for (auto _ : state) {
        for (const Editor* e : {static_cast<const Editor*>(&m), other}) {
            auto p = start(*e, text, nullptr);
            if (!p) {
                state.SkipWithError((std::string(e->name) + " showed no first frame").c_str());
                return;
            }
            p->settle(300);
            (e == &m ? morvaBytes : otherBytes) = double(p->bytesRead());
            p->quit(e->quit);
        }
    }
    state.counters["morva_bytes"] = morvaBytes;
    state.counters[std::string(other->name) + "_bytes"] = otherBytes;
    state.counters["morva_per_other"] = morvaBytes / otherBytes;
}
BENCHMARK_CAPTURE(BM_FirstFrameBytes, vi, &kOthers[0])->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstFrameBytes, nano, &kOthers[1])->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrame(benchmark::State& state, const Editor* other) {
    if (other && !onPath(other->argv[0])) {
        state.SkipWithError((std::string(other->name) + " is not installed: comparison skipped").c_str());
        return;
    }
    TextDir text;
    Editor m = morva();
    double morvaMs = 0, otherMs = 0;
    int n = 0;
    for (auto _ : state) {
        double a = 0, b = 0;
        auto p = start(m, text, &a);
        if (!p) {
            state.SkipWithError("morva /N showed no first frame");
            return;
        }
        p->quit(m.quit);
        if (other) {
            auto q = start(*other, text, &b);
            if (!q) {
                state.SkipWithError((std::string(other->name) + " showed no first frame").c_str());
                return;
            }
            q->quit(other->quit);
        }
        morvaMs += a;
        otherMs += b;
        ++n;
        state.SetIterationTime((other ? b : a) / 1000);
    }
    report(state, other ? other->name : nullptr, morvaMs, otherMs, n);
}

void BM_KeyToFrame(benchmark::State& state, const Editor* other) {
    if (other && !onPath(other->argv[0])) {
        state.SkipWithError((std::string(other->name) + " is not installed: comparison skipped").c_str());
        return;
    }
    TextDir text;
    Editor m = morva();
    auto p = start(m, text, nullptr);
    std::unique_ptr<EditorOnPty> q = other ? start(*other, text, nullptr) : nullptr;
    if (!p || !readyToType(*p, m) || (other && (!q || !readyToType(*q, *other)))) {
        state.SkipWithError("an editor showed no first frame");
        return;
    }
    std::string typedM, typedO;
    double morvaMs = 0, otherMs = 0;
    int n = 0;
    for (auto _ : state) {
        auto a = typeOne(*p, typedM);
        std::optional<double> b = 0.0;
        if (q) b = typeOne(*q, typedO);
        if (!a || !b) {
            state.SkipWithError("a typed letter never showed");
            return;
        }
        morvaMs += *a;
        otherMs += *b;
        ++n;
        state.SetIterationTime((other ? *b : *a) / 1000);
    }
    report(state, other ? other->name : nullptr, morvaMs, otherMs, n);
}

BENCHMARK_CAPTURE(BM_StartToFirstFrame, morva, nullptr)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, vi, &kOthers[0])
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, nano, &kOthers[1])
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToFrame, morva, nullptr)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToFrame, vi, &kOthers[0])->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToFrame, nano, &kOthers[1])->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
