// The calculator's operations: operators, Accept, the computation in both number kinds,
// the mode changes with their conversions, the saved value and the error reports.
#include "utilities/calc_win.h"

namespace utilities {

using namespace calc;

namespace {

// The arithmetic's overflow hook: raises the divide-error interrupt, whose handler (the
// calculator's own while it runs) sets the calculator's error flag.
class RaiseInt0 final : public Overflow {
public:
    explicit RaiseInt0(pc::Machine& m) : m_(m) {}
    void raise() override {
        pc::Regs r{};
        m_.interrupt(0, r);
    }

private:
    pc::Machine& m_;
};

// Relies on the order of calc::Op: the range And to Shr also takes in Mod, so the remainder counts
// as an integer-mode operator along with the bitwise ones.
bool isLogical(uint8_t op) { return op >= And && op <= Shr; }

}  // namespace

// Called after a step that may have failed; undefined_ selects the message. Both marks are cleared
// before returning, because a flag left set would make the next floating compute skip its
// arithmetic.
bool CalcWin::reportCalcError(pc::Machine& m) {
    uint8_t& flag = calcErrorFlag(m);
    if (!flag) return false;
    if (undefined_) reportError(m, kUndefinedError, "Result is undefined");
    else reportError(m, kOverflowError, "Overflow error");
    drawNumbers(m);
    flag = 0;
    undefined_ = 0;
    return true;
}

void CalcWin::resultToFirst() {
    firstInt_ = resultInt_;
    firstReal_ = resultReal_;
    firstText_ = resultText_.view();
    resultInt_ = 0;
    resultReal_ = BcdReal::zero();
    resultText_.clear();
}

// Operators run strictly left to right, without precedence. For 2 + 3 * 4, the + moves 2 to the
// first operand, the * computes 5 and moves that there, and Accept then gives 20.
void CalcWin::binaryOperator(pc::Machine& m, uint8_t op) {
    // With an empty entry the operator is ignored, so it cannot replace one already pending. A
    // shown result is the exception, since it can serve as the first operand.
    if (entryLen_ == 0 && state_ != ResultShown) return;
    if (floating() && isLogical(op)) return;
    switch (state_) {
    case ResultShown: resultToFirst(); break;
    case FirstOperand:
        firstInt_ = entryInt_;
        if (floating()) readEntry(m);
        if (reportCalcError(m)) {
            clearAll();
            return;
        }
        // In an integer mode this real may be out of date; changeMode rebuilds it from firstInt_
        // before a floating mode uses it.
        firstReal_ = entryReal_;
        firstText_ = entryText_.view();
        break;
    case OperatorPending:
        if (!compute(m)) {
            clearAll();
            return;
        }
        resultToFirst();
        break;
    default: break;
    }
    clearEntry();
    pendingOp_ = op;
    state_ = OperatorPending;
}

void CalcWin::notOperator(pc::Machine& m) {
    if (entryLen_ == 0 && state_ != ResultShown) return;
    if (floating() || state_ == OperatorPending) return;
    pendingOp_ = Not;
    // After a result, NOT works on that result, which becomes the entry so that operand and result
    // stay a pair: 5 gives -6, and a second NOT gives 5 again.
    if (state_ != FirstOperand) entryInt_ = resultInt_;
    resultInt_ = ~entryInt_;
    state_ = ResultShown;
    for (int row : {1, 2, 3}) formatRow(m, row);
}

void CalcWin::accept(pc::Machine& m) {
    if (state_ != OperatorPending) return;
    if (!compute(m)) {
        clearAll();
        return;
    }
    expState_ = 0;
    state_ = ResultShown;
}

bool CalcWin::compute(pc::Machine& m) {
    uint8_t& flag = calcErrorFlag(m);
    if (floating()) {
        readEntry(m);
        RaiseInt0 overflow(m);
        BcdReal r = resultReal_;
        // If readEntry has already set the flag, None is selected so that no arithmetic runs on a
        // failed entry.
        switch (flag ? uint8_t(None) : pendingOp_) {
        case Add: r = add(firstReal_, entryReal_, overflow); break;
        case Subtract: r = subtract(firstReal_, entryReal_, overflow); break;
        case Multiply: r = multiply(firstReal_, entryReal_, overflow); break;
        case Divide:
            if (entryReal_.isZero()) {
                flag = 1;
                undefined_ = 1;
                break;
            }
            r = divide(firstReal_, entryReal_, overflow);
            break;
        default: break;
        }
        // The overflow hook returns to the arithmetic, so a value comes back even after an
        // overflow. It is dropped here and the old result stays.
        if (!flag) resultReal_ = r;
    } else {
        // Unsigned arithmetic wraps by definition, so integer overflow is not an error here:
        // 2147483647 + 1 gives -2147483648.
        const uint32_t a = uint32_t(firstInt_), b = uint32_t(entryInt_);
        uint32_t r = uint32_t(resultInt_);
        switch (pendingOp_) {
        case Add: r = a + b; break;
        case Subtract: r = a - b; break;
        case Multiply: r = a * b; break;
        case Divide:
        case Mod:
            if (entryInt_ == 0) {
                flag = 1;
                undefined_ = 1;
                break;
            }
            // The quotient 2147483648 does not fit in int32_t, and the signed division would be
            // undefined in C++. The pair is therefore answered without dividing: quotient
            // INT32_MIN, remainder 0.
            if (firstInt_ == INT32_MIN && entryInt_ == -1) r = pendingOp_ == Divide ? a : 0;  // wraps
            else r = uint32_t(pendingOp_ == Divide ? firstInt_ / entryInt_ : firstInt_ % entryInt_);
            break;
        case And: r = a & b; break;
        case Or: r = a | b; break;
        case Xor: r = a ^ b; break;
        case Shl: r = (entryInt_ < 0 || entryInt_ > 31) ? 0 : a << entryInt_; break;
        // Shifts the unsigned copy, so zeros come in from the left: -1 shifted right by 28 gives
        // 15. Counts outside 0 to 31, undefined for a 32-bit shift in C++, give 0 in both
        // directions.
        case Shr: r = (entryInt_ < 0 || entryInt_ > 31) ? 0 : a >> entryInt_; break;
        default: break;
        }
        if (!flag) resultInt_ = int32_t(r);
    }
    if (reportCalcError(m)) return false;
    formatRow(m, 3);
    return true;
}

void CalcWin::changeMode(pc::Machine& m, Mode to) {
    if (to == mode_) return;
    const bool intoFloat = to == Float || to == Exponential;
    if (intoFloat) {
        // The floating branch of compute has no case for these operators, so the change is refused
        // while one is pending. Once the result is shown, the operator has done its work.
        if (isLogical(pendingOp_) && state_ != ResultShown) return;
        if (floating()) {
            readEntry(m);
            if (reportCalcError(m)) return;
        } else {
            firstReal_ = fromInteger(firstInt_);
            entryReal_ = fromInteger(entryInt_);
            resultReal_ = fromInteger(resultInt_);
        }
    } else if (floating()) {
        // Converted into temporaries: after an overflow every value stays as it was.
        RaiseInt0 overflow(m);
        const int32_t first = round(firstReal_, overflow);
        readEntry(m);
        const int32_t entry = round(entryReal_, overflow);
        const int32_t result = round(resultReal_, overflow);
        if (reportCalcError(m)) return;
        firstInt_ = first;
        entryInt_ = entry;
        resultInt_ = result;
    }
    mode_ = to;
    floatMode_ = intoFloat;
    drawMode(m);
    if (state_ == ResultShown || state_ == OperatorPending) formatRow(m, 1);
    if (state_ == ResultShown) formatRow(m, 3);
    if (state_ != Idle) formatRow(m, 2);
    formatRow(m, 5);
    rederiveEntryFlags();
}

void CalcWin::saveValue(pc::Machine& m) {
    if (state_ == Idle) return;
    if (state_ == ResultShown) {
        if (floating()) savedReal_ = resultReal_;
        else savedInt_ = resultInt_;
        savedText_ = resultText_.view();
        return;
    }
    if (floating()) {
        readEntry(m);
        if (reportCalcError(m)) return;
        savedReal_ = entryReal_;
    } else {
        savedInt_ = entryInt_;
    }
    savedText_ = entryText_.view();
}

void CalcWin::insertSaved(pc::Machine& m) {
    if (state_ == FirstOperand || state_ == OperatorPending) {
        clearEntry();
    } else {
        // With no calculation to join, the saved value starts a new one. The state is set after
        // clearAll so that clearing cannot undo it.
        clearAll();
        state_ = FirstOperand;
    }
    entryInt_ = savedInt_;
    entryReal_ = savedReal_;
    formatRow(m, 2);
    rederiveEntryFlags();
}

}  // namespace utilities
