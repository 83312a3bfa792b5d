#include "utilities/bcd_real.h"

#include <cstdlib>

namespace utilities {

namespace {

// Two 9-digit halves multiply to less than 10^18, which is why the product below can be built in
// 64-bit integers.
constexpr uint64_t kTen18 = 1000000000000000000ull;
constexpr uint64_t kTen9 = 1000000000ull;

// The unpacked working form: [0] overflow digit, [1..18] the digits, [19] guard digit.
struct Work {
    int8_t d[20] = {};
};

// Positions 0 and 19 start at zero; add fills them through carries and shifts.
Work unpack(const BcdReal& a) {
    Work w;
    for (int i = 1; i <= BcdReal::kDigits; ++i) w.d[i] = int8_t(a.digit(i));
    return w;
}

// Digits 1-18 as one integer.
uint64_t mantissa(const BcdReal& a) {
    uint64_t v = 0;
    for (int i = 1; i <= BcdReal::kDigits; ++i) v = v * 10 + uint64_t(a.digit(i));
    return v;
}

// A result from 18 digits (d1 != 0) and a biased exponent; underflow gives zero,
// an exponent above 127 overflows.
BcdReal make(bool negative, int exponent, uint64_t digits, Overflow& overflow) {
    // Exponent 0 is the encoding of zero, so the smallest usable exponent is 1.
    if (exponent <= 0) return BcdReal::zero();
    if (exponent > 127) {
        overflow.raise();
        return BcdReal::zero();
    }
    BcdReal r;
    r.setSignExponent(negative, exponent);
    for (int i = BcdReal::kDigits; i >= 1; --i) {
        r.setDigit(i, int(digits % 10));
        digits /= 10;
    }
    return r;
}

// Adds 1 at position `at` of the working form, carrying toward position 0.
void carryInto(Work& w, int at) {
    for (int i = at; i >= 0; --i) {
        if (++w.d[i] < 10) return;
        w.d[i] = 0;
    }
}

// Runs from the last position down so that each source digit is read before it is overwritten.
// Digits pushed past position 19 are lost.
void shiftDown(Work& w, int by) {  // toward the less significant end
    for (int i = 19; i >= 0; --i) w.d[i] = i - by >= 0 ? w.d[i - by] : 0;
}

uint64_t digitsOf(const Work& w) {
    uint64_t v = 0;
    for (int i = 1; i <= BcdReal::kDigits; ++i) v = v * 10 + uint64_t(w.d[i]);
    return v;
}

}  // namespace

int BcdReal::digit(int i) const {
    // Two digits share a byte, counted back from byte 9: digits 1 and 2 are its high and low half,
    // digits 17 and 18 those of byte 1.
    const uint8_t b = bytes[9 - (i - 1) / 2];
    return (i % 2) ? b >> 4 : b & 0x0F;
}

void BcdReal::setDigit(int i, int d) {
    uint8_t& b = bytes[9 - (i - 1) / 2];
    b = (i % 2) ? uint8_t((b & 0x0F) | (d << 4)) : uint8_t((b & 0xF0) | (d & 0x0F));
}

BcdReal negate(const BcdReal& a) {
    // Returning a fresh zero keeps a zero from picking up a sign bit.
    if (a.isZero()) return BcdReal::zero();
    BcdReal r = a;
    r.bytes[0] ^= 0x80;
    return r;
}

// Aligns the operand with the smaller exponent to the other, adds or subtracts digit by digit,
// then normalizes. The working form is wide enough for one carry in front and one guard digit
// behind.
BcdReal add(const BcdReal& a, const BcdReal& b, Overflow& overflow) {
    if (a.isZero()) return b.isZero() ? BcdReal::zero() : b;
    if (b.isZero()) return a;
    Work first = unpack(a), second = unpack(b);
    int exponent = a.exponent();
    const int diff = a.exponent() - b.exponent();
    // Beyond 18 places not even the guard digit is reached, so the smaller operand counts as zero.
    // At exactly 18 its first digit lands in the guard place and can still round the result.
    if (diff > 18) second = Work{};
    else if (diff > 0) shiftDown(second, diff);
    else if (diff < -18) first = Work{};
    else if (diff < 0) shiftDown(first, -diff);
    if (diff < 0) exponent = b.exponent();

    Work w;
    bool negative;
    if (a.negative() == b.negative()) {
        negative = a.negative();
        int carry = 0;
        for (int i = 19; i >= 1; --i) {
            int s = first.d[i] + second.d[i] + carry;
            carry = s / 10;
            w.d[i] = int8_t(s % 10);
        }
        w.d[0] = int8_t(carry);
    } else {
        // With unlike signs this computes |b| - |a| without first finding the larger. A borrow
        // left at the end means |a| was larger.
        int borrow = 0;
        for (int i = 19; i >= 1; --i) {
            int s = second.d[i] - first.d[i] - borrow;
            borrow = s < 0;
            w.d[i] = int8_t(s < 0 ? s + 10 : s);
        }
        negative = b.negative();
        if (borrow) {  // ten's complement of the difference
            // Each digit is taken from 9 and 1 is added at the end. For 0.5 against 0.3, 3 - 5
            // leaves 8 with a borrow, which turns into 2 with the sign of a.
            int carry = 1;
            for (int i = 19; i >= 1; --i) {
                int s = 9 - w.d[i] + carry;
                carry = s / 10;
                w.d[i] = int8_t(s % 10);
            }
            negative = a.negative();
        }
    }

    // The sum has 19 digits before the guard, so position 18 is the one rounded away. The round-up
    // goes in at 17, before the shift, and the exponent grows by one.
    if (w.d[0] != 0) {
        if (w.d[18] >= 5) carryInto(w, 17);
        shiftDown(w, 1);
        ++exponent;
    } else if (w.d[1] != 0) {
        if (w.d[19] >= 5) carryInto(w, 18);
        // Rounding 99...9 carries all the way into position 0; the shift makes it 10...0 with the
        // next exponent.
        if (w.d[0] != 0) {
            shiftDown(w, 1);
            ++exponent;
        }
    } else {
        // Leading digits cancelled. The shift left brings the guard digit into the result, so no
        // rounding is needed; if nothing is left, the result is a plain zero.
        int shift = 1;
        while (shift <= 19 && w.d[shift] == 0) ++shift;
        if (shift > 19) return BcdReal::zero();
        --shift;
        for (int i = 1; i <= 19; ++i) w.d[i] = i + shift <= 19 ? w.d[i + shift] : 0;
        exponent -= shift;
    }
    return make(negative, exponent, digitsOf(w), overflow);
}

BcdReal subtract(const BcdReal& a, const BcdReal& b, Overflow& overflow) { return add(a, negate(b), overflow); }

BcdReal multiply(const BcdReal& a, const BcdReal& b, Overflow& overflow) {
    if (a.isZero() || b.isZero()) return BcdReal::zero();
    // The exact 36-digit product as hi (first 18 digits) and lo (last 18).
    const uint64_t x = mantissa(a), y = mantissa(b);
    const uint64_t xh = x / kTen9, xl = x % kTen9, yh = y / kTen9, yl = y % kTen9;
    const uint64_t cross = xh * yl + xl * yh;  // below 2e18
    // Both terms are below 10^18, so the sum fits 64 bits. What exceeds 10^18 is carried into hi
    // on the next line, before lo is reduced.
    uint64_t lo = xl * yl + (cross % kTen9) * kTen9;
    uint64_t hi = xh * yh + cross / kTen9 + lo / kTen18;
    lo %= kTen18;
    // Both exponents contain the bias, so one is taken off. For 2 x 3, 64 + 64 - 63 = 65 with
    // digits 06; dropping the 0 gives digit 6 and exponent 64, which is 6.
    int exponent = a.exponent() + b.exponent() - BcdReal::kBias;
    if (hi < kTen18 / 10) {  // first digit 0: drop it
        hi = hi * 10 + lo / (kTen18 / 10);
        lo = lo % (kTen18 / 10) * 10;
        --exponent;
    }
    if (lo / (kTen18 / 10) >= 5) {  // only the 19th digit is looked at
        // Rounding up 99...9 gives 10^18, one digit too many, so it becomes 1 followed by zeros
        // with a higher exponent.
        if (++hi == kTen18) {
            hi = kTen18 / 10;
            ++exponent;
        }
    }
    return make(a.negative() != b.negative(), exponent, hi, overflow);
}

BcdReal divide(const BcdReal& a, const BcdReal& b, Overflow& overflow) {
    if (b.isZero()) {
        overflow.raise();
        return BcdReal::zero();
    }
    if (a.isZero()) return BcdReal::zero();
    const uint64_t x = mantissa(a), y = mantissa(b);
    // 19 quotient digits: the first is the units digit of x / y (below 10).
    uint64_t q = x / y, rest = x % y;
    for (int i = 2; i <= 19; ++i) {
        // rest is below y and so below 10^18, and ten times that still fits in 64 bits.
        rest *= 10;
        q = q * 10 + rest / y;
        rest %= y;
    }
    // The biases cancel, so 63 is added back, plus 1 because the first quotient digit stands
    // before the point. For 1 / 4 the digits are 0, 2, 5: the leading 0 lowers 64 to 63, giving
    // 0.25.
    int exponent = a.exponent() - b.exponent() + 64;
    uint64_t digits;
    if (q < kTen18) {  // first digit 0: the other 18 as they are
        digits = q;
        --exponent;
    } else {
        digits = q / 10 + (q % 10 >= 5 ? 1 : 0);
        if (digits == kTen18) {
            digits = kTen18 / 10;
            ++exponent;
        }
    }
    return make(a.negative() != b.negative(), exponent, digits, overflow);
}

bool equal(const BcdReal& a, const BcdReal& b) {
    // Zeros are settled first because bytes 1-9 and the sign of a zero carry no meaning and may
    // differ.
    if (a.isZero() || b.isZero()) return a.isZero() && b.isZero();
    for (int i = 0; i < 10; ++i)
        if (a.bytes[i] != b.bytes[i]) return false;
    return true;
}

BcdReal fromInteger(int32_t v) {
    if (v == 0) return BcdReal::zero();
    // Negating in unsigned arithmetic also works for the lowest int32_t, whose magnitude does not
    // fit the signed type.
    uint32_t magnitude = v < 0 ? uint32_t(0) - uint32_t(v) : uint32_t(v);
    int digits = 0;
    uint32_t power = 1000000000u;
    BcdReal r;
    for (int place = 9; place >= 0; --place, power /= 10) {
        int d = 0;
        while (magnitude >= power) {
            magnitude -= power;
            ++d;
        }
        // Leading zeros are skipped but later ones are stored: 305 gives digits 3, 0, 5 and
        // exponent 63 + 3.
        if (d || digits) r.setDigit(++digits, d);
    }
    r.setSignExponent(v < 0, BcdReal::kBias + digits);
    return r;
}

int32_t round(const BcdReal& a, Overflow& overflow) {
    // e is the number of digits before the point. Below 0 the value is under 0.1 and rounds to 0;
    // at 0 the loop is skipped and digit 1 alone decides between 0 and 1.
    const int e = a.exponent() - BcdReal::kBias;
    if (a.isZero() || e < 0) return 0;
    auto fail = [&] {
        overflow.raise();
        return 0;
    };
    int64_t value = 0;
    for (int i = 1; i <= e; ++i) {
        // Stops before the multiplication, so large exponents cannot make value grow without
        // bound.
        if (value > 214748365) return fail();
        value = value * 10 + (i <= BcdReal::kDigits ? a.digit(i) : 0);
        if (value > 2147483647) return fail();
    }
    if (e < BcdReal::kDigits && a.digit(e + 1) >= 5) ++value;
    if (!a.negative() && value > 2147483647) return fail();
    return int32_t(a.negative() ? -value : value);
}

ReadResult read(std::string_view input) {
    std::string text(input.substr(0, 126));
    if (!text.empty() && text[0] == '.') text.insert(0, "0");
    const int n = int(text.size());
    int p = 0;
    ReadResult r;
    auto stop = [&](int at) {
        r.value = BcdReal::zero();
        r.errorPos = at + 1;
        return r;
    };
    auto isDigit = [&](int i) { return i < n && text[i] >= '0' && text[i] <= '9'; };
    while (p < n && text[p] == ' ') ++p;
    if (p >= n) return stop(p);
    bool negative = false;
    if (text[p] == '+' || text[p] == '-') negative = text[p++] == '-';
    if (!isDigit(p)) return stop(p);

    BcdReal v;
    int stored = 0, intDigits = 0, skippedZeros = 0;
    bool significant = false;
    auto take = [&](int d) {
        if (stored < BcdReal::kDigits) v.setDigit(++stored, d);
    };
    while (isDigit(p)) {
        int d = text[p++] - '0';
        // Leading zeros are neither stored nor counted. intDigits goes on counting past the 18th
        // digit, so dropped digits still add to the size of the number.
        if (d || significant) {
            significant = true;
            ++intDigits;
            take(d);
        }
    }
    if (p < n && text[p] == '.') {
        ++p;
        while (isDigit(p)) {
            int d = text[p++] - '0';
            if (d || significant) {
                significant = true;
                take(d);
            } else {
                ++skippedZeros;
            }
        }
    }
    int exponentPart = 0;
    if (p < n && (text[p] == 'E' || text[p] == 'e')) {
        ++p;
        bool expNegative = false;
        if (p < n && (text[p] == '+' || text[p] == '-')) expNegative = text[p++] == '-';
        if (!isDigit(p)) return stop(p);
        while (isDigit(p)) {
            // The cap keeps a long exponent from overflowing int while leaving it far outside the
            // valid range.
            if (exponentPart < 10000) exponentPart = exponentPart * 10 + (text[p] - '0');
            ++p;
        }
        if (expNegative) exponentPart = -exponentPart;
    }
    if (p < n) return stop(p);
    if (!significant) return r;  // all digits 0: zero
    // "123.4" has 3 integer digits, giving 0.1234 x 10^3. "0.0012" has none and 2 skipped zeros,
    // giving 0.12 x 10^-2.
    const int exponent = BcdReal::kBias + (intDigits ? intDigits : -skippedZeros) + exponentPart;
    if (exponent < 0 || exponent > 127) {
        stop(n);
        r.range = exponent > 127 ? 1 : -1;
        return r;
    }
    // One step below the smallest exponent reads as zero without an error, because 0 is the code
    // for zero itself.
    if (exponent == 0) return r;
    v.setSignExponent(negative, exponent);
    r.value = v;
    return r;
}

namespace {

// Decimal digits of |a| at places `high` down to `low` (place k is 10^k), rounded half up
// at place low - 1. Returns the digits most significant first; a carry out of the top
// adds one digit in front.
std::string placeDigits(const BcdReal& a, int high, int low) {
    const int e = a.exponent() - BcdReal::kBias;
    auto at = [&](int place) {  // d_i sits at place e - i
        int i = e - place;
        return (!a.isZero() && i >= 1 && i <= BcdReal::kDigits) ? a.digit(i) : 0;
    };
    std::string s;
    for (int place = high; place >= low; --place) s += char('0' + at(place));
    // Places outside the 18 digits count as 0. For 2.96 down to place -1, "29" followed by a 6
    // becomes "30"; 9.96 becomes "100", one digit longer than asked.
    if (at(low - 1) >= 5) {
        int i = int(s.size()) - 1;
        for (; i >= 0; --i) {
            if (s[i] != '9') {
                ++s[i];
                break;
            }
            s[i] = '0';
        }
        if (i < 0) s.insert(0, "1");
    }
    return s;
}

}  // namespace

std::string formatPlain(const BcdReal& a, int width, int decimals) {
    const int e = a.exponent() - BcdReal::kBias;
    const int high = (a.isZero() || e <= 0) ? 0 : e - 1;
    const int low = decimals > 0 ? -decimals : 0;
    std::string digits = placeDigits(a, high, low);
    // Counting the decimals from the right lets a digit added by rounding fall into the integer
    // part: 9.96 with one decimal gives "100", split as "10.0".
    const int intLen = int(digits.size()) - (decimals > 0 ? decimals : 0);
    std::string s = (a.negative() && !a.isZero()) ? "-" : "";
    s += digits.substr(0, size_t(intLen));
    if (decimals > 0) s += "." + digits.substr(size_t(intLen));
    if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), ' ');
    if (s.size() > 255) s.resize(255);
    return s;
}

std::string formatExponential(const BcdReal& a, int width) {
    const int field = width == 0 ? 24 : (width < 8 ? 8 : width);
    const int shown = (field > 24 ? 24 : field) - 7;  // digits after the point
    std::string s = field > 24 ? std::string(size_t(field - 24), ' ') : std::string();
    s += (a.negative() && !a.isZero()) ? '-' : ' ';
    int exponent = 0;
    std::string digits;
    if (a.isZero()) {
        digits.assign(size_t(shown) + 1, '0');
    } else {
        const int e = a.exponent() - BcdReal::kBias;
        exponent = e - 1;
        digits = placeDigits(a, e - 1, e - 1 - shown);
        if (int(digits.size()) > shown + 1) {  // the rounding carried out of d1
            digits.pop_back();
            ++exponent;
        }
    }
    s += digits[0];
    s += '.';
    s += digits.substr(1);
    s += 'E';
    s += exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    s += char('0' + magnitude / 10 % 10);
    s += char('0' + magnitude % 10);
    return s;
}

}  // namespace utilities
