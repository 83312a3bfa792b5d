// Seals of guest memory that leaves the process's own memory (written to a file) and comes
// back: a keyed digest taken when the bytes go out and checked when they come in, so bytes
// this PC did not write are never taken for its own. The key is drawn from the system's random
// source when the machine first needs it and lives only in this process (never in guest memory
// nor in any file).
//
// The digest: each 4096-byte block is compressed by NH (word pairs added to key words,
// multiplied to 128 bits and summed; two different blocks agree with chance 2^-64), and the
// block results with the length are hashed by SipHash-2-4 under a second key. This is the
// universal-hash-then-PRF construction, fast enough to run over every swapped image at every
// pop-up.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

#include "pc/machine.h"

namespace pc {

struct SealValue {
    uint64_t value = 0;
    bool operator==(const SealValue&) const = default;
};

class MemorySeals {
public:
    static constexpr size_t kBlockBytes = 4096;

    MemorySeals();  // draws the keys; throws when the system gives no random bytes
    SealValue of(const uint8_t* bytes, size_t count) const;

    // The seal kept for bytes out under `name` (the caller's choice, e.g. a linear address).
    void keep(uint32_t name, SealValue seal) { kept_[name] = seal; }
    // The bytes now at `name` are the ones sealed when they went out: a seal was kept under
    // `name` and it is theirs.
    bool matches(uint32_t name, const uint8_t* bytes, size_t count) const;
    void drop(uint32_t name) { kept_.erase(name); }

private:
    std::array<uint64_t, kBlockBytes / 8> nhKey_{};
    uint64_t sipKey_[2] = {};
    std::map<uint32_t, SealValue> kept_;
};

// The machine's seals, added on first use.
MemorySeals& memorySeals(Machine& m);

}  // namespace pc
