// The swap exchange of a 600 KB image between conventional memory and EMS pages through
// the page frame, as the resident kernel does it at every pop-up, against a plain memcpy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>
#include <immintrin.h>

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

// Exchanges n bytes, as wide as the processor allows: 32 bytes a step with AVX2, else 16.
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
    static const bool wide = __builtin_cpu_supports("avx2");
    wide ? swapWide(a, b, n) : swapNarrow(a, b, n);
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
    auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) exchange(m, handle, false);
    auto t3 = std::chrono::steady_clock::now();
    double driverNs = std::chrono::duration<double, std::nano>(t3 - t2).count() / 200;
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
