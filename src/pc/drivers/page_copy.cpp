#include "pc/drivers/page_copy.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pc::drivers {

namespace {
// Each step of the wide loops loads both of its vectors before it stores either, so they are
// also right for out == in: an exchange of `frame` and `in`.
#if defined(__x86_64__)
__attribute__((target("avx512f"))) size_t rotateAvx512(uint8_t* out, uint8_t* frame, const uint8_t* in, size_t n) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        __m512i leaving = _mm512_loadu_si512(frame + i);
        __m512i arriving = _mm512_loadu_si512(in + i);
        _mm512_storeu_si512(frame + i, arriving);
        _mm512_storeu_si512(out + i, leaving);
    }
    return i;
}

__attribute__((target("avx2"))) size_t rotateAvx2(uint8_t* out, uint8_t* frame, const uint8_t* in, size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i leaving = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frame + i));
        __m256i arriving = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(frame + i), arriving);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), leaving);
    }
    return i;
}

size_t rotateSse2(uint8_t* out, uint8_t* frame, const uint8_t* in, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i leaving = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
        __m128i arriving = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + i), arriving);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), leaving);
    }
    return i;
}

size_t rotateWide(uint8_t* out, uint8_t* frame, const uint8_t* in, size_t n) {
    static const int width = __builtin_cpu_supports("avx512f") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 16;
    if (width == 64) return rotateAvx512(out, frame, in, n);
    return width == 32 ? rotateAvx2(out, frame, in, n) : rotateSse2(out, frame, in, n);
}
#else
size_t rotateWide(uint8_t*, uint8_t*, const uint8_t*, size_t) { return 0; }
#endif
}  // namespace

void rotateThroughFrame(uint8_t* out, uint8_t* frame, const uint8_t* in, size_t n) {
    size_t i = rotateWide(out, frame, in, n);
    for (; i + 8 <= n; i += 8) {
        uint64_t leaving, arriving;
        std::memcpy(&leaving, frame + i, 8);
        std::memcpy(&arriving, in + i, 8);
        std::memcpy(frame + i, &arriving, 8);
        std::memcpy(out + i, &leaving, 8);
    }
    for (; i < n; ++i) {
        uint8_t leaving = frame[i], arriving = in[i];
        frame[i] = arriving;
        out[i] = leaving;
    }
}

// Every step of the rotation reads both sides before it writes either, so with out == in it
// is an exchange.
void exchangeBlocks(uint8_t* a, uint8_t* b, size_t n) { rotateThroughFrame(a, b, a, n); }

}  // namespace pc::drivers
