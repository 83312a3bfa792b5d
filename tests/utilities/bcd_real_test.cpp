// BcdReal: the packed layout, each operation's rounding and overflow on the edge cases, and
// a few thousand random operands against an exact decimal reference written here.
#include "utilities/bcd_real.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace utilities {
namespace {

// raise() returns instead of throwing, so the operation runs to its end and the test can tell one
// report from none or several.
struct CountingOverflow final : Overflow {
    int count = 0;
    void raise() override { ++count; }
};

BcdReal num(std::string_view text) {
    ReadResult r = read(text);
    EXPECT_EQ(r.errorPos, 0) << "cannot read " << text;
    return r.value;
}

// Sign, the 18 digits and the unbiased exponent: "-0.123...e5".
std::string show(const BcdReal& a) {
    if (a.isZero()) return "0";
    std::string s = a.negative() ? "-0." : "0.";
    for (int i = 1; i <= BcdReal::kDigits; ++i) s += char('0' + a.digit(i));
    return s + "e" + std::to_string(a.exponent() - BcdReal::kBias);
}

bool allZeroBytes(const BcdReal& a) {
    for (uint8_t b : a.bytes)
        if (b) return false;
    return true;
}

TEST(BcdRealLayout, DigitsArePackedLeastSignificantFirstAfterTheSignAndExponent) {
    // The mantissa is a fraction below 1, so this 18-digit integer is 0.123... times 10^18. The
    // biased exponent is 63 + 18 = 81, or 0x51, and the sign bit makes the byte 0xD1.
    BcdReal a = num("-123456789012345678");
    EXPECT_EQ(a.bytes[0], 0x80 | (63 + 18));
    EXPECT_EQ(a.bytes[9], 0x12);  // d1 in the high half, d2 in the low
    EXPECT_EQ(a.bytes[8], 0x34);
    EXPECT_EQ(a.bytes[1], 0x78);  // d17, d18
    // 1E-63 is 0.1e-62, which gives 63 - 62 = 1, the lowest exponent of a nonzero number; 1E63 is
    // 0.1e64 and gives 127, the most that seven bits hold.
    EXPECT_EQ(num("1E-63").bytes[0], 1);
    EXPECT_EQ(num("1E63").bytes[0], 127);
}

enum class Op { Add, Sub, Mul, Div };

struct ArithCase {
    Op op;
    const char *a, *b;
    const char* expect;  // nullptr: overflow
};

TEST(BcdRealArithmetic, RoundsByEachOperationsRule) {
    // For 5/3 the first quotient digit is 1, so the 19th digit, a 6, rounds the last one up to 7;
    // for 2/3 it is 0 and the final 6 stays. Division by zero is reported as an overflow. A result
    // below the smallest exponent becomes zero without a report: 1E-63 / 10 would need a biased
    // exponent of 0.
    const ArithCase cases[] = {
        // Divide: a first quotient digit 0 keeps the next 18 unrounded; otherwise the 19th rounds.
        {Op::Div, "1", "3", "0.333333333333333333"},
        {Op::Div, "2", "3", "0.666666666666666666"},
        {Op::Div, "5", "3", "1.66666666666666667"},
        {Op::Div, "-7", "2", "-3.5"},
        {Op::Div, "1E-63", "10", "0"},
        {Op::Div, "1", "0", nullptr},
        {Op::Div, "0", "5", "0"},
        {Op::Div, "1E62", "1E-63", nullptr},
        // Add: the guard digit rounds; a carry makes a new leading digit.
        {Op::Add, "0.999999999999999999", "0.0000000000000000005", "1"},
        {Op::Add, "0.999999999999999999", "0.0000000000000000004", "0.999999999999999999"},
        {Op::Add, "999999999999999999", "5", "1000000000000000000"},
        {Op::Add, "999999999999999999", "6", "1000000000000000010"},  // digit 18 of the carry rounds
        {Op::Add, "123456789012345678", "0.5", "123456789012345679"},
        {Op::Add, "1", "1E-18", "1"},  // beyond the guard: dropped
        {Op::Add, "1", "-1", "0"},
        {Op::Add, "9E63", "9E63", nullptr},
        {Op::Add, "2E-63", "-1.5E-63", "0"},  // 5E-64 cannot be held
        {Op::Sub, "1", "0.0000000000000000001", "1"},
        {Op::Sub, "1", "0.000000000000000001", "0.999999999999999999"},
        {Op::Sub, "2", "5", "-3"},
        {Op::Sub, "-2", "-5", "3"},
        {Op::Sub, "100000000000000000", "0.5", "99999999999999999.5"},  // the guard becomes a digit
        // Multiply: only the 19th digit rounds.
        {Op::Mul, "1E63", "10", nullptr},
        {Op::Mul, "3", "-4", "-12"},
        {Op::Mul, "111111111111111111", "111111111111111111", "1.23456790123456790E34"},
        {Op::Mul, "0.999999999999999999", "0.999999999999999999", "0.999999999999999998"},
        {Op::Mul, "1E-40", "1E-40", "0"},
        {Op::Mul, "1E20", "1E20", "1E40"},
        {Op::Mul, "0", "7", "0"},
    };
    for (const ArithCase& c : cases) {
        CountingOverflow ov;
        BcdReal a = num(c.a), b = num(c.b), r;
        switch (c.op) {
        case Op::Add: r = add(a, b, ov); break;
        case Op::Sub: r = subtract(a, b, ov); break;
        case Op::Mul: r = multiply(a, b, ov); break;
        case Op::Div: r = divide(a, b, ov); break;
        }
        const std::string what = std::string(c.a) + " op" + std::to_string(int(c.op)) + " " + c.b;
        if (!c.expect) {
            EXPECT_EQ(ov.count, 1) << what << " gave " << show(r);
            continue;
        }
        EXPECT_EQ(ov.count, 0) << what;
        EXPECT_TRUE(equal(r, num(c.expect))) << what << " gave " << show(r) << ", not " << c.expect;
        if (r.isZero()) { EXPECT_TRUE(allZeroBytes(r)) << what << ": a zero is all zero bytes"; }
    }
}

TEST(BcdRealRead, AcceptsTheNumberSyntaxAndPointsAtTheFirstBadCharacter) {
    // errorPos counts from 1 and points one past the end when the text stops too early, as in "1E"
    // with 3. An exponent out of range is also marked just after the number, so "1E64" gives 5.
    struct Case {
        const char* text;
        int errorPos;
        const char* value;  // canonical, when read
    } cases[] = {
        {"1E", 3, nullptr},
        {"1E-", 4, nullptr},
        {"5.", 0, "0.500000000000000000e1"},
        {".5", 0, "0.500000000000000000e0"},
        {"-.5", 2, nullptr},
        {"  -12.5e+1", 0, "-0.125000000000000000e3"},
        {"1234567890123456789", 0, "0.123456789012345678e19"},  // the 19th digit dropped, unrounded
        {"0.0001999999999999999999", 0, "0.199999999999999999e-3"},
        {"00012", 0, "0.120000000000000000e2"},
        {"-0", 0, "0"},
        {"0E99", 0, "0"},
        {"", 1, nullptr},
        {"   ", 4, nullptr},
        {"12x", 3, nullptr},
        {"1.2.3", 4, nullptr},
        {"+", 2, nullptr},
        {"1E64", 5, nullptr},
        {"1E-64", 0, "0"},  // exponent 0 reads as zero
        {"1E-65", 6, nullptr},
        {"9.99999999999999999E63", 0, "0.999999999999999999e64"},
    };
    // range is 1 for too large, -1 for too small and 0 for bad syntax. The normalized exponent
    // decides: 0.001E-62 equals 1E-65, whose biased exponent is 63 - 64 = -1, while 1E-64 lands on
    // 0 and reads as zero.
    EXPECT_EQ(read("1E64").range, 1);
    EXPECT_EQ(read("0.001E-62").range, -1);
    EXPECT_EQ(read("1E").range, 0);
    for (const Case& c : cases) {
        ReadResult r = read(c.text);
        EXPECT_EQ(r.errorPos, c.errorPos) << '"' << c.text << '"';
        if (c.value && r.errorPos == 0) { EXPECT_EQ(show(r.value), c.value) << '"' << c.text << '"'; }
    }
}

TEST(BcdRealRound, RoundsHalvesAwayFromZeroAndOverflowsPastTheIntegerRange) {
    // -2147483647.5 rounds to INT32_MIN, yet -2147483648 itself is expected to overflow, so it
    // matters how the lowest integer is reached.
    struct Case {
        const char* text;
        int32_t expect;
        bool overflow;
    } cases[] = {
        {"2147483647.4", 2147483647, false},
        {"2147483647.5", 0, true},
        {"-2147483647.5", INT32_MIN, false},
        {"-2147483648", 0, true},
        {"2.5", 3, false},
        {"-2.5", -3, false},
        {"0.5", 1, false},
        {"-0.5", -1, false},
        {"0.49", 0, false},
        {"0.05", 0, false},
        {"12345678901", 0, true},
        {"0", 0, false},
        {"1E62", 0, true},
        {"999.5", 1000, false},
    };
    for (const Case& c : cases) {
        CountingOverflow ov;
        int32_t v = round(num(c.text), ov);
        EXPECT_EQ(ov.count, c.overflow ? 1 : 0) << c.text;
        if (!c.overflow) { EXPECT_EQ(v, c.expect) << c.text; }
    }
}

TEST(BcdRealFromInteger, IsExactOverTheWholeRange) {
    for (int32_t v : {0, 1, -1, 10, 999999999, 1000000000, INT32_MAX, INT32_MIN}) {
        CountingOverflow ov;
        BcdReal r = fromInteger(v);
        EXPECT_TRUE(equal(r, num(std::to_string(v)))) << v << " gave " << show(r);
        // round() reports overflow for exactly -2147483648, so the way back is not tried for
        // INT32_MIN; its digits are checked through show() below.
        if (v != INT32_MIN) { EXPECT_EQ(round(r, ov), v) << v; }
    }
    EXPECT_EQ(show(fromInteger(INT32_MIN)), "-0.214748364800000000e10");
}

TEST(BcdRealFormat, PlainAndExponentialTexts) {
    struct Case {
        const char* value;
        int width, decimals;  // decimals < 0: exponential format
        const char* text;
    } cases[] = {
        {"0.333333333333333333", 0, 81, nullptr},
        {"-12.5", 0, 2, "-12.50"},
        {"-12.5", 8, 0, "     -13"},
        {"0.0051", 0, 2, "0.01"},
        {"0.0049", 0, 2, "0.00"},
        {"9.996", 0, 2, "10.00"},
        {"1E20", 0, 0, "100000000000000000000"},
        {"0", 0, 3, "0.000"},
        {"1500", 0, -1, " 1.50000000000000000E+03"},
        {"-1E-63", 0, -1, "-1.00000000000000000E-63"},
        {"0", 0, -1, " 0.00000000000000000E+00"},
        {"9.96", 8, -1, " 1.0E+01"},
        {"123", 4, -1, " 1.2E+02"},  // at least 8 wide
        {"123", 26, -1, "   1.23000000000000000E+02"},
    };
    for (const Case& c : cases) {
        BcdReal a = num(c.value);
        // formatExponential fits its digits to the width: at 8, 9.96 keeps two digits, rounds to
        // 10 and shows as 1.0E+01. At 26 the full 24-character text is padded on the left.
        std::string got = c.decimals < 0 ? formatExponential(a, c.width) : formatPlain(a, c.width, c.decimals);
        if (c.text) {
            EXPECT_EQ(got, c.text) << c.value << " width " << c.width << " decimals " << c.decimals;
        } else {
            EXPECT_EQ(got, "0." + std::string(18, '3') + std::string(81 - 18, '0')) << c.value;
        }
    }
    // The number takes 64 digits, a point and 81 decimals, 146 characters in all, so it is the
    // padding to 300 that has to stop by 255.
    EXPECT_LE(formatPlain(num("9E63"), 300, 81).size(), 255u);
}

// --- random operands against an exact reference ---------------------------------------------

__extension__ typedef unsigned __int128 u128;

// k may be at most 38, because 10^39 no longer fits in 128 bits; a k of 0 or less gives 1.
u128 pow10(int k) {
    u128 p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

int digitCount(u128 v) {
    int n = 0;
    for (; v; v /= 10) ++n;
    return n;
}

// An exact value sign x m x 10^x.
struct Exact {
    bool negative = false;
    u128 m = 0;
    int x = 0;
};

Exact exactOf(const BcdReal& a) {
    Exact e;
    if (a.isZero()) return e;
    e.negative = a.negative();
    for (int i = 1; i <= BcdReal::kDigits; ++i) e.m = e.m * 10 + u128(a.digit(i));
    // e.m takes the digits as an integer instead of a fraction, hence the extra 18: the number 1
    // is stored as 0.1e1 and becomes 10^17 x 10^-17.
    e.x = a.exponent() - BcdReal::kBias - BcdReal::kDigits;
    return e;
}

// 18 significant digits of v, rounded half up or truncated; biased exponent outside 1..127
// shows as overflow (>127) or zero (<1).
struct Rounded {
    bool zero = false, overflow = false, negative = false;
    uint64_t digits = 0;
    int exponent = 0;
};

Rounded roundTo18(Exact v, bool truncate) {
    Rounded r;
    if (v.m == 0) {
        r.zero = true;
        return r;
    }
    int n = digitCount(v.m);
    if (n > 18) {
        u128 unit = pow10(n - 18);
        u128 q = v.m / unit, rest = v.m % unit;
        // Comparing twice the remainder with the unit keeps the half-way test in integers; an
        // exact half goes up in magnitude.
        if (!truncate && rest * 2 >= unit) ++q;
        v.m = q;
        v.x += n - 18;
        // Rounding eighteen nines up yields 10^18, a 19-digit number, so it is divided back to
        // 10^17 and the exponent takes the step.
        if (v.m == pow10(18)) {
            v.m /= 10;
            ++v.x;
        }
    } else {
        // A short value is padded to 18 digits: 5 x 10^0 becomes 5 x 10^17 x 10^-17, and the
        // exponent below is then -17 + 18 + 63 = 64, which stands for 0.5e1.
        v.m *= pow10(18 - n);
        v.x -= 18 - n;
    }
    r.negative = v.negative;
    r.digits = uint64_t(v.m);
    r.exponent = v.x + 18 + BcdReal::kBias;
    // The range is judged after rounding, so a carry can push a value into overflow or lift one up
    // to the smallest exponent.
    r.overflow = r.exponent > 127;
    r.zero = r.exponent < 1;
    return r;
}

std::string showRounded(const Rounded& r) {
    if (r.overflow) return "overflow";
    if (r.zero) return "0";
    return std::string(r.negative ? "-0." : "0.") + std::to_string(r.digits) + "e" +
           std::to_string(r.exponent - BcdReal::kBias);
}

// |got - want| in units of want's last digit (0, 1, or more).
int ulpsApart(const BcdReal& got, const Rounded& want) {
    Exact g = exactOf(got);
    Exact w{want.negative, want.digits, want.exponent - BcdReal::kBias - BcdReal::kDigits};
    // 99 is beyond the tolerances of 0 and 1 used below, so it always fails. A zero has no sign to
    // compare.
    if (g.m && g.negative != w.negative) return 99;
    int low = std::min(g.x, w.x);
    // Both integers are scaled to the smaller exponent so they can be subtracted. With 18-digit
    // mantissas this fits in 128 bits while the exponents differ by at most 20.
    u128 gv = g.m * pow10(g.x - low), wv = w.m * pow10(w.x - low);
    u128 d = gv > wv ? gv - wv : wv - gv;
    u128 unit = pow10(w.x - low);
    // A remainder means that got differs by part of want's last digit, which counts as 99. The cap
    // comes before the cast, because an int could not hold a large quotient.
    return d % unit ? 99 : int(std::min<u128>(d / unit, 99));
}

Exact exactSum(const Exact& a, const Exact& b) {
    int low = std::min(a.x, b.x);
    // The operands' exponents differ by at most 20 in this test, so a scaled mantissa stays below
    // 10^38 and the sum below the 128-bit limit of about 3.4 x 10^38.
    u128 am = a.m * pow10(a.x - low), bm = b.m * pow10(b.x - low);
    Exact s;
    s.x = low;
    if (a.negative == b.negative) {
        s.negative = a.negative;
        s.m = am + bm;
    } else if (am >= bm) {
        s.negative = a.negative;
        s.m = am - bm;
    } else {
        s.negative = b.negative;
        s.m = bm - am;
    }
    return s;
}

TEST(BcdRealRandom, AgreesWithAnExactReferenceUpToTheRoundingRules) {
    std::mt19937_64 rng(20240611);
    auto pick = [&](uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(rng); };
    auto operand = [&](int exponent) {
        // The lower bound keeps the first digit nonzero, as a normalized mantissa needs, and
        // clearing at most 17 low digits cannot reach it.
        uint64_t m = pick(100000000000000000ull, 999999999999999999ull);
        if (pick(0, 3) == 0) m -= m % uint64_t(pow10(int(pick(1, 17))));  // trailing zeros
        BcdReal a;
        a.setSignExponent(pick(0, 1) == 1, exponent);
        for (int i = 18; i >= 1; --i, m /= 10) a.setDigit(i, int(m % 10));
        return a;
    };
    int failures = 0;
    for (int n = 0; n < 4000 && failures < 10; ++n) {
        const int ea = int(pick(1, 127));
        const int spread = int(pick(0, 20));
        // Clamping keeps eb between 1 and 127 and can only bring it nearer to ea, so the distance
        // stays within the 20 that exactSum can scale.
        const int eb = std::clamp(ea + (pick(0, 1) ? spread : -spread), 1, 127);
        BcdReal a = operand(ea), b = operand(eb);
        if (n % 8 == 0) {  // nearly equal magnitudes: cancellation
            b = a;
            b.setDigit(18, int(pick(0, 9)));
            b.setDigit(17, int(pick(0, 9)));
            // Flipping the sign bit turns a + b into a subtraction in which the 16 leading digits,
            // still equal, cancel.
            b.bytes[0] ^= 0x80;
        }
        const Exact xa = exactOf(a), xb = exactOf(b);
        const std::string operands = show(a) + " , " + show(b);
        auto check = [&](const char* op, const BcdReal& got, int overflows, const Rounded& want, int allowed) {
            bool ok;
            // Exactly one report is demanded on overflow and none on zero; the distance in last
            // digits is measured only for results that are neither.
            if (want.overflow) ok = overflows == 1;
            else if (want.zero) ok = overflows == 0 && got.isZero();
            else if (got.isZero() || overflows) ok = false;
            else ok = ulpsApart(got, want) <= allowed;
            if (!ok) {
                ++failures;
                ADD_FAILURE() << op << " " << operands << ": got " << (overflows ? "overflow" : show(got))
                              << ", reference " << showRounded(want);
            }
        };

        {  // Add: exact rounding while nothing falls below the guard digit, else within one unit.
            CountingOverflow ov;
            BcdReal got = add(a, b, ov);
            // Shifted by one place, the smaller operand's last digit still lands in the guard, so
            // the sum is rounded from complete digits. Beyond that, digits fall away and the
            // result may be one unit off.
            const bool nothingDropped = std::abs(ea - eb) <= 1;
            Rounded want = roundTo18(exactSum(xa, xb), false);
            if (!want.overflow && !want.zero && got.isZero() && !ov.count) {
                // An exact result just below the smallest number: the rules may flush it.
                Exact s = exactSum(xa, xb);
                // Digit count plus exponent plus bias is the biased exponent of the exact sum, so
                // a returned zero is let through only at 1 or lower.
                if (s.m && digitCount(s.m) + s.x + BcdReal::kBias <= 1) continue;
            }
            check("add", got, ov.count, want, nothingDropped ? 0 : 1);
        }
        {  // Multiply: half up at the 19th digit of the exact product.
            CountingOverflow ov;
            // Two 18-digit factors give a product below 10^36, which 128 bits hold exactly.
            Exact p{xa.negative != xb.negative, xa.m * xb.m, xa.x + xb.x};
            BcdReal got = multiply(a, b, ov);
            check("multiply", got, ov.count, roundTo18(p, false), 0);
        }
        {  // Divide: mantissa quotient below 1 truncates, else rounds half up.
            CountingOverflow ov;
            const u128 scale = pow10(20);
            // xa.m times 10^20 stays below 10^38 and fits. The ratio of the mantissas lies between
            // 0.1 and 10, so q.m has 20 or 21 digits and the cut below removes one or two.
            Exact q{xa.negative != xb.negative, xa.m * scale / xb.m, xa.x - xb.x - 20};
            // The 20-digit quotient only matters to 19 digits; rounding at the 19th digit
            // must not see the dropped rest, so cut it to 19 significant digits first.
            int extra = digitCount(q.m) - 19;
            q.m /= pow10(extra);
            q.x += extra;
            BcdReal got = divide(a, b, ov);
            // xa.m < xb.m is the case of a first quotient digit 0, where the 19th digit is
            // dropped: 1/3 truncates and 5/3 rounds.
            check("divide", got, ov.count, roundTo18(q, xa.m < xb.m), 0);
        }
        {  // Reading the calculator's plain text gives the number back.
            // The smallest exponent puts the 18th digit at 10^-80, so 81 decimals keep every digit
            // of the operand and the comparison can be exact.
            ReadResult r = read(formatPlain(a, 0, 81));
            if (r.errorPos || !equal(r.value, a)) {
                ++failures;
                ADD_FAILURE() << "read(formatPlain) of " << show(a) << " gave " << show(r.value);
            }
        }
    }
}

}  // namespace
}  // namespace utilities
