// The swap exchange of a 600 KB image between conventional memory and EMS pages through
// the page frame, as the resident kernel does it at every pop-up, against a plain memcpy
// of 600 KB in the same run (goal: x_memcpy within 3).
#include <benchmark/benchmark.h>

#include <immintrin.h>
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

// Exchanges n bytes, as wide as the processor allows: 64 bytes a step with AVX-512, 32 with
// AVX2, else 16.
__attribute__((target("avx512f"))) void swapWidest(uint8_t* a, uint8_t* b, uint32_t n) {
    uint32_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m512i x = _mm512_loadu_si512(a + i);
        __m512i y = _mm512_loadu_si512(b + i);
        _mm512_storeu_si512(a + i, y);
        _mm512_storeu_si512(b + i, x);
    }
    for (; i < n; ++i) std::swap(a[i], b[i]);
}

__attribute__((target("avx2"))) void swapWide(uint8_t* a, uint8_t* b, uint32_t n) {
    uint32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + i), y);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + i), x);
    }
    for (; i < n; ++i) std::swap(a[i], b[i]);
}

void swapNarrow(uint8_t* a, uint8_t* b, uint32_t n) {
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), y);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), x);
    }
    for (; i < n; ++i) std::swap(a[i], b[i]);
}

void swapBytes(uint8_t* a, uint8_t* b, uint32_t n) {
    static const int width = __builtin_cpu_supports("avx512f") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 16;
    if (width == 64) swapWidest(a, b, n);
    else if (width == 32) swapWide(a, b, n);
    else swapNarrow(a, b, n);
}

// Save the map, bring each logical page into physical page 0, exchange it with the region,
// restore the map. Without `swap` only the driver's part is done.
void exchange(pc::Machine& m, uint16_t handle, bool swap = true) {
    ems(m, 0x47, 0, 0, handle);
    uint8_t* frame = m.mem().ptr(uint32_t(pc::drivers::kPageFrameSeg) * 16);
    uint8_t* region = m.mem().ptr(kRegion);
    for (uint32_t done = 0, page = 0; done < kImage; done += pc::drivers::kEmsPageSize, ++page) {
        if (ems(m, 0x44, 0, uint16_t(page), handle) != 0) std::abort();
        uint32_t n = std::min(pc::drivers::kEmsPageSize, kImage - done);
        if (swap) swapBytes(region + done, frame, n);
    }
    ems(m, 0x48, 0, 0, handle);
}

template <class F>
double nsOf(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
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
    int64_t rounds = 0;
    for (auto _ : state) {
        exchange(m, handle);
        benchmark::ClobberMemory();
        ++rounds;
    }
    // The ratios: exchange, mapping alone and memcpy measured in turns, the best round of
    // each, so that other load on the machine slows all three alike or none.
    std::vector<uint8_t> copy(kImage);
    double exchangeNs = 1e18, driverNs = 1e18, copyNs = 1e18;
    for (int i = 0; i < 300; ++i) {
        exchangeNs = std::min(exchangeNs, nsOf([&] { exchange(m, handle); }));
        driverNs = std::min(driverNs, nsOf([&] { exchange(m, handle, false); }));
        copyNs = std::min(copyNs, nsOf([&] { std::memcpy(copy.data(), m.mem().ptr(kRegion), kImage); }));
    }
    state.SetBytesProcessed(rounds * kImage);
    state.counters["x_memcpy"] = exchangeNs / copyNs;
    state.counters["driver_x_memcpy"] = driverNs / copyNs;  // mapping alone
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
