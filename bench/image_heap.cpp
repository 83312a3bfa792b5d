// The image heap's cost per allocation and release as free blocks pile up: a heap holding N
// one-granule holes (every other block of a run released), then allocating and releasing
// blocks of a size no hole fits. The time per pair should not grow with N.
#include <benchmark/benchmark.h>

#include <vector>

#include "pc/image_heap.h"
#include "pc/machine.h"

namespace {

void BM_AllocateReleaseAmongFreeBlocks(benchmark::State& state) {
    pc::Machine m;
    pc::ImageHeap& h = pc::ImageHeap::create(m.mem(), 0x10000, 0xF0000);
    auto holes = int(state.range(0));
    std::vector<void*> run;
    for (int i = 0; i < 2 * holes; ++i) run.push_back(h.allocate(8));
    for (int i = 0; i < 2 * holes; i += 2) h.release(run[size_t(i)], 8);
    for (auto _ : state) {
        void* a = h.allocate(40);
        void* b = h.allocate(200);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        h.release(a, 40);
        h.release(b, 200);
    }
    state.counters["free_blocks"] = double(holes);
}
BENCHMARK(BM_AllocateReleaseAmongFreeBlocks)->Arg(16)->Arg(1024)->Arg(16384);

}  // namespace

BENCHMARK_MAIN();
