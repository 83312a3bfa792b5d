// The diff renderer: CPU for a full 80x25 repaint (goal < 0.2 ms) and the bytes written for
// one changed cell.
#include <benchmark/benchmark.h>

#include "pc/bios/bios_data.h"
#include "pc/host/frame.h"
#include "pc/host/renderer.h"

namespace {

// A busy screen: every glyph and attribute, as a pop-up over coloured output would give.
pc::host::Frame busyFrame() {
    pc::Machine m;
    pc::initBiosData(m, 25);
    for (int i = 0; i < 2000; ++i) {
        pc::Far at(uint16_t(i * 2), 0xB800);
        m.mem().write8(at, uint8_t(i * 7 + 1));
        m.mem().write8(at + 1, uint8_t((i / 9) * 13 + 1));
    }
    return pc::host::captureFrame(m);
}

void BM_FullRedraw(benchmark::State& state) {
    pc::host::Frame f = busyFrame();
    pc::host::Renderer r;
    std::string out;
    size_t bytes = 0;
    for (auto _ : state) {
        r.invalidate();
        out.clear();
        r.render(f, 25, 80, out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

void BM_OneCellChanged(benchmark::State& state) {
    pc::host::Frame f = busyFrame();
    pc::host::Renderer r;
    std::string out;
    r.render(f, 25, 80, out);
    size_t bytes = 0;
    int i = 0;
    for (auto _ : state) {
        f.cells[size_t((i * 37) % 2000)].ch ^= 0x01;
        ++i;
        out.clear();
        r.render(f, 25, 80, out);
        bytes += out.size();
    }
    state.counters["bytes_per_change"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_OneCellChanged)->Unit(benchmark::kMicrosecond);

void BM_UnchangedScreen(benchmark::State& state) {
    pc::Machine m;
    pc::initBiosData(m, 25);
    pc::host::Frame f;
    pc::host::Renderer r;
    std::string out;
    for (auto _ : state) {
        pc::host::captureFrame(m, f);  // what every idle wake-up does
        out.clear();
        r.render(f, 25, 80, out);
    }
}
BENCHMARK(BM_UnchangedScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
