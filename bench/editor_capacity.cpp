// How much text MORVA holds: `MORVA /N` started through DOS on a booted PC with a NONAME of
// N lines of 60 characters; the largest N that loads whole (every line, no "keeping partial
// file"), found by bisection. Also the image heap MORVA starts with and what each window
// takes from it at start-up. Figures only (counters); nothing here is timed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/edwin.h"
#include "pc/boot.h"
#include "pc/dos/exec.h"
#include "pc/dos/instance.h"
#include "pc/image_heap.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "program_files.h"
#include "shell/shell.h"
#include "startup/morva.h"
#include "startup/morva_data.h"
#include "startup/windows.h"
#include "toolkit/mouse.h"
#include "toolkit/toolkit_data.h"

namespace {

constexpr size_t kLineLength = 60;

struct Seen {
    int32_t lines = 0;  // the editor's line count once the text is shown
    uint32_t heapBegin = 0, heapEnd = 0, heapFree = 0;
    uint16_t dataSegment = 0;
};

class Pc {
public:
    Pc() {
        char tmpl[] = "/tmp/morva-capacity-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        root_ = tmpl;
        std::filesystem::copy_file(std::string(MORVA_BIN_DIR) + "/EDIT.HLP", root_ + "/EDIT.HLP");
    }
    ~Pc() { std::filesystem::remove_all(root_); }

    // Runs MORVA /N over a NONAME of `lines` lines and leaves at the first key.
    Seen run(int32_t lines) {
        {
            std::ofstream out(root_ + "/NONAME", std::ios::binary);
            std::string line(kLineLength, 'x');
            for (int32_t i = 0; i < lines; ++i) out << line << "\r\n";
        }
        pc::Machine m;
        pc::Settings s;
        s.drives[3].hostDir = root_;
        s.emsKb = 0;
        s.mouse = false;
        pc::boot(m, s);
        pc::Regs r;
        r.a = 0x0E00;
        r.d = 3;  // D: is the current drive
        m.interrupt(0x21, r);
        startup::registerMorva(m);
        test_programs::writeFile(root_ + "/MORVA.EXE", test_programs::programFile(test_programs::kMorvaId));
        Seen seen;
        // Any message (the partial load's) waits for a key: Esc reads it; then Alt+X, No.
        m.script().call([&](pc::Machine& pcm) {
            const pc::dos::InstanceHeader& h = pc::dos::Instance::header(pcm);
            auto* d = reinterpret_cast<startup::MorvaData*>(pcm.mem().ptr(pc::Far(0, pcm.dataSegment().value)));
            seen.lines = d->shell->edwin->lineCount();
            seen.heapBegin = h.heapBegin;
            seen.heapEnd = h.heapEnd;
            seen.heapFree = pc::dos::Instance::heap(pcm).freeTotal();
            seen.dataSegment = pcm.dataSegment().value;
        });
        m.script().key(pc::KeyPress{0x01, false, 0});
        m.script().key(pc::KeyPress{0x2D, false, pc::mods::Alt});
        m.script().key(pc::KeyPress{0x31, false, 0});
        pc::dos::exec(m, "D:\\MORVA.EXE", " /N");
        return seen;
    }

    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// A text of n lines loads whole when the editor holds them all and the final line.
bool loadsWhole(Pc& pc, int32_t n) { return pc.run(n).lines == n + 1; }

void BM_LinesOf60ThatLoadWhole(benchmark::State& state) {
    Pc pc;
    int32_t whole = 0;
    Seen empty;
    for (auto _ : state) {
        empty = pc.run(0);
        int32_t lo = 0, hi = 1;
        while (loadsWhole(pc, hi)) {
            lo = hi;
            hi *= 2;
        }
        while (hi - lo > 1) {
            int32_t mid = lo + (hi - lo) / 2;
            (loadsWhole(pc, mid) ? lo : hi) = mid;
        }
        whole = lo;
    }
    state.counters["lines_whole"] = double(whole);
    state.counters["text_KB"] = double(whole) * double(kLineLength + 2) / 1024.0;
    state.counters["heap_KB"] = double(empty.heapEnd - empty.heapBegin) / 1024.0;
    state.counters["free_at_start_KB"] = double(empty.heapFree) / 1024.0;
}
BENCHMARK(BM_LinesOf60ThatLoadWhole)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each window's share of the heap at start-up, created as MORVA creates them with the data
// segment and heap where MORVA has them (counters named after the windows, in bytes).
void BM_HeapUsedAtStartUpByWindow(benchmark::State& state) {
    Pc pc;
    Seen real = pc.run(0);
    for (auto _ : state) {
        pc::Machine m;
        pc::Settings s;
        s.drives[3].hostDir = pc.root();
        s.emsKb = 0;
        pc::boot(m, s);
        pc::Regs r;
        r.a = 0x0E00;
        r.d = 3;
        m.interrupt(0x21, r);
        m.setDataSegment(pc::Segment(real.dataSegment));
        auto* data = new (m.mem().ptr(pc::Far(0, real.dataSegment))) startup::MorvaData();
        pc::ImageHeap& heap = pc::ImageHeap::create(m.mem(), real.heapBegin, real.heapEnd);
        toolkit::initToolkit(m, heap);
        uint32_t before = heap.freeTotal();
        uint32_t start = before;
        pc::dos::ProgramContext ctx;
        startup::createWindows(m, *data, ctx, [&](std::string_view window) {
            uint32_t now = heap.freeTotal();
            state.counters[std::string(window)] = double(before - now);
            before = now;
        });
        state.counters["all windows"] = double(start - heap.freeTotal());
        startup::releaseWindows(m, *data);
    }
}
BENCHMARK(BM_HeapUsedAtStartUpByWindow)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
