// Seals of guest memory: any change to the bytes, their length or the machine that sealed
// them gives another seal.
#include "pc/memory_seal.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc::test {
namespace {

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // The product alone repeats every 256 bytes; the shifted term adds 2 per 256, so byte 0 is 0
    // and byte 256 is 2, and the pattern first repeats after 32768 bytes.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 131 + (i >> 7));
    return v;
}

TEST(MemorySealTest, EveryChangedByteAndEveryLengthGivesAnotherSeal) {
    MemorySeals seals;
    // Lengths on and beside 16 and 4096, then 150 blocks of 4096 with 48 bytes over.
    for (size_t n :
         {size_t(1), size_t(15), size_t(16), size_t(4095), size_t(4096), size_t(4097), size_t(600 * 1024 + 48)}) {
        std::vector<uint8_t> bytes = pattern(n);
        const SealValue whole = seals.of(bytes.data(), n);
        EXPECT_EQ(seals.of(bytes.data(), n), whole) << n << " bytes";
        // For n = 1 all three positions are byte 0.
        for (size_t at : {size_t(0), n / 2, n - 1}) {
            for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80)}) {
                bytes[at] ^= flip;
                EXPECT_NE(seals.of(bytes.data(), n), whole) << n << " bytes, byte " << at << " ^ " << int(flip);
                // The second XOR puts the byte back, so each flip is tried alone and the shorter
                // length below sees the original bytes.
                bytes[at] ^= flip;
            }
        }
        if (n > 1) { EXPECT_NE(seals.of(bytes.data(), n - 1), whole) << n << " bytes, one fewer"; }
    }
    // A tail of zeros is not the same as no tail.
    std::vector<uint8_t> zeros(4096 + 16, 0);
    EXPECT_NE(seals.of(zeros.data(), 4096), seals.of(zeros.data(), 4096 + 16));
    // Both lengths end within the same 16 bytes after 4096, and every byte is zero, so padding the
    // tail with zeros without counting its length would fail here.
    EXPECT_NE(seals.of(zeros.data(), 4096 + 1), seals.of(zeros.data(), 4096 + 16));
}

TEST(MemorySealTest, EachMachineHasItsOwnKey) {
    std::vector<uint8_t> bytes = pattern(10000);
    MemorySeals a, b;
    EXPECT_NE(a.of(bytes.data(), bytes.size()), b.of(bytes.data(), bytes.size()));
}

TEST(MemorySealTest, OnlyTheKeptSealMatches) {
    MemorySeals seals;
    std::vector<uint8_t> bytes = pattern(5000);
    EXPECT_FALSE(seals.matches(0x1230, bytes.data(), bytes.size())) << "nothing kept";
    seals.keep(0x1230, seals.of(bytes.data(), bytes.size()));
    EXPECT_TRUE(seals.matches(0x1230, bytes.data(), bytes.size()));
    EXPECT_FALSE(seals.matches(0x1240, bytes.data(), bytes.size())) << "another name";
    bytes[4999] ^= 1;
    EXPECT_FALSE(seals.matches(0x1230, bytes.data(), bytes.size()));
    // With the bytes restored, the last mismatch can only come from the drop.
    bytes[4999] ^= 1;
    seals.drop(0x1230);
    EXPECT_FALSE(seals.matches(0x1230, bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace pc::test
