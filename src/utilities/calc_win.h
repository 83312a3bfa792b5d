// The calculator window: five display modes (decimal, hexadecimal and binary on 32-bit
// two's-complement integers; floating point and exponential on BcdReal), the four
// arithmetic operators everywhere, and, remainder, the bitwise operators and shifts in the
// integer modes, one saved value, clear entry and clear all. Its whole state lives in the
// object (image heap), so it survives from one opening to the next.
//
// Rows of the interior: 1 first operand, 2 entry with the operator sign at column 40,
// 3 result with "=" at column 40, 4 separator with the mode label and " Saved ", 5 the
// saved value, 6 separator with " Commands ", 7 and 8 the command lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "pc/vector_hook.h"
#include "toolkit/command_window.h"
#include "toolkit/counted_string.h"
#include "toolkit/toolkit_data.h"
#include "utilities/bcd_real.h"

namespace utilities {

// The program-wide calculator error flag lives in the instance's data segment at this
// offset (right after the toolkit's data and the shell's pointer): the INT 0 handler sets
// it, found through the data segment it runs with.
constexpr size_t kCalcErrorOffset = sizeof(toolkit::ToolkitData) + sizeof(void*);
uint8_t& calcErrorFlag(pc::Machine& m);

namespace calc {
enum Mode : uint8_t { Decimal = 0, Hex = 1, Binary = 2, Float = 3, Exponential = 4 };
enum State : uint8_t { Idle = 0, ResultShown = 1, FirstOperand = 2, OperatorPending = 3 };
enum Op : uint8_t { None = 0, Add, Subtract, Multiply, Divide, And, Mod, Not, Or, Xor, Shl, Shr };
constexpr uint16_t kOverflowError = 27200, kUndefinedError = 27201;
}  // namespace calc

class CalcWin : public toolkit::CommandWindow {
public:
    static constexpr int kField = 37;
    using Text = toolkit::CountedString<kField>;

    // Creates the window (interior columns 10-52, rows 5-12) over `keys` with the three
    // attribute pairs, and the initial state: floating point mode, saved value 0, cleared.
    // 8301 when the screen is narrower than 45 columns or lower than 8 rows.
    uint16_t create(pc::Machine& m, toolkit::CommandProcessor* keys, toolkit::AttrPair text, toolkit::AttrPair heading,
                    toolkit::AttrPair hot);

    // Draws, owns INT 0 and Num Lock, and runs the command loop until 4, 5, an exit command
    // or a command of 200 or above.
    uint8_t process(pc::Machine& m) override;
    void drawContents(pc::Machine& m) override;
    virtual void drawNumbers(pc::Machine& m);
    virtual void drawMode(pc::Machine& m);
    virtual void drawCommands(pc::Machine& m);
    virtual void drawHeadings(pc::Machine& m);
    // One command of the calculator's loop; true ends the loop.
    bool handleCommand(pc::Machine& m, uint8_t command) override;

    // State, for the program and tests.
    calc::Mode mode() const { return calc::Mode(mode_); }
    calc::State state() const { return calc::State(state_); }
    std::string_view firstText() const { return firstText_.view(); }
    std::string_view entryText() const { return entryText_.view(); }
    std::string_view resultText() const { return resultText_.view(); }
    std::string_view savedText() const { return savedText_.view(); }
    int32_t entryInt() const { return entryInt_; }
    int32_t resultInt() const { return resultInt_; }

    static std::string_view modeLabel(calc::Mode mode);
    static std::string_view operatorSign(uint8_t op);

private:
    // calc_entry.cpp: typing and the entry.
    bool floating() const { return floatMode_ != 0; }
    int radix() const;
    bool append(char c);
    void digit(pc::Machine& m, int d);
    void point();
    void exponentOrClearEntry();
    void addKey(pc::Machine& m);
    void subtractKey(pc::Machine& m);
    void backspace();
    void rederiveEntryFlags();
    void clearEntry();
    void clearAll();
    // calc_format.cpp: row texts.
    void formatRow(pc::Machine& m, int row);
    void formatInt(int32_t v, Text& into) const;
    static void formatReal(const BcdReal& v, bool exponential, Text& into);
    // Reads the entry text into EntryReal; an unreadable text becomes "0", a number too
    // large to hold sets the error flag.
    void readEntry(pc::Machine& m);
    // calc_ops.cpp: operators, compute, modes, memory.
    void binaryOperator(pc::Machine& m, uint8_t op);
    void notOperator(pc::Machine& m);
    void accept(pc::Machine& m);
    bool compute(pc::Machine& m);  // false after an error (reported)
    void resultToFirst();
    void changeMode(pc::Machine& m, calc::Mode to);
    void saveValue(pc::Machine& m);
    void insertSaved(pc::Machine& m);
    bool reportCalcError(pc::Machine& m);  // true when an error was reported
    void installInt0(pc::Machine& m);
    void removeInt0(pc::Machine& m);

    toolkit::AttrPair headingAttr_{}, hotAttr_{};
    uint8_t floatMode_ = 1;
    uint8_t pointTyped_ = 0;
    uint8_t entryNegative_ = 0;
    uint8_t undefined_ = 0;
    uint8_t mode_ = calc::Float;
    uint8_t pendingOp_ = calc::None;
    uint8_t entryLen_ = 0;
    Text firstText_, entryText_, savedText_, resultText_;
    int32_t firstInt_ = 0, entryInt_ = 0, resultInt_ = 0, savedInt_ = 0;
    BcdReal firstReal_{}, entryReal_{}, resultReal_{}, savedReal_{};
    uint8_t state_ = calc::Idle;
    int16_t expValue_ = 0;
    uint8_t expSignTyped_ = 0;
    uint8_t expNegative_ = 0;
    uint8_t expState_ = 0;
    // The INT 0 hook and the bytes its handler entry occupies, in the image.
    pc::VectorHook int0_{};
    uint8_t int0Code_[16] = {};
};

}  // namespace utilities
