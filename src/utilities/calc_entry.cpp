// The calculator's entry: typing digits, the point, the sign and the exponent, Backspace,
// clearing, and the row texts.
#include <cstdlib>
#include <string>

#include "utilities/calc_win.h"

namespace utilities {

using namespace calc;

namespace {

// Limits for one mode. longestEntry is compared with entryLen_, which counts typed characters but
// not a leading minus.
struct ModeInfo {
    int highestDigit, longestEntry, radix;
};
// Indexed by mode_, so the rows must stay in the order of the mode values.
constexpr ModeInfo kModes[] = {{9, 10, 10}, {15, 8, 16}, {1, 32, 2}, {9, 35, 10}, {9, 35, 10}};
constexpr std::string_view kDigits = "0123456789ABCDEF";

// Counts E as a digit, so it is used only for integer entries, where E cannot start an exponent.
bool isDigitChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

int CalcWin::radix() const { return kModes[mode_].radix; }

// At length 0 the text still shows a placeholder zero. The first digit replaces it, so "-0" and 5
// give "-5", while a point goes after it and gives "0.". False means the character was not taken.
bool CalcWin::append(char c) {
    if (entryLen_ >= kModes[mode_].longestEntry) return false;
    if (entryLen_ == 0 && c != '.') {
        if (entryText_.empty()) entryText_.push_back(c);
        else entryText_[entryText_.size() - 1] = c;
        entryLen_ = 1;
        return true;
    }
    if (!entryText_.push_back(c)) return false;
    ++entryLen_;
    return true;
}

void CalcWin::digit(pc::Machine&, int d) {
    const ModeInfo& info = kModes[mode_];
    // Refused keys are sorted out before any state changes, so they do not clear a displayed
    // result. expState_ 2 means both exponent digits are in.
    if (entryLen_ >= info.longestEntry || d > info.highestDigit || expState_ == 2) return;
    if (state_ == ResultShown) clearAll();
    if (state_ == Idle) state_ = FirstOperand;
    // A leading zero adds nothing to the text, though it has already started the operand.
    if (d == 0 && (entryLen_ == 0 || entryText_ == "-0")) return;
    if (!floating()) {
        if (mode_ == Decimal) {
            const int64_t magnitude = std::llabs(int64_t(entryInt_));
            // Keeps the magnitude at or below 2147483647: after 214748364 a 7 is accepted and an 8
            // refused.
            if (magnitude > 214748364 || (magnitude == 214748364 && d > 7)) return;
        }
        // Unsigned arithmetic lets hexadecimal and binary entries use all 32 bits, so FFFFFFFF is
        // stored as -1. A negative decimal entry grows downward: -12 and 3 give -120 - 3.
        const uint32_t grown = uint32_t(entryInt_) * uint32_t(info.radix);
        entryInt_ = int32_t(entryNegative_ ? grown - uint32_t(d) : grown + uint32_t(d));
    } else if (expState_ == 1) {
        // The exponent may not pass 63: after a 6 only 0-3 are taken, after 7 or more no second
        // digit.
        if (std::abs(expValue_) > 6 || (std::abs(expValue_) == 6 && d > 3)) return;
        const int c = expNegative_ ? -d : d;
        // A leading 0 leaves the value at 0, so the next digit still counts as the first. Digits
        // carry the sign: -5 and 3 give -53.
        if (expValue_ == 0) {
            expValue_ = int16_t(c);
        } else {
            expValue_ = int16_t(10 * expValue_ + c);
            expState_ = 2;
        }
    }
    append(kDigits[size_t(d)]);
}

void CalcWin::point() {
    if (!floating() || pointTyped_ || expState_ != 0) return;
    // Like a digit, a point starts a new number after a result.
    if (state_ == ResultShown) clearAll();
    if (append('.')) {
        pointTyped_ = 1;
        if (state_ == Idle) state_ = FirstOperand;
    }
}

// One key with two jobs. In a floating mode it starts an exponent, and does nothing on an empty
// entry; in the integer modes, after a result or once an exponent exists, it clears.
void CalcWin::exponentOrClearEntry() {
    if (floating() && expState_ == 0 && state_ != ResultShown) {
        if (entryLen_ > 0 && append('E')) {
            expState_ = 1;
            expValue_ = 0;
            expSignTyped_ = expNegative_ = 0;
        }
        return;
    }
    if (state_ == ResultShown) clearAll();
    else clearEntry();
}

void CalcWin::addKey(pc::Machine& m) {
    // Directly after the E the key is the exponent's sign; expSignTyped_ keeps a second press from
    // being taken the same way.
    if (expState_ == 1 && expValue_ == 0 && !expSignTyped_ && append('+')) {
        expSignTyped_ = 1;
        return;
    }
    binaryOperator(m, Add);
}

void CalcWin::subtractKey(pc::Machine& m) {
    if (expState_ == 1 && expValue_ == 0 && !expSignTyped_ && append('-')) {
        expSignTyped_ = expNegative_ = 1;
        return;
    }
    // With nothing typed, minus becomes the sign of the coming number. Hexadecimal and binary
    // entries have no sign, and after a pending shift the key is always the operator.
    if (pendingOp_ == Shl || pendingOp_ == Shr || entryLen_ > 0 || mode_ == Hex || mode_ == Binary) {
        binaryOperator(m, Subtract);
        return;
    }
    if (!entryNegative_) {
        Text t("-");
        t.append(entryText_.view());
        entryText_ = t.view();
        entryNegative_ = 1;
    }
}

void CalcWin::backspace() {
    if (entryText_ == "0" || state_ == ResultShown) return;
    const size_t n = entryText_.size();
    if (n == 1) {
        entryText_ = "0";
        entryInt_ = 0;
    } else if (n == 2 && entryText_[0] == '-') {
        if (entryText_ == "-0") {
            entryText_ = "0";
            entryNegative_ = 0;
        } else {
            entryText_ = "-0";
        }
        entryInt_ = 0;
    } else {
        const char last = entryText_[n - 1];
        entryText_ = entryText_.view().substr(0, n - 1);
        if (!floating() && isDigitChar(last)) {
            // Hexadecimal and binary entries are bit patterns: drop the digit's bits.
            if (mode_ == Decimal) entryInt_ /= 10;
            else entryInt_ = int32_t(uint32_t(entryInt_) / uint32_t(radix()));
        }
    }
    rederiveEntryFlags();
}

// Rebuilds length, sign, point and exponent state from the text alone, so backspace need not know
// which kind of character it removed.
void CalcWin::rederiveEntryFlags() {
    std::string_view t = entryText_.view();
    if (t == "0" || t == "-0") {
        entryLen_ = 0;
    } else {
        const bool minus = !t.empty() && t[0] == '-';
        entryNegative_ = minus;
        if (minus && (mode_ == Hex || mode_ == Binary)) {
            entryText_ = t.substr(1);
            entryNegative_ = 0;
        }
        entryLen_ = uint8_t(t.size() - (minus ? 1 : 0));
    }
    if (!floating()) return;
    t = entryText_.view();
    pointTyped_ = t.find('.') != std::string_view::npos;
    const size_t e = t.find('E');
    if (e == std::string_view::npos) {
        expState_ = 0;
        return;
    }
    std::string after(t.substr(e + 1, 4));
    while (!after.empty() && after.back() == ' ') after.pop_back();
    char* end = nullptr;
    long v = after.empty() ? 0 : std::strtol(after.c_str(), &end, 10);
    // A bare sign, or nothing after the E, counts as exponent 0 with digits still to come.
    if (after.empty() || *end != '\0') v = 0;
    expValue_ = int16_t(v);
    // A one-digit exponent goes back to state 1, so a second digit can be typed again.
    expState_ = std::labs(v) < 10 ? 1 : 2;
    expNegative_ = after.find('-') != std::string::npos;
    expSignTyped_ = expNegative_ || after.find('+') != std::string::npos;
}

// Leaves the pending operation, the first operand and state_ alone. The exponent's value and sign
// flags are reset when the next E is typed.
void CalcWin::clearEntry() {
    entryLen_ = 0;
    entryInt_ = 0;
    entryReal_ = BcdReal::zero();
    entryText_ = "0";
    entryNegative_ = pointTyped_ = 0;
    expState_ = 0;
}

// The saved number is not touched and survives.
void CalcWin::clearAll() {
    clearEntry();
    pendingOp_ = None;
    state_ = Idle;
    firstInt_ = resultInt_ = 0;
    firstReal_ = resultReal_ = BcdReal::zero();
    firstText_.clear();
    resultText_.clear();
}

void CalcWin::readEntry(pc::Machine& m) {
    ReadResult r = read(entryText_.view());
    // Has to come before the errorPos test, because an out-of-range number sets errorPos as well.
    // One that is too small falls through and becomes 0.
    if (r.range > 0) {
        // A typed number beyond 1E64 (such as 99E63) is an overflow, not a silent zero.
        calcErrorFlag(m) = 1;
        entryReal_ = BcdReal::zero();
        return;
    }
    if (r.errorPos) {
        entryText_ = "0";
        entryReal_ = BcdReal::zero();
        return;
    }
    entryReal_ = r.value;
}

void CalcWin::formatInt(int32_t v, Text& into) const {
    std::string s;
    if (mode_ == Decimal) {
        s = std::to_string(v);
    } else {
        const int bits = mode_ == Hex ? 4 : 1;
        const uint32_t u = uint32_t(v);
        // Takes the digits from the top bits down, working on the unsigned pattern so that -1 in
        // hexadecimal shows as FFFFFFFF.
        for (int shift = 32 - bits; shift >= 0; shift -= bits) s += kDigits[(u >> shift) & ((1u << bits) - 1)];
        const size_t first = s.find_first_not_of('0');
        s = first == std::string::npos ? "0" : s.substr(first);
    }
    into = s;
}

void CalcWin::formatReal(const BcdReal& v, bool exponential, Text& into) {
    if (v.isZero()) {
        into = "0";
        return;
    }
    if (!exponential) {
        // The last digit of the smallest number stands at the 80th decimal, so 81 decimals lose
        // nothing. They also guarantee a point, which stops the zero stripping before it reaches
        // the integer digits of 100.
        std::string s = formatPlain(v, 0, 81);
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        // A number too long for the field falls through to the exponential form.
        if (int(s.size()) <= kField) {
            into = s;
            return;
        }
    }
    std::string s = formatExponential(v, 0);
    if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    const size_t e = s.find('E');
    // Removes trailing zeros in front of the E, and the point if nothing follows it: 2.500E+03
    // becomes 2.5E+03, 2.000E+03 becomes 2E+03.
    size_t cut = e;
    while (cut > 0 && s[cut - 1] == '0') --cut;
    if (cut > 0 && s[cut - 1] == '.') --cut;
    s.erase(cut, e - cut);
    into = s;
}

void CalcWin::formatRow(pc::Machine&, int row) {
    Text* text = row == 1 ? &firstText_ : row == 2 ? &entryText_ : row == 3 ? &resultText_ : &savedText_;
    // With Not pending the first row stays blank, whatever value the first operand holds.
    if (row == 1 && pendingOp_ == Not) {
        text->clear();
        return;
    }
    if (floating()) {
        const BcdReal& v = row == 1 ? firstReal_ : row == 2 ? entryReal_ : row == 3 ? resultReal_ : savedReal_;
        formatReal(v, mode_ == Exponential, *text);
    } else {
        formatInt(row == 1 ? firstInt_ : row == 2 ? entryInt_ : row == 3 ? resultInt_ : savedInt_, *text);
    }
}

}  // namespace utilities
