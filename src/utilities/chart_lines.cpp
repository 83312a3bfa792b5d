/*
 * Turns a byte value into one row of the quick-reference chart. line() blanks the row, then writes
 * each field at a fixed column with put(), taking words from the constant tables and attributes
 * from the caller's Attrs. The same byte is read as a number, a character, an extended key code, a
 * scan code and a screen attribute. Nothing is kept between calls, so a row depends only on the
 * arguments.
 */
#include "utilities/chart_lines.h"

namespace utilities::chart {

namespace {

constexpr std::string_view kControlNames[33] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS ",
                                                "HT ", "LF ", "VT ", "FF ", "CR ", "SO ", "SI ", "DLE", "DC1",
                                                "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM ", "SUB",
                                                "ESC", "FS ", "GS ", "RS ", "US ", "SP "};

constexpr std::string_view kColours[16] = {"Black   ", "Blue    ", "Green   ", "Cyan    ", "Red     ", "Magenta ",
                                           "Brown   ", "Lt Gray ", "Dk Gray ", "Lt Blue ", "Lt Green", "Lt Cyan ",
                                           "Lt Red  ", "Pink    ", "Yellow  ", "White   "};

// Extended key names by code, 0 to 165 (blank where a code has no key).
constexpr std::string_view kExtended[166] = {
    "^Break",  "AltEsc",  "",       "^@",      "",        "",        "",          "",         "",         "",
    "",        "",        "",       "",        "AltBksp", "ShTab",   "AltQ",      "AltW",     "AltE",     "AltR",
    "AltT",    "AltY",    "AltU",   "AltI",    "AltO",    "AltP",    "Alt[",      "Alt]",     "AltEnter", "",
    "AltA",    "AltS",    "AltD",   "AltF",    "AltG",    "AltH",    "AltJ",      "AltK",     "AltL",     "Alt;",
    "Alt'",    "Alt`",    "",       "Alt\\",   "AltZ",    "AltX",    "AltC",      "AltV",     "AltB",     "AltN",
    "AltM",    "Alt,",    "Alt.",   "Alt/",    "",        "",        "",          "",         "",         "F1",
    "F2",      "F3",      "F4",     "F5",      "F6",      "F7",      "F8",        "F9",       "F10",      "",
    "",        "Home",    "Up",     "PgUp",    "",        "Left",    "Center",    "Right",    "",         "End",
    "Down",    "PgDn",    "Ins",    "Del",     "ShF1",    "ShF2",    "ShF3",      "ShF4",     "ShF5",     "ShF6",
    "ShF7",    "ShF8",    "ShF9",   "ShF10",   "^F1",     "^F2",     "^F3",       "^F4",      "^F5",      "^F6",
    "^F7",     "^F8",     "^F9",    "^F10",    "AltF1",   "AltF2",   "AltF3",     "AltF4",    "AltF5",    "AltF6",
    "AltF7",   "AltF8",   "AltF9",  "AltF10",  "^PrtSc",  "^Left",   "^Right",    "^End",     "^PgDn",    "^Home",
    "Alt1",    "Alt2",    "Alt3",   "Alt4",    "Alt5",    "Alt6",    "Alt7",      "Alt8",     "Alt9",     "Alt0",
    "Alt-",    "Alt=",    "^PgUp",  "F11",     "F12",     "ShF11",   "ShF12",     "^F11",     "^F12",     "AltF11",
    "AltF12",  "^Up",     "^Minus", "^Center", "^Plus",   "^Down",   "^Ins",      "^Del",     "^Tab",     "",
    "",        "AltHome", "AltUp",  "AltPgUp", "",        "AltLeft", "AltCenter", "AltRight", "",         "AltEnd",
    "AltDown", "AltPgDn", "AltIns", "AltDel",  "",        "AltTab"};
constexpr std::string_view kMouse[7] = {"ClkThree", "ClkRtCtr", "ClkLtCtr", "ClkCenter",
                                        "ClkBoth",  "ClkRight", "ClkLeft"};

// Key names by scan code, 0 to 88.
constexpr std::string_view kScan[89] = {
    "",       "Esc",  "1",     "2",    "3",      "4",     "5",       "6",     "7",    "8",       "9",       "0",
    "-",      "=",    "Bksp",  "Tab",  "Q",      "W",     "E",       "R",     "T",    "Y",       "U",       "I",
    "O",      "P",    "[",     "]",    "Enter",  "Ctrl",  "A",       "S",     "D",    "F",       "G",       "H",
    "J",      "K",    "L",     ";",    "'",      "`",     "LtShift", "\\",    "Z",    "X",       "C",       "V",
    "B",      "N",    "M",     ",",    ".",      "/",     "RtShift", "PrtSc", "Alt",  "Space",   "CapLock", "F1",
    "F2",     "F3",   "F4",    "F5",   "F6",     "F7",    "F8",      "F9",    "F10",  "NumLock", "ScrLock", "Home",
    "Up",     "PgUp", "Minus", "Left", "Center", "Right", "Plus",    "End",   "Down", "PgDn",    "Ins",     "Del",
    "SysReq", "",     "",      "F11",  "F12"};

// Codes whose key names line() shows in the alternate attribute. The later ranges skip 149, 150,
// 154, 158 and 164 because those entries of kExtended are empty; a name put into such a gap needs
// its code here too if it is to stand out.
constexpr bool inEnhanced(int c) {
    return c == 1 || c == 14 || (c >= 26 && c <= 28) || (c >= 39 && c <= 41) || c == 43 || (c >= 51 && c <= 53) ||
           c == 76 || (c >= 133 && c <= 148) || (c >= 151 && c <= 153) || (c >= 155 && c <= 157) ||
           (c >= 159 && c <= 163) || c == 165;
}

// Writes `s` padded with blanks to `width` at 1-based column `col`, in attribute `a`.
void put(Line& l, int col, int width, std::string_view s, uint8_t a) {
    // There is no bounds check, so col + width - 1 must not pass kWidth: the last field of line()
    // starts at 72 with width 7 and ends exactly at 78. A longer `s` is cut at `width`.
    for (int i = 0; i < width; ++i) {
        l.text[size_t(col) - 1 + size_t(i)] = i < int(s.size()) ? s[size_t(i)] : ' ';
        l.attrs[size_t(col) - 1 + size_t(i)] = a;
    }
}

}  // namespace

// Codes 0 to 165 index kExtended directly and 233 to 239 index kMouse from 0, so 235 gives
// "ClkLtCtr". Other codes give an empty view, which put() turns into a blank field.
std::string_view extendedName(uint8_t code) {
    if (code <= 165) return kExtended[code];
    if (code >= 233 && code <= 239) return kMouse[code - 233];
    return {};
}

std::string_view scanName(uint8_t code) { return code <= 88 ? kScan[code] : std::string_view(); }
bool enhancedKey(uint8_t code) { return inEnhanced(code); }
std::string_view colourName(int colour) { return kColours[colour & 0x0F]; }

std::string_view monoMeaning(uint8_t attribute) {
    const uint8_t a = attribute & 0x7F;
    // These values must be picked out before the bit tests below: 0x08 and 0x78 have bit 3 set and
    // would otherwise come out as "Intense".
    if (a == 0x00 || a == 0x08) return "Invis  ";
    if (a == 0x70 || a == 0x78) return "Reverse";
    // Underlining needs the low three bits to be exactly 001, and bit 3 adds intensity: 0x09 is
    // "Int Und", 0x01 "Dim Und", 0x07 "Dim".
    const bool underline = (a & 0x07) == 1;
    if (a & 0x08) return underline ? "Int Und" : "Intense";
    return underline ? "Dim Und" : "Dim    ";
}

Line line(uint8_t v, bool blinking, const Attrs& a) {
    Line l;
    // Must come first: it gives the gaps between fields their blanks and text attribute, and would
    // wipe any field written earlier.
    put(l, 1, kWidth, {}, a.text);
    char dec[4] = {' ', ' ', ' ', 0};
    // Digits are stored from the right until the rest is below 10, leaving leading blanks: 65
    // stores '5', then '6', for " 65". The digit goes in before the test, so 0 still shows as "0".
    for (int i = 2, n = v; i >= 0; --i, n /= 10) {
        dec[i] = char('0' + n % 10);
        if (n < 10) break;
    }
    put(l, 1, 3, std::string_view(dec, 3), a.text);
    put(l, 6, 1, std::string_view(reinterpret_cast<const char*>(&v), 1), a.chart);
    char bits[8];
    for (int i = 0; i < 8; ++i) bits[i] = (v >> (7 - i)) & 1 ? '1' : '0';
    put(l, 9, 8, std::string_view(bits, 8), a.chart);
    constexpr std::string_view hex = "0123456789ABCDEF";
    const char hx[2] = {hex[v >> 4], hex[v & 15]};
    put(l, 19, 2, std::string_view(hx, 2), a.text);

    const char self = char(v);
    std::string_view ascii = v <= 32 ? kControlNames[v] : v <= 126 ? std::string_view(&self, 1) : v == 127 ? "DEL" : "";
    put(l, 23, 3, ascii, a.chart);
    // Adding 64 turns a control code into its key, 1 into ^A and 27 into ^[. The pair is used for
    // 1 to 31 only; value 0 gets a blank key field.
    char key[2] = {'^', char(v + 64)};
    std::string_view keyText = (v >= 1 && v <= 31)  ? std::string_view(key, 2)
                               : v == 32            ? "SP "
                               : v <= 126 && v > 32 ? std::string_view(&self, 1)
                               : v == 127           ? "^BS"
                                                    : "";
    put(l, 28, 3, keyText, a.chart);
    const uint8_t extAttr = (v >= 233 && v <= 239) ? a.text : inEnhanced(v) ? a.alt : a.chart;
    put(l, 32, 9, extendedName(v), extAttr);
    put(l, 41, 7, scanName(v), a.chart);

    // While blinking is on, bit 7 of an attribute means blink, not a bright background, so it is
    // cleared to keep the sample steady.
    put(l, 49, 5, "* * *", blinking ? uint8_t(v & 0x7F) : v);
    const uint8_t names = blinking && v >= 128 ? a.alt : a.chart;
    put(l, 55, 8, colourName(v & 0x0F), names);
    // With blinking on, three bits select the background: 0x9E reads Yellow on Blue, and Yellow on
    // Lt Blue with blinking off.
    put(l, 64, 8, colourName(blinking ? (v >> 4) & 7 : v >> 4), names);
    put(l, 72, 7, monoMeaning(v), names);
    return l;
}

}  // namespace utilities::chart
