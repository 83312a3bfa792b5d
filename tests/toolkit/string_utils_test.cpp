/*
 * Feeds tables of inputs to the text helpers in toolkit::str and compares the results with
 * expected values. In-place operations work through a StrBuf on a counted string, which is read
 * back afterwards; helpers that return a view or a value are compared directly. The number parsers
 * are checked for their verdict and for the value they store, and the margin splitter for the two
 * offsets it returns into the caller's line. Rows share no state, so they can be added or
 * reordered freely.
 */
#include "toolkit/string_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace toolkit::test {
namespace {

using Text = CountedString<80>;

// Runs an in-place operation on a copy of `in`.
std::string apply(std::string_view in, const std::function<void(StrBuf)>& op) {
    // The StrBuf has to refer to t rather than hold its own copy, because the result is read from
    // t after op returns.
    Text t(in);
    op(StrBuf(t));
    return t.str();
}

struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string expected;
};

TEST(StringUtils, TableOfCases) {
    // centre drops the outer blanks before it measures: " ab " at width 7 leaves 5 columns of
    // room, 2 on the left and 3 on the right. With stops every 4 columns, expandTabs carries "a"
    // to column 4 with 3 blanks and "bc" to column 8 with 2. In the other direction, compressTabs
    // keeps the lone blank of "abc d   " that ends at stop 4, while the 3 blanks ending at stop 8
    // become one tab.
    const Case cases[] = {
        {"padRight", [] { return apply("ab", [](StrBuf s) { str::padRight(s, 5); }); }, "ab   "},
        {"padRight never shortens", [] { return apply("abcdef", [](StrBuf s) { str::padRight(s, 3); }); }, "abcdef"},
        {"padLeft with zeros", [] { return apply("42", [](StrBuf s) { str::padLeft(s, 5, '0'); }); }, "00042"},
        {"trim blanks and tabs", [] { return apply(" \t a b \t", [](StrBuf s) { str::trim(s); }); }, "a b"},
        {"trimLeft", [] { return apply("  x  ", [](StrBuf s) { str::trimLeft(s); }); }, "x  "},
        {"trimRight", [] { return apply("  x  ", [](StrBuf s) { str::trimRight(s); }); }, "  x"},
        {"trim of blanks only", [] { return apply("   ", [](StrBuf s) { str::trim(s); }); }, ""},
        {"centre odd room", [] { return apply(" ab ", [](StrBuf s) { str::centre(s, 7); }); }, "  ab   "},
        {"centre keeps longer text", [] { return apply("abcdef", [](StrBuf s) { str::centre(s, 4); }); }, "abcdef"},
        {"repeat", [] { return apply("old", [](StrBuf s) { str::repeat(s, '-', 4); }); }, "----"},
        {"repeat is cut to capacity",
         [] {
             CountedString<3> t;
             str::repeat(t, '*', 9);
             return t.str();
         },
         "***"},
        {"upper", [] { return apply("a.Bc1", [](StrBuf s) { str::toUpper(s); }); }, "A.BC1"},
        {"hexByte", [] { return str::hexByte(0x0F).str() + str::hexByte(0xA0).str(); }, "0FA0"},
        {"hexWord", [] { return str::hexWord(0x080F).str(); }, "080F"},
        {"numberToText", [] { return apply("", [](StrBuf s) { str::numberToText(s, -1234); }); }, "-1234"},
        {"numberToText right-aligned", [] { return apply("", [](StrBuf s) { str::numberToText(s, 72, 4); }); }, "  72"},
        {"numberToText LONG_MIN", [] { return apply("", [](StrBuf s) { str::numberToText(s, LONG_MIN); }); },
         std::to_string(LONG_MIN)},
        {"fileNamePart", [] { return std::string(str::fileNamePart("C:\\DIR\\SUB\\NAME.EXT")); }, "NAME.EXT"},
        {"fileNamePart after drive", [] { return std::string(str::fileNamePart("A:FILE")); }, "FILE"},
        {"directoryPart", [] { return std::string(str::directoryPart("C:\\DIR\\NAME.EXT")); }, "C:\\DIR\\"},
        {"defaultExtension adds",
         [] { return apply("", [](StrBuf s) { str::defaultExtension(s, "C:\\A.B\\NAME", "TXT"); }); },
         "C:\\A.B\\NAME.TXT"},
        {"defaultExtension keeps",
         [] { return apply("", [](StrBuf s) { str::defaultExtension(s, "NAME.C", "TXT"); }); }, "NAME.C"},
        {"forceExtension replaces",
         [] { return apply("", [](StrBuf s) { str::forceExtension(s, "C:\\A.B\\NAME.C", "BAK"); }); },
         "C:\\A.B\\NAME.BAK"},
        {"forceExtension adds",
         [] { return apply("", [](StrBuf s) { str::forceExtension(s, "C:\\A.B\\NAME", "BAK"); }); },
         "C:\\A.B\\NAME.BAK"},
        {"forceExtension may overlap its input",
         [] {
             Text t("FILE.TXT");
             // Source and destination are the same storage here, so the name must survive until
             // the helper has finished reading it.
             str::forceExtension(t, t.view(), "BAK");
             return t.str();
         },
         "FILE.BAK"},
        {"expandTabs", [] { return apply("", [](StrBuf s) { str::expandTabs(s, "a\tbc\td", 4); }); }, "a   bc  d"},
        {"expandTabs at a stop", [] { return apply("", [](StrBuf s) { str::expandTabs(s, "abcd\te", 4); }); },
         "abcd    e"},
        {"compressTabs", [] { return apply("", [](StrBuf s) { str::compressTabs(s, "a   bc  d", 4); }); }, "a\tbc\td"},
        {"compressTabs: one blank at a stop stays, a run becomes a tab",
         [] { return apply("", [](StrBuf s) { str::compressTabs(s, "abc d   ", 4); }); }, "abc d\t"},
        {"compressTabs keeps a single blank before a stop",
         [] { return apply("", [](StrBuf s) { str::compressTabs(s, "abc x  ", 4); }); }, "abc x  "},
        {"compressTabs absorbs blanks before a tab",
         [] { return apply("", [](StrBuf s) { str::compressTabs(s, "a \tb", 4); }); }, "a\tb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
    }
}

TEST(StringUtils, TextToNumber) {
    struct N {
        const char* text;
        bool ok;
        long value;
    };
    // A leading $ selects hexadecimal, in either letter case, and needs at least one digit. Blanks
    // are accepted around the number but not inside it. The long run of nines exceeds a 64-bit
    // long and must be refused, while -2^63 in the last row equals LONG_MIN where long has 64
    // bits.
    const N cases[] = {
        {"123", true, 123},
        {" -45 ", true, -45},
        {"$0F44", true, 0x0F44},
        {"$ff", true, 255},
        {"+7", true, 7},
        {"", false, 0},
        {"$", false, 0},
        {"12a", false, 0},
        {"$1G", false, 0},
        {"1 2", false, 0},
        {"-", false, 0},
        {"99999999999999999999", false, 0},
        {"-9223372036854775808", true, LONG_MIN},
    };
    for (const N& c : cases) {
        SCOPED_TRACE(c.text);
        long v = -1;
        EXPECT_EQ(str::textToNumber(c.text, v), c.ok);
        // After a refused text v is not looked at, so the table sets no rule for what is left
        // there.
        if (c.ok) { EXPECT_EQ(v, c.value); }
    }
}

TEST(StringUtils, TypedNumberOfAPrompt) {
    using str::TypedNumber;
    struct N {
        const char* text;
        TypedNumber result;
        int32_t value;
    };
    // The range is 1 to 72, so 0 and 73 sit just outside it. Unlike textToNumber, this parser
    // refuses a sign and a $ prefix, and it reports blank input as Empty rather than Invalid.
    const N cases[] = {
        {"12", TypedNumber::InRange, 12},         {"  72 ", TypedNumber::InRange, 72},
        {"1", TypedNumber::InRange, 1},           {"", TypedNumber::Empty, 0},
        {"   ", TypedNumber::Empty, 0},           {"0", TypedNumber::Invalid, 0},
        {"73", TypedNumber::Invalid, 0},          {"-5", TypedNumber::Invalid, 0},
        {"+5", TypedNumber::Invalid, 0},          {"1 2", TypedNumber::Invalid, 0},
        {"12a", TypedNumber::Invalid, 0},         {"$10", TypedNumber::Invalid, 0},
        {"99999999999", TypedNumber::Invalid, 0},
    };
    for (const N& c : cases) {
        SCOPED_TRACE(c.text);
        // The starting -1 lies outside 1 to 72, so a value stored for Empty or Invalid input would
        // show.
        int32_t v = -1;
        EXPECT_EQ(str::typedNumber(c.text, 1, 72, v), c.result);
        EXPECT_EQ(v, c.result == TypedNumber::InRange ? c.value : -1) << "the value is stored only when in range";
    }
}

TEST(StringUtils, SplitAtMargin) {
    struct S {
        const char* line;
        size_t margin;
        std::string head, tail;
    };
    // Margin 13 falls inside foo in "hello world foo", so the break moves back to the blank at
    // offset 11: headLength is 11, tailStart is 12, and the blank belongs to neither part. A word
    // with no blank before the margin is cut at the margin itself. Leading blanks do not count as
    // a break, so the indented line is cut the same way.
    const S cases[] = {
        {"short line", 20, "short line", ""},
        {"short line   ", 10, "short line", ""},
        {"hello world foo", 11, "hello world", "foo"},
        {"hello world foo", 13, "hello world", "foo"},
        {"hello world  foo", 12, "hello world", "foo"},
        {"hello world", 7, "hello", "world"},
        {"abcdefghij klm", 5, "abcde", "fghij klm"},
        {"    indented", 6, "    in", "dented"},
        {"two  spaces", 4, "two", "spaces"},
    };
    for (const S& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.margin));
        std::string_view line(c.line);
        str::Split sp = str::splitAtMargin(line, c.margin);
        EXPECT_EQ(std::string(line.substr(0, sp.headLength)), c.head);
        // substr throws when its start is past the end, so a line that fits whole needs a
        // tailStart no greater than its length.
        EXPECT_EQ(std::string(line.substr(sp.tailStart)), c.tail);
    }
}

}  // namespace
}  // namespace toolkit::test
