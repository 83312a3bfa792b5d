// The swap exchange of a 600 KB image between conventional memory and EMS pages through
// the page frame, as the resident kernel does it at every pop-up, against a plain memcpy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "pc/boot.h"
#include "pc/drivers/ems.h"

namespace {
constexpr uint32_t kImage = 600 * 1024;
constexpr uint32_t kRegion = 0x08000;  // linear start of the swapped region

uint8_t ems(pc::Machine& m, uint8_t ah, uint8_t al, uint16_t bx, uint16_t dx) {
    pc::Regs r = pc::ahRegs(ah, al);
    r.b = bx;
    r.d = dx;
    m.interrupt(0x67, r);
    return r.ah();
}

// Exchanges n bytes through a small buffer that stays in the cache, with the C library's
// copy (called, not expanded inline, so it uses the widest moves the processor has).
void* (*volatile copyBytes)(void*, const void*, size_t) = std::memcpy;

void swapBytes(uint8_t* a, uint8_t* b, uint32_t n) {
    uint8_t tmp[4096];
    for (uint32_t at = 0; at < n; at += sizeof tmp) {
        uint32_t k = std::min<uint32_t>(sizeof tmp, n - at);
        copyBytes(tmp, a + at, k);
        copyBytes(a + at, b + at, k);
        copyBytes(b + at, tmp, k);
    }
}

// Save the map, bring each logical page into physical page 0, exchange it with the region,
// restore the map.
void exchange(pc::Machine& m, uint16_t handle) {
    ems(m, 0x47, 0, 0, handle);
    uint8_t* frame = m.mem().ptr(uint32_t(pc::drivers::kPageFrameSeg) * 16);
    uint8_t* region = m.mem().ptr(kRegion);
    for (uint32_t done = 0, page = 0; done < kImage; done += pc::drivers::kEmsPageSize, ++page) {
        if (ems(m, 0x44, 0, uint16_t(page), handle) != 0) std::abort();
        uint32_t n = std::min(pc::drivers::kEmsPageSize, kImage - done);
        swapBytes(region + done, frame, n);
    }
    ems(m, 0x48, 0, 0, handle);
}

double memcpyNs(const uint8_t* from, uint8_t* to, int rounds) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(to, from, kImage);
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / rounds;
}

void BM_EmsExchange600K(benchmark::State& state) {
    pc::Machine m;
    pc::Settings s;
    boot(m, s);
    pc::Regs r = pc::ahRegs(0x43);
    r.b = uint16_t((kImage + pc::drivers::kEmsPageSize - 1) / pc::drivers::kEmsPageSize);
    m.interrupt(0x67, r);
    uint16_t handle = r.dx();
    for (uint32_t i = 0; i < kImage; ++i) *m.mem().ptr(kRegion + i) = uint8_t(i * 7);
    auto t0 = std::chrono::steady_clock::now();
    int64_t rounds = 0;
    for (auto _ : state) {
        exchange(m, handle);
        benchmark::ClobberMemory();
        ++rounds;
    }
    auto t1 = std::chrono::steady_clock::now();
    double exchangeNs = std::chrono::duration<double, std::nano>(t1 - t0).count() / double(rounds);
    std::vector<uint8_t> copy(kImage);
    double copyNs = memcpyNs(m.mem().ptr(kRegion), copy.data(), 200);
    state.SetBytesProcessed(rounds * kImage);
    state.counters["x_memcpy"] = exchangeNs / copyNs;
}
BENCHMARK(BM_EmsExchange600K)->Unit(benchmark::kMicrosecond);

void BM_Memcpy600K(benchmark::State& state) {
    std::vector<uint8_t> from(kImage, 0x5A), to(kImage);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kImage);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImage);
}
BENCHMARK(BM_Memcpy600K)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
