// The shipped default key tables, packed at compile time. Only blocks.cpp includes this.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>

namespace config::shipped {

struct Stroke {
    uint8_t b[2];
    uint8_t n;
};
consteval Stroke ext(uint8_t scan) { return {{0x00, scan}, 2}; }
consteval Stroke chr(char c) { return {{uint8_t(c), 0}, 1}; }
consteval Stroke ctl(char letter) { return {{uint8_t(letter - 0x40), 0}, 1}; }

struct Binding {
    uint8_t command;
    Stroke first;
    Stroke second = {{0, 0}, 0};
};

// Packs bindings into a block of `Size` bytes: entries, terminator, zero padding.
template <size_t Size>
consteval std::array<uint8_t, Size> pack(std::initializer_list<Binding> bindings) {
    std::array<uint8_t, Size> out{};
    size_t pos = 0;
    for (const Binding& b : bindings) {
        out[pos++] = uint8_t(b.first.n + b.second.n + 1);
        for (int i = 0; i < b.first.n; ++i) out[pos++] = b.first.b[i];
        for (int i = 0; i < b.second.n; ++i) out[pos++] = b.second.b[i];
        out[pos++] = b.command;
    }
    out.at(pos) = 0;  // fails to compile when the entries leave no room for the terminator
    return out;
}

// Bytes taken by the entries of a packed table (up to its terminator).
template <size_t Size>
consteval size_t usedBytes(const std::array<uint8_t, Size>& t) {
    size_t pos = 0;
    while (t[pos] != 0) pos += t[pos] + 1u;
    return pos;
}
template <size_t Size>
consteval size_t entryCount(const std::array<uint8_t, Size>& t) {
    size_t pos = 0, n = 0;
    for (; t[pos] != 0; ++n) pos += t[pos] + 1u;
    return n;
}

namespace k {
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F7 = 0x41, F8 = 0x42;
constexpr uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
constexpr uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
constexpr uint8_t CtlLeft = 0x73, CtlRight = 0x74, CtlEnd = 0x75, CtlPgDn = 0x76;
constexpr uint8_t CtlHome = 0x77, CtlPgUp = 0x84, AltF1 = 0x68, ShTab = 0x0F, Break = 0x00;
constexpr uint8_t ClkCenter = 0xEC, ClkBoth = 0xED, ClkRight = 0xEE, ClkLeft = 0xEF;
constexpr char BkSp = 0x08, Tab = 0x09, CtlEnter = 0x0A, Enter = 0x0D, Esc = 0x1B;
constexpr char Space = 0x20, CtlBkSp = 0x7F;
}  // namespace k

consteval std::array<uint8_t, 502> editorKeys() {
    using namespace k;
    return pack<502>({
        {31, ext(F1)}, {31, ext(ClkBoth)}, {113, ext(F2)}, {113, ctl('K'), ctl('S')},
        {112, ext(F3)}, {81, ext(F7)}, {81, ctl('K'), ctl('B')}, {82, ext(F8)},
        {82, ctl('K'), ctl('K')}, {8, ext(Home)}, {8, ctl('Q'), ctl('S')}, {12, ext(Up)},
        {12, ctl('E')}, {18, ext(PgUp)}, {18, ctl('R')}, {10, ext(Left)}, {10, ctl('S')},
        {11, ext(Right)}, {11, ctl('D')}, {9, ext(End)}, {9, ctl('Q'), ctl('D')},
        {13, ext(Down)}, {13, ctl('X')}, {19, ext(PgDn)}, {19, ctl('C')}, {30, ext(Ins)},
        {30, ctl('V')}, {25, ext(Del)}, {25, ctl('G')}, {16, ext(CtlLeft)}, {16, ctl('A')},
        {17, ext(CtlRight)}, {17, ctl('F')}, {21, ext(CtlEnd)}, {21, ctl('Q'), ctl('X')},
        {23, ext(CtlPgDn)}, {23, ctl('Q'), ctl('C')}, {20, ext(CtlHome)},
        {20, ctl('Q'), ctl('E')}, {22, ext(CtlPgUp)}, {22, ctl('Q'), ctl('R')},
        {36, ctl('B')}, {24, chr(BkSp)}, {24, chr(CtlBkSp)}, {32, chr(Tab)}, {105, ctl('L')},
        {3, chr(Enter)}, {101, ctl('N')}, {2, ctl('P')}, {29, ctl('T')}, {14, ctl('W')},
        {28, ctl('Y')}, {15, ctl('Z')}, {254, ctl('J'), ctl('C')}, {253, ctl('J'), ctl('K')},
        {100, ctl('J'), ctl('L')}, {252, ctl('J'), ctl('P')}, {87, ctl('K'), ctl('C')},
        {116, ctl('K'), ctl('D')}, {37, ctl('K'), ctl('G')}, {84, ctl('K'), ctl('H')},
        {94, ctl('K'), ctl('I')}, {80, ctl('K'), ctl('M')}, {114, ctl('K'), ctl('N')},
        {118, ctl('K'), ctl('P')}, {117, ctl('K'), ctl('Q')}, {85, ctl('K'), ctl('R')},
        {90, ctl('K'), ctl('T')}, {95, ctl('K'), ctl('U')}, {88, ctl('K'), ctl('V')},
        {86, ctl('K'), ctl('W')}, {115, ctl('K'), ctl('X')}, {89, ctl('K'), ctl('Y')},
        {60, ctl('K'), chr('0')}, {61, ctl('K'), chr('1')}, {62, ctl('K'), chr('2')},
        {63, ctl('K'), chr('3')}, {96, ctl('O'), ctl('B')}, {102, ctl('O'), ctl('C')},
        {108, ctl('O'), ctl('F')}, {34, ctl('O'), ctl('I')}, {93, ctl('O'), ctl('O')},
        {110, ctl('O'), ctl('R')}, {111, ctl('O'), ctl('S')}, {109, ctl('O'), ctl('T')},
        {91, ctl('O'), ctl('U')}, {92, ctl('O'), ctl('V')}, {35, ctl('O'), ctl('W')},
        {104, ctl('Q'), ctl('A')}, {98, ctl('Q'), ctl('B')}, {103, ctl('Q'), ctl('F')},
        {99, ctl('Q'), ctl('K')}, {7, ctl('Q'), ctl('L')}, {97, ctl('Q'), ctl('P')},
        {26, ctl('Q'), ctl('Y')}, {70, ctl('Q'), chr('0')}, {71, ctl('Q'), chr('1')},
        {72, ctl('Q'), chr('2')}, {73, ctl('Q'), chr('3')}, {6, ext(ClkLeft)},
    });
}

consteval std::array<uint8_t, 162> calculatorKeys() {
    using namespace k;
    return pack<162>({
        {4, ext(Break)}, {4, chr(Esc)}, {4, ext(ClkRight)}, {31, ext(F1)}, {31, ext(ClkBoth)},
        {154, ctl('A')}, {155, ctl('B')}, {156, ctl('C')}, {157, ctl('D')}, {158, ctl('E')},
        {159, ctl('F')}, {24, chr(BkSp)}, {3, chr(Enter)}, {3, chr('=')}, {152, chr('*')},
        {150, chr('+')}, {151, chr('-')}, {175, chr('.')}, {153, chr('/')}, {164, chr('A')},
        {160, chr('B')}, {171, chr('C')}, {161, chr('D')}, {172, chr('E')}, {162, chr('F')},
        {106, chr('H')}, {173, chr('I')}, {165, chr('L')}, {166, chr('M')}, {167, chr('N')},
        {168, chr('O')}, {163, chr('P')}, {169, chr('R')}, {174, chr('S')}, {170, chr('X')},
        {6, ext(ClkLeft)},
    });
}

consteval std::array<uint8_t, 141> calendarKeys() {
    using namespace k;
    return pack<141>({
        {31, ext(F1)}, {31, ext(ClkBoth)}, {8, ext(Home)}, {12, ext(Up)}, {12, ctl('E')},
        {12, ctl('W')}, {251, ext(PgUp)}, {251, ctl('R')}, {10, ext(Left)}, {10, ctl('S')},
        {11, ext(Right)}, {11, ctl('D')}, {9, ext(End)}, {13, ext(Down)}, {13, ctl('X')},
        {13, ctl('Z')}, {250, ext(PgDn)}, {250, ctl('C')}, {252, ext(CtlPgDn)},
        {252, ctl('Q'), ctl('C')}, {254, ext(CtlHome)}, {253, ext(CtlPgUp)},
        {253, ctl('Q'), ctl('R')}, {3, chr(Enter)}, {4, chr(Esc)}, {4, ext(ClkRight)},
        {6, ext(ClkLeft)},
    });
}

consteval std::array<uint8_t, 161> quickRefKeys() {
    using namespace k;
    return pack<161>({
        {4, ext(Break)}, {4, chr(Esc)}, {4, ext(ClkRight)}, {31, ext(F1)}, {31, ext(ClkBoth)},
        {8, ext(Home)}, {8, ctl('Q'), ctl('S')}, {12, ext(Up)}, {12, ctl('E')},
        {12, ctl('W')}, {18, ext(PgUp)}, {18, ctl('R')}, {10, ext(Left)}, {10, ctl('S')},
        {11, ext(Right)}, {11, ctl('D')}, {9, ext(End)}, {9, ctl('Q'), ctl('D')},
        {13, ext(Down)}, {13, ctl('X')}, {13, ctl('Z')}, {19, ext(PgDn)}, {19, ctl('C')},
        {16, ext(CtlLeft)}, {16, ctl('A')}, {17, ext(CtlRight)}, {17, ctl('F')},
        {23, ext(CtlPgDn)}, {23, ctl('Q'), ctl('C')}, {22, ext(CtlPgUp)},
        {22, ctl('Q'), ctl('R')}, {176, ctl('B')}, {6, ext(ClkLeft)},
    });
}

consteval std::array<uint8_t, 161> pickKeys() {
    using namespace k;
    return pack<161>({
        {12, ext(Up)}, {12, ctl('E')}, {12, ctl('W')}, {13, ext(Down)}, {13, ctl('X')},
        {13, ctl('Z')}, {18, ext(PgUp)}, {18, ctl('R')}, {19, ext(PgDn)}, {19, ctl('C')},
        {10, ext(Left)}, {10, ctl('S')}, {11, ext(Right)}, {11, ctl('D')}, {31, ext(F1)},
        {31, ext(ClkBoth)}, {8, ext(Home)}, {8, ctl('Q'), ctl('R')}, {9, ext(End)},
        {9, ctl('Q'), ctl('C')}, {4, chr(Esc)}, {4, ext(ClkRight)}, {3, chr(Enter)},
        {30, ext(Ins)}, {25, ext(Del)}, {25, chr('-')}, {119, chr(Space)}, {119, chr('+')},
        {84, chr(CtlEnter)}, {81, ctl('K'), ctl('B')}, {81, ext(F7)}, {82, ctl('K'), ctl('K')},
        {82, ext(F8)}, {7, ctl('K'), ctl('H')}, {6, ext(ClkLeft)},
    });
}

consteval std::array<uint8_t, 111> menuKeys() {
    using namespace k;
    return pack<111>({
        {12, ext(Up)}, {12, ctl('E')}, {12, ctl('W')}, {13, ext(Down)}, {13, ctl('X')},
        {13, ctl('Z')}, {10, ext(Left)}, {10, ctl('S')}, {11, ext(Right)}, {11, ctl('D')},
        {31, ext(F1)}, {31, ext(ClkBoth)}, {8, ext(Home)}, {8, ctl('Q'), ctl('R')},
        {9, ext(End)}, {9, ctl('Q'), ctl('C')}, {4, chr(Esc)}, {4, ext(ClkRight)},
        {3, chr(Enter)}, {6, ext(ClkLeft)},
    });
}

consteval std::array<uint8_t, 211> helpKeys() {
    using namespace k;
    return pack<211>({
        {12, ext(Up)}, {12, ctl('E')}, {13, ext(Down)}, {13, ctl('X')}, {18, ext(PgUp)},
        {18, ctl('R')}, {19, ext(PgDn)}, {19, ctl('C')}, {10, ext(Left)}, {10, ctl('S')},
        {11, ext(Right)}, {11, ctl('D')}, {56, ext(F1)}, {56, ext(ClkBoth)}, {55, ext(AltF1)},
        {4, chr(Esc)}, {4, ext(ClkRight)}, {3, chr(Enter)}, {8, ext(Home)},
        {8, ctl('Q'), ctl('S')}, {9, ext(End)}, {9, ctl('Q'), ctl('D')}, {21, ext(CtlEnd)},
        {21, ctl('Q'), ctl('X')}, {23, ext(CtlPgDn)}, {23, ctl('Q'), ctl('C')},
        {20, ext(CtlHome)}, {20, ctl('Q'), ctl('E')}, {22, ext(CtlPgUp)},
        {22, ctl('Q'), ctl('R')}, {14, ctl('W')}, {15, ctl('Z')}, {16, ext(CtlLeft)},
        {16, ctl('A')}, {17, ext(CtlRight)}, {17, ctl('F')}, {57, chr(Tab)}, {58, ext(ShTab)},
        {81, ctl('K'), ctl('B')}, {81, ext(F7)}, {87, ctl('K'), ctl('C')}, {87, ext(F4)},
        {84, ctl('K'), ctl('H')}, {82, ctl('K'), ctl('K')}, {82, ext(F8)}, {6, ext(ClkLeft)},
    });
}

consteval std::array<uint8_t, 181> entryKeys() {
    using namespace k;
    return pack<181>({
        {4, ext(Break)}, {4, chr(Esc)}, {4, ext(ClkRight)}, {31, ext(F1)}, {31, ext(ClkBoth)},
        {8, ext(Home)}, {8, ctl('Q'), ctl('S')}, {12, ext(Up)}, {12, ctl('E')},
        {10, ext(Left)}, {10, ctl('S')}, {11, ext(Right)}, {11, ctl('D')}, {9, ext(End)},
        {9, ctl('Q'), ctl('D')}, {13, ext(Down)}, {13, ctl('X')}, {30, ext(Ins)},
        {30, ctl('V')}, {25, ext(Del)}, {25, ctl('G')}, {16, ext(CtlLeft)}, {16, ctl('A')},
        {17, ext(CtlRight)}, {17, ctl('F')}, {26, ext(CtlEnd)}, {26, ctl('Q'), ctl('Y')},
        {27, ext(CtlHome)}, {24, chr(BkSp)}, {24, chr(CtlBkSp)}, {47, chr(CtlEnter)},
        {3, chr(Enter)}, {3, ext(ClkCenter)}, {2, ctl('P')}, {7, ctl('R')},
        {7, ctl('Q'), ctl('L')}, {29, ctl('T')}, {28, ctl('Y')}, {39, chr('-')},
        {38, chr('+')}, {38, chr(Space)}, {6, ext(ClkLeft)},
    });
}

// Entry bytes and entry counts of the shipped tables.
static_assert(usedBytes(editorKeys()) == 378 && entryCount(editorKeys()) == 100);
static_assert(usedBytes(calculatorKeys()) == 113 && entryCount(calculatorKeys()) == 36);
static_assert(usedBytes(calendarKeys()) == 98 && entryCount(calendarKeys()) == 27);
static_assert(usedBytes(quickRefKeys()) == 120 && entryCount(quickRefKeys()) == 33);
static_assert(usedBytes(pickKeys()) == 126 && entryCount(pickKeys()) == 35);
static_assert(usedBytes(menuKeys()) == 72 && entryCount(menuKeys()) == 20);
static_assert(usedBytes(helpKeys()) == 171 && entryCount(helpKeys()) == 46);
static_assert(usedBytes(entryKeys()) == 148 && entryCount(entryKeys()) == 42);

}  // namespace config::shipped
