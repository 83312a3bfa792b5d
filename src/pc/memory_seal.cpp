/*
 * Computes keyed digests of byte ranges and checks ranges against digests kept under a name. The
 * constructor draws both keys, so seals made by separately built instances cannot be compared.
 * `of` feeds SipHash the length, then each block's NH sum as two words, low half first. It stores
 * nothing: the caller hands the result to `keep` before `matches` can succeed.
 */
#include "pc/memory_seal.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pc {

namespace {

// 64x64-bit products to 128 bits, one instruction on 64-bit hosts.
__extension__ typedef unsigned __int128 Wide;

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    // Copying avoids an unaligned read, since p may be any byte address.
    std::memcpy(&v, p, 8);
    return v;
}

void fillRandom(void* into, size_t n) {
    auto* p = static_cast<uint8_t*>(into);
    while (n > 0) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until the buffer is full.
        ssize_t got = getrandom(p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("no random bytes for the memory seal key");
        p += got;
        n -= size_t(got);
    }
}

// SipHash-2-4 over a stream of 64-bit words.
class SipHash {
public:
    SipHash(uint64_t k0, uint64_t k1)
        : v0_(k0 ^ 0x736f6d6570736575ull),
          v1_(k1 ^ 0x646f72616e646f6dull),
          v2_(k0 ^ 0x6c7967656e657261ull),
          v3_(k1 ^ 0x7465646279746573ull) {}
    void word(uint64_t m) {
        v3_ ^= m;
        round();
        round();
        v0_ ^= m;
        ++words_;
    }
    uint64_t finish() {
        // Input is whole 8-byte words, so the closing word carries only the byte length modulo 256
        // in its top byte: 3 words give 24 << 56.
        word(uint64_t(words_ * 8) << 56);
        v2_ ^= 0xff;
        for (int i = 0; i < 4; ++i) round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    static uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
    void round() {
        v0_ += v1_;
        v1_ = rotl(v1_, 13) ^ v0_;
        v0_ = rotl(v0_, 32);
        v2_ += v3_;
        v3_ = rotl(v3_, 16) ^ v2_;
        v0_ += v3_;
        v3_ = rotl(v3_, 21) ^ v0_;
        v2_ += v1_;
        v1_ = rotl(v1_, 17) ^ v2_;
        v2_ = rotl(v2_, 32);
    }
    uint64_t v0_, v1_, v2_, v3_;
    uint64_t words_ = 0;
};

// NH of one block of whole 16-byte pairs, two accumulators to keep the multiplier busy.
Wide nh(const uint64_t* key, const uint8_t* p, size_t pairs) {
    Wide a = 0, b = 0;
    size_t i = 0;
    for (; i + 2 <= pairs; i += 2) {
        const uint8_t* q = p + i * 16;
        // Each sum wraps at 64 bits before it is widened; widening first would change the digest.
        a += Wide(load64(q) + key[2 * i]) * (load64(q + 8) + key[2 * i + 1]);
        b += Wide(load64(q + 16) + key[2 * i + 2]) * (load64(q + 24) + key[2 * i + 3]);
    }
    if (i < pairs) a += Wide(load64(p + i * 16) + key[2 * i]) * (load64(p + i * 16 + 8) + key[2 * i + 1]);
    return a + b;
}

}  // namespace

MemorySeals::MemorySeals() {
    fillRandom(nhKey_.data(), sizeof nhKey_);
    fillRandom(sipKey_, sizeof sipKey_);
}

SealValue MemorySeals::of(const uint8_t* bytes, size_t count) const {
    SipHash sip(sipKey_[0], sipKey_[1]);
    sip.word(uint64_t(count));
    size_t at = 0;
    for (; at + kBlockBytes <= count; at += kBlockBytes) {
        Wide h = nh(nhKey_.data(), bytes + at, kBlockBytes / 16);
        sip.word(uint64_t(h));
        sip.word(uint64_t(h >> 64));
    }
    if (at < count) {
        // The tail, zero-padded to whole pairs; the length hashed first tells it apart.
        uint8_t last[kBlockBytes] = {};
        std::memcpy(last, bytes + at, count - at);
        // Rounds up to whole pairs: for count 4100, 4 bytes remain and (4 + 15) / 16 = 1 pair.
        Wide h = nh(nhKey_.data(), last, (count - at + 15) / 16);
        sip.word(uint64_t(h));
        sip.word(uint64_t(h >> 64));
    }
    return SealValue{sip.finish()};
}

bool MemorySeals::matches(uint32_t name, const uint8_t* bytes, size_t count) const {
    auto it = kept_.find(name);
    // With no seal kept, the answer is false and nothing is hashed.
    return it != kept_.end() && it->second == of(bytes, count);
}

MemorySeals& memorySeals(Machine& m) {
    if (MemorySeals* s = m.find<MemorySeals>()) return *s;
    return m.addComponent<MemorySeals>();
}

}  // namespace pc
