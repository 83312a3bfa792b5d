// BcdReal: the calculator's decimal floating-point number, 18 significant digits in 10
// bytes. Byte 0 holds the sign (bit 7) and the biased exponent e (bits 0-6); bytes 1-9 hold
// the digits in packed BCD, least significant first (byte 9's high half is the leading
// digit). The value is (-1)^sign x 0.d1..d18 x 10^(e-63); e = 0 is zero whatever the other
// bytes hold, and a non-zero number always has d1 != 0.
//
// No dependency on the PC: an operation that overflows calls the caller's Overflow hook
// (the calculator raises INT 0 there) and returns zero, which the caller discards.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utilities {

#pragma pack(push, 1)
struct BcdReal {
    static constexpr int kDigits = 18;
    static constexpr int kBias = 63;
    uint8_t bytes[10] = {};

    bool isZero() const { return exponent() == 0; }
    bool negative() const { return (bytes[0] & 0x80) != 0; }
    int exponent() const { return bytes[0] & 0x7F; }  // biased
    // Digit i, 1 (most significant) to 18.
    int digit(int i) const;
    void setDigit(int i, int d);
    void setSignExponent(bool negative, int biasedExponent) {
        bytes[0] = uint8_t((negative ? 0x80 : 0) | (biasedExponent & 0x7F));
    }
    static BcdReal zero() { return {}; }
};
#pragma pack(pop)
static_assert(sizeof(BcdReal) == 10);

// How an operation reports overflow. Called at most once per operation.
class Overflow {
public:
    virtual void raise() = 0;

protected:
    ~Overflow() = default;
};

BcdReal add(const BcdReal& a, const BcdReal& b, Overflow& overflow);
BcdReal subtract(const BcdReal& a, const BcdReal& b, Overflow& overflow);
BcdReal multiply(const BcdReal& a, const BcdReal& b, Overflow& overflow);
// A zero divisor overflows.
BcdReal divide(const BcdReal& a, const BcdReal& b, Overflow& overflow);
// Both zero, or sign, exponent and all 18 digits alike.
bool equal(const BcdReal& a, const BcdReal& b);
BcdReal negate(const BcdReal& a);
BcdReal fromInteger(int32_t v);
// Nearest 32-bit integer, halves away from zero; 0 after an overflow.
int32_t round(const BcdReal& a, Overflow& overflow);

struct ReadResult {
    BcdReal value;
    int errorPos = 0;  // 1-based position where reading stopped; 0 on success
    // A well-formed number too large (+1) or too small (-1) to hold; errorPos is then
    // one past the end of the text.
    int8_t range = 0;
};
// Text to number: [blanks][+|-]digits[.digits][(E|e)[+|-]digits]. A text starting with "."
// reads as if "0" stood before it. Digits past the 18th are dropped without rounding; a
// value whose exponent cannot be held is an error.
ReadResult read(std::string_view text);

// The integer part, then "." and exactly `decimals` digits when decimals > 0, rounded half
// up at the first digit not shown; padded in front with blanks to `width`. At most 255
// characters.
std::string formatPlain(const BcdReal& a, int width, int decimals);
// Sign (blank or "-"), d1, ".", more digits, "E", exponent sign and two digits; 24
// characters (17 decimals) when width is 0, else width (at least 8) with fewer decimals
// rounded half up, or leading blanks past 24.
std::string formatExponential(const BcdReal& a, int width);

}  // namespace utilities
