// Real x86 code on the PC's CPU: instructions per second of a loop over memory (goal: at least
// 20 million; an 8086 ran 0.33 million), and the cost of one INT 21h round trip from real code,
// each with its ratio to plain C++ doing the same work in the same run (`vs_cxx`: real-code
// time over C++ time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>

#include "pc/boot.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "pc/regs.h"
#include "pc/settings.h"

namespace {

constexpr uint16_t kCodeSeg = 0x5000;
constexpr uint16_t kDataSeg = 0x6000;
constexpr uint16_t kBytes = 32768;
constexpr int kPasses = 8;

void put(pc::Machine& m, pc::Far at, std::initializer_list<uint8_t> bytes) {
    uint16_t i = 0;
    for (uint8_t b : bytes) m.mem().write8(at + i++, b);
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A checksum over 32 KB of the PC's memory, eight passes: per byte LODSB, ADD BX,AX, ROL BX,1,
// LOOP (four instructions).
uint16_t checksumInCxx(const pc::Memory& mem) {
    uint16_t bx = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (uint16_t si = 0; si < kBytes; ++si) {
            bx = uint16_t(bx + mem.read8(pc::Far(si, kDataSeg)));
            bx = uint16_t((bx << 1) | (bx >> 15));
        }
    }
    return bx;
}

void BM_RealCodeInstructions(benchmark::State& state) {
    pc::Machine m;
    for (uint32_t i = 0; i < kBytes; ++i) m.mem().write8(pc::Far(uint16_t(i), kDataSeg), uint8_t(i * 7));
    // mov ax,6000h; mov ds,ax; xor bx,bx; mov dx,8; pass: xor si,si; xor ax,ax; mov cx,8000h;
    // l: lodsb; add bx,ax; rol bx,1; loop l; dec dx; jnz pass; iret
    put(m, pc::Far(0, kCodeSeg), {0xb8, 0x00, 0x60, 0x8e, 0xd8, 0x31, 0xdb, 0xba, 0x08, 0x00, 0x31, 0xf6, 0x31, 0xc0,
                                  0xb9, 0x00, 0x80, 0xac, 0x01, 0xc3, 0xd1, 0xc3, 0xe2, 0xf9, 0x4a, 0x75, 0xef, 0xcf});
    uint64_t instructions = 0;
    double real = 0, cxx = 0;
    for (auto _ : state) {
        pc::Regs r;
        uint64_t before = m.hasCpu() ? m.cpu().instructions() : 0;
        auto t0 = std::chrono::steady_clock::now();
        m.callFar(pc::Far(0, kCodeSeg), r);
        auto t1 = std::chrono::steady_clock::now();
        uint16_t want = checksumInCxx(m.mem());
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(want);
        if (r.bx() != want) state.SkipWithError("the real code's checksum differs from C++'s");
        instructions += m.cpu().instructions() - before;
        real += seconds(t1 - t0);
        cxx += seconds(t2 - t1);
    }
    state.counters["instructions_per_s"] = benchmark::Counter(double(instructions) / real);
    state.counters["vs_cxx"] = benchmark::Counter(real / cxx);
}
BENCHMARK(BM_RealCodeInstructions)->Unit(benchmark::kMillisecond);

void BM_Int21RoundTripFromRealCode(benchmark::State& state) {
    pc::Machine m;
    pc::boot(m, pc::Settings{});
    constexpr uint16_t kCalls = 10000;
    // mov cx,10000; l: mov ah,19h; int 21h; loop l; iret  (get the current drive)
    put(m, pc::Far(0, kCodeSeg), {0xb9, 0x10, 0x27, 0xb4, 0x19, 0xcd, 0x21, 0xe2, 0xfa, 0xcf});
    double real = 0, cxx = 0;
    uint64_t calls = 0;
    for (auto _ : state) {
        pc::Regs r;
        auto t0 = std::chrono::steady_clock::now();
        m.callFar(pc::Far(0, kCodeSeg), r);
        auto t1 = std::chrono::steady_clock::now();
        for (uint16_t i = 0; i < kCalls; ++i) {
            pc::Regs c;
            c.a = 0x1900;
            m.interrupt(0x21, c);
            benchmark::DoNotOptimize(c);
        }
        auto t2 = std::chrono::steady_clock::now();
        real += seconds(t1 - t0);
        cxx += seconds(t2 - t1);
        calls += kCalls;
    }
    state.counters["us_per_call"] = benchmark::Counter(real * 1e6 / double(calls));
    state.counters["vs_cxx"] = benchmark::Counter(real / cxx);
}
BENCHMARK(BM_Int21RoundTripFromRealCode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
