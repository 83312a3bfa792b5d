// The calculator, opened with F3 from the editor and driven by keys: the rows it shows after
// typing, operators, modes, the saved value and the errors, and its state across openings.
#include <gtest/gtest.h>

#include "editor/edwin.h"
#include "shell_fixture.h"
#include "utilities/calc_win.h"

namespace shell::test {
namespace {

class CalculatorTest : public ShellTest {
protected:
    // Types a calculator script: "^x" is Ctrl+x, "<" Backspace, "~" Enter, anything else
    // the key for that character.
    void calc(std::string_view script) {
        for (size_t i = 0; i < script.size(); ++i) {
            char c = script[i];
            if (c == '^' && i + 1 < script.size()) press(keys::ctrl(script[++i]));
            else if (c == '<') press(keys::BkSp);
            else if (c == '~') press(keys::Enter);
            else type(std::string(1, c));
        }
    }
    // Interior row r, column c of the calculator at its start-up place.
    std::string row(int r, int from = 2, int to = 38) {
        std::string s = text(4 + r, 9 + from, 9 + to);
        size_t b = s.find_first_not_of(' ');
        return b == std::string::npos ? std::string() : s.substr(b);
    }
    std::string sign() { return text(6, 49, 51); }
    std::string equalsSign() { return text(7, 49, 49); }
    std::string modeLabel() { return text(8, 11, 17); }
    // Clear all, then the script in its mode (floating point unless it starts with one).
    static std::string fresh(std::string_view script) {
        bool moded = !script.empty() && (script[0] == 'd' || script[0] == 'h' || script[0] == 'b');
        return "c" + std::string(moded ? "" : "f") + std::string(script);
    }
    void leave() {
        press(keys::Esc);  // the calculator
        press(keys::alt('X'));
    }
};

TEST_F(CalculatorTest, AFreshCalculatorShowsFloatModeAnEntryOfZeroAndTheSavedZero) {
    createWindows();
    press(keys::F3);
    then([&] {
        EXPECT_EQ(modeLabel(), " Float ") << dump();
        EXPECT_EQ(row(1), "");
        EXPECT_EQ(row(2), "0");
        EXPECT_EQ(row(3), "");
        EXPECT_EQ(row(5), "0");
        EXPECT_EQ(text(8, 42, 48), " Saved ");
        EXPECT_EQ(text(10, 11, 20), " Commands ");
        EXPECT_EQ(text(11, 12, 51), "Clear Entry Binary Decimal Hex Float exP");
        EXPECT_EQ(text(12, 12, 51), " Save Insert And Mod Not Or Xor shL shR ");
        EXPECT_TRUE(screenHas("Calculator")) << dump();
        EXPECT_TRUE(bottom().find("<Alt M> Move,  <Esc> Close Window") != std::string::npos) << bottom();
        // Hot letters in the calculator's highlight colour, the rest in its text colour.
        EXPECT_EQ(attrAt(11, 12), 0x1F);
        EXPECT_EQ(attrAt(11, 13), 0x1E);
    });
    leave();
    popUp();
}

struct Typed {
    const char* script;
    const char* first;
    const char* entry;
    const char* result;
    const char* sign;  // the operator sign at row 2
};

TEST_F(CalculatorTest, TypingAndOperatorsShowTheRowsOfEachMode) {
    const Typed cases[] = {
        // Decimal: the integer limits and the sign.
        {"d2147483647", "", "2147483647", "", "   "},
        {"d2147483648", "", "214748364", "", "   "},
        {"d-2147483647", "", "-2147483647", "", "   "},
        {"d-2147483648", "", "-214748364", "", "   "},
        {"d123456789012", "", "1234567890", "", "   "},
        {"d007", "", "7", "", "   "},
        {"d1.5", "", "15", "", "   "},  // no point in an integer mode
        // Operators run left to right, without precedence.
        {"d2+3*", "5", "0", "", "*  "},
        {"d2+3*4=", "5", "4", "20", "*  "},
        {"d5+=", "5", "0", "5", "+  "},
        {"d7m-2=", "7", "-2", "1", "mod"},
        {"d-7/2=", "-7", "2", "-3", "\xF6  "},
        {"d1l32=", "1", "32", "0", "shl"},
        {"d-8r1=", "-8", "1", "2147483644", "shr"},
        {"d5n", "", "5", "-6", "not"},
        {"d6a3=o8=x1=", "10", "1", "11", "xor"},  // and, then or and xor on each result
        {"d2147483647+1=", "2147483647", "1", "-2147483648", "+  "},
        // Hexadecimal and binary: two's complement patterns; the minus key subtracts.
        {"h^f^f^f^f^f^f^f^fd", "", "-1", "", "   "},
        {"h1^a<", "", "1", "", "   "},
        {"h^f^f<", "", "F", "", "   "},
        {"hg", "", "0", "", "   "},
        {"h-", "", "0", "", "   "},
        {"h^a-1=", "A", "1", "9", "-  "},
        {"h0n", "", "0", "", "   "},  // 0 is not a typed number
        {"d-5h", "", "FFFFFFFB", "", "   "},
        {"d-5b", "", "11111111111111111111111111111011", "", "   "},
        {"b2", "", "0", "", "   "},
        {"b101l1=", "101", "1", "1010", "shl"},
        {"d-1hd", "", "-1", "", "   "},
        // Floating point.
        {"1/3=", "1", "3", "0.333333333333333333", "\xF6  "},
        {"5/3=", "5", "3", "1.66666666666666667", "\xF6  "},
        {"1e20*1e20=", "1E20", "1E20", "1E+40", "*  "},
        {"2+3*4=", "5", "4", "20", "*  "},
        {".5+.25=", "0.5", "0.25", "0.75", "+  "},
        {"1.2.3", "", "1.23", "", "   "},
        {"1e64", "", "1E6", "", "   "},  // exponents stop at 63
        {"1e-05", "", "1E-05", "", "   "},
        {"1e056", "", "1E056", "", "   "},  // a first 0 leaves the exponent open
        {"1e567", "", "1E56", "", "   "},   // two exponent digits
        {"e5", "", "5", "", "   "},         // no mark before a digit
        {"1e<<", "", "0", "", "   "},
        {"-5*2=", "-5", "2", "-10", "*  "},
        {"1500p", "", "1.5E+03", "", "   "},
        {"1500+1=p", "1.5E+03", "1E+00", "1.501E+03", "+  "},
        {"1a2", "", "12", "", "   "},  // logical operators are integer-only
        {"1234567890123456789012345678901234567", "", "12345678901234567890123456789012345", "", "   "},
        // Clearing.
        {"d12+3c", "", "0", "", "   "},
        {"d12+3e", "12", "0", "", "+  "},
        {"d12+3=e", "", "0", "", "   "},
    };
    createWindows();
    press(keys::F3);
    for (const Typed& c : cases) {
        calc(fresh(c.script));
        then([&] {
            std::string what = std::string("after ") + c.script + "\n" + dump();
            EXPECT_EQ(row(1), c.first) << what;
            EXPECT_EQ(row(2), c.entry) << what;
            EXPECT_EQ(row(3), c.result) << what;
            EXPECT_EQ(sign(), c.sign) << what;
        });
    }
    leave();
    popUp();
}

TEST_F(CalculatorTest, ErrorsAreReportedAndClearTheCalculator) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"d5/=", " Result is undefined. Press any key..."}, {"d5m0=", " Result is undefined. Press any key..."},
        {"5/0=", " Result is undefined. Press any key..."}, {"9e63+9e63=", " Overflow error. Press any key..."},
        {"1e63*10+", " Overflow error. Press any key..."},  // in a chain
        {"99e63+", " Overflow error. Press any key..."},    // typed, but too large to hold
        {"2*99e63=", " Overflow error. Press any key..."},
    };
    createWindows();
    press(keys::F3);
    for (const Case& c : cases) {
        calc(fresh(c.script));
        then([&] { EXPECT_EQ(bottom().substr(0, std::string_view(c.message).size()), c.message) << c.script; });
        type(" ");  // any key
        then([&] {
            EXPECT_NE(bottom().find("<Alt M> Move,  <Esc> Close Window"), std::string::npos) << bottom();
            EXPECT_EQ(row(1), "") << dump();
            EXPECT_EQ(row(2), "0") << dump();
            EXPECT_EQ(row(3), "") << dump();
            EXPECT_EQ(sign(), "   ");
        });
        calc("2+2=");  // and it goes on working
        then([&] { EXPECT_EQ(row(3), "4") << c.script << "\n" << dump(); });
    }
    leave();
    popUp();
}

TEST_F(CalculatorTest, ModeChangesConvertAndAnOverflowKeepsTheMode) {
    createWindows();
    press(keys::F3);
    calc("3000000000+0=d");
    then([&] { EXPECT_EQ(bottom().substr(0, 32), " Overflow error. Press any key..") << bottom(); });
    type(" ");
    then([&] {
        EXPECT_EQ(modeLabel(), " Float ");
        EXPECT_EQ(row(3), "3000000000");
    });
    calc("c2.5+1=d");  // the first operand, entry and result rounded, halves away from zero
    then([&] {
        EXPECT_EQ(modeLabel(), "  Dec  ");
        EXPECT_EQ(row(1), "3");
        EXPECT_EQ(row(2), "1");
        EXPECT_EQ(row(3), "4");
    });
    calc("hb");
    then([&] { EXPECT_EQ(row(3), "100"); });
    calc("f");
    then([&] {
        EXPECT_EQ(modeLabel(), " Float ");
        EXPECT_EQ(row(3), "4");
    });
    calc("c6a");  // a logical operator pending: the floating modes are refused
    calc("d6a3f");
    then([&] { EXPECT_EQ(modeLabel(), "  Dec  "); });
    leave();
    popUp();
}

TEST_F(CalculatorTest, TheSavedValueBelongsToItsKindOfModeAndCanBeInserted) {
    createWindows();
    press(keys::F3);
    calc("d5s");
    then([&] { EXPECT_EQ(row(5), "5"); });
    calc("f");
    then([&] { EXPECT_EQ(row(5), "0"); });
    calc("c1.25s");
    calc("d");
    then([&] { EXPECT_EQ(row(5), "5"); });
    calc("c2+i=");
    then([&] { EXPECT_EQ(row(3), "7") << dump(); });
    calc("si");  // a shown result is saved; inserting starts afresh
    then([&] {
        EXPECT_EQ(row(5), "7");
        EXPECT_EQ(row(2), "7");
        EXPECT_EQ(row(1), "");
    });
    calc("1*3=");  // the inserted text extends by typing
    then([&] { EXPECT_EQ(row(3), "213") << dump(); });
    calc("fi");
    then([&] { EXPECT_EQ(row(2), "1.25"); });
    calc("c99e63s");  // too large to hold: reported, and the saved value stays
    then([&] { EXPECT_EQ(bottom().substr(0, 16), " Overflow error.") << bottom(); });
    type(" ");
    then([&] {
        EXPECT_EQ(row(5), "1.25");
        EXPECT_EQ(row(2), "99E63");
    });
    leave();
    popUp();
}

TEST_F(CalculatorTest, ItsStateSurvivesClosingAndTheDivideVectorIsPutBack) {
    createWindows();
    const pc::Far int0 = m.vector(0);
    const uint8_t numLock = pc::bda(m).kbdFlags1 & 0x20;
    press(keys::F3);
    calc("d12*3=");
    then([&] {
        EXPECT_NE(m.vector(0), int0);  // the calculator owns INT 0 while it runs
        EXPECT_EQ(pc::bda(m).kbdFlags1 & 0x20, 0x20);
    });
    press(keys::Esc);
    then([&] {
        EXPECT_EQ(m.vector(0), int0);
        EXPECT_EQ(pc::bda(m).kbdFlags1 & 0x20, numLock);
        EXPECT_FALSE(screenHas("Calculator")) << dump();
    });
    press(keys::F3);
    then([&] {
        EXPECT_EQ(modeLabel(), "  Dec  ");
        EXPECT_EQ(row(3), "36");
        EXPECT_EQ(equalsSign(), "=");
    });
    leave();
    popUp();
}

TEST_F(CalculatorTest, TheUtilsMenuOpensItAndEscReturnsToTheText) {
    createWindows();
    type("abc");
    press(keys::alt('U'));
    type("c");
    then([&] { EXPECT_EQ(modeLabel(), " Float ") << dump(); });
    calc("4*4=");
    press(keys::Esc);
    then([&] {
        EXPECT_FALSE(screenHas("Calculator")) << dump();
        EXPECT_EQ(sh->edwin->text().first->view(), "abc");
    });
    press(keys::alt('X'));
    type("n");
    popUp();
}

class CalculatorMouseTest : public CalculatorTest {
protected:
    CalculatorMouseTest() { withMouse = true; }
};

TEST_F(CalculatorMouseTest, ClicksOnTheCommandLinesRunTheirCommandsAndOutsideCloses) {
    createWindows();
    press(keys::F3);
    calc("12");
    click(11, 24);  // "Binary"
    then([&] {
        EXPECT_EQ(modeLabel(), "  Bin  ") << dump();
        EXPECT_EQ(row(2), "1100");
    });
    click(12, 34);  // "Not"
    then([&] { EXPECT_EQ(row(3), "11111111111111111111111111110011") << dump(); });
    click(11, 12);  // "Clear"
    then([&] { EXPECT_EQ(row(3), "") << dump(); });
    click(20, 70);  // outside the window
    then([&] { EXPECT_FALSE(screenHas("Calculator")) << dump(); });
    press(keys::alt('X'));
    popUp();
}

TEST_F(CalculatorTest, AltMMovesTheWindowAndF1ShowsItsHelpTopic) {
    createWindows();
    press(keys::F3);
    press(keys::alt('M'));
    press(keys::Right);
    press(keys::Down);
    press(keys::Enter);
    then([&] { EXPECT_EQ(text(7, 47, 48), " 0") << dump(); });
    press(keys::F1);
    then([&] { EXPECT_TRUE(screenHas("The calculator")) << dump(); });
    press(keys::Esc);
    leave();
    popUp();
}

}  // namespace
}  // namespace shell::test
