#include "config/command_names.h"

#include <array>
#include <initializer_list>

namespace config {

namespace {

using Names = std::array<std::string_view, 256>;

struct Named {
    Command command;
    std::string_view name;
};

constexpr Names makeNames(std::initializer_list<Named> list) {
    Names n{};
    for (const Named& e : list) n[e.command] = e.name;
    return n;
}

constexpr Names kGeneral = makeNames({
    {2, "Insert control character"}, {3, "Select"}, {4, "Quit"}, {6, "Mouse select"},
    {7, "Restore default"}, {8, "Cursor to start of line"}, {9, "Cursor to end of line"},
    {10, "Cursor left"}, {11, "Cursor right"}, {12, "Cursor up"}, {13, "Cursor down"},
    {14, "Scroll window up"}, {15, "Scroll window down"}, {16, "Cursor left one word"},
    {17, "Cursor right one word"}, {18, "Scroll up one page"}, {19, "Scroll down one page"},
    {20, "Top of screen"}, {21, "Bottom of screen"}, {22, "Top of file"}, {23, "End of file"},
    {24, "Delete previous char"}, {25, "Delete char at cursor"},
    {26, "Delete to end of line"}, {27, "Delete from start of line"}, {28, "Delete line"},
    {29, "Delete word"}, {30, "Toggle insert mode"}, {31, "Request help"},
    {32, "Insert tab"}, {33, "Previous tab stop"}, {34, "Toggle indent mode"},
    {35, "Toggle word wrap"}, {36, "Reformat paragraph"}, {37, "Global reformat"},
    {38, "Increment choice"}, {39, "Decrement choice"}, {40, "Next field"},
    {41, "Previous field"}, {42, "Next record"}, {43, "Previous record"},
    {44, "Cursor to first field"}, {45, "Cursor to last field"}, {47, "Done editing"},
    {55, "Display last help topic"}, {56, "Display help topic index"},
    {60, "Set marker 0"}, {61, "Set marker 1"}, {62, "Set marker 2"}, {63, "Set marker 3"},
    {64, "Set marker 4"}, {65, "Set marker 5"}, {66, "Set marker 6"}, {67, "Set marker 7"},
    {68, "Set marker 8"}, {69, "Set marker 9"}, {70, "Jump to marker 0"},
    {71, "Jump to marker 1"}, {72, "Jump to marker 2"}, {73, "Jump to marker 3"},
    {74, "Jump to marker 4"}, {75, "Jump to marker 5"}, {76, "Jump to marker 6"},
    {77, "Jump to marker 7"}, {78, "Jump to marker 8"}, {79, "Jump to marker 9"},
    {80, "Toggle marker display"}, {81, "Mark start of block"}, {82, "Mark end of block"},
    {83, "Mark end of block (bottom)"}, {84, "Toggle block display"}, {85, "Read block"},
    {86, "Write block"}, {87, "Copy block"}, {88, "Move block"}, {89, "Delete block"},
    {90, "Mark current word as block"}, {91, "Change block to upper case"},
    {92, "Change block to lower case"}, {93, "Toggle case of block"},
    {94, "Indent marked block"}, {95, "Unindent marked block"},
    {96, "Set level for block indent"}, {97, "Cursor to prev position"},
    {98, "Jump to block begin"}, {99, "Jump to block end"}, {100, "Jump to line"},
    {101, "Insert line"}, {102, "Center line"}, {103, "Search"},
    {104, "Search and replace"}, {105, "Search again"}, {106, "Toggle hex mode"},
    {107, "Toggle tab expansion"}, {108, "Toggle smart/fixed tabs"},
    {109, "Set size of fixed tabs"}, {110, "Set right margin"},
    {111, "Toggle high bit stripping"}, {112, "Read new file"}, {113, "Save file"},
    {114, "Save file under new name"}, {115, "Save file and exit"},
    {116, "Save and switch files"}, {117, "Abandon file"}, {118, "Print block"},
    {119, "Toggle item selection"}, {150, "Add"}, {151, "Subtract"}, {152, "Multiply"},
    {153, "Divide"}, {154, "Hex $A"}, {155, "Hex $B"}, {156, "Hex $C"}, {157, "Hex $D"},
    {158, "Hex $E"}, {159, "Hex $F"}, {160, "Binary mode"}, {161, "Decimal mode"},
    {162, "Floating point mode"}, {163, "Exponential mode"}, {164, "And"}, {165, "Shl"},
    {166, "Mod"}, {167, "Not"}, {168, "Or"}, {169, "Shr"}, {170, "Xor"},
    {171, "Clear all"}, {172, "Clear entry"}, {173, "Insert saved value"},
    {174, "Save value"}, {175, "Decimal point"}, {176, "Toggle attribute blinking"},
    {250, "Next month"}, {251, "Previous month"}, {252, "Next year"},
    {253, "Previous year"}, {254, "Move cursor to today"},
});

constexpr Named kEditorNames[] = {{3, "New line"}, {4, "Close window"}, {7, "Restore line"}};
constexpr Named kCalculatorNames[] = {{3, "Accept number"}, {4, "Close window"}};
constexpr Named kCalendarNames[] = {
    {4, "Close window"}, {8, "Beginning of month"}, {9, "End of month"}};
constexpr Named kQuickRefNames[] = {{4, "Close window"},
                                    {16, "Cursor left 10 cols"},
                                    {17, "Cursor right 10 cols"},
                                    {22, "Top of chart"},
                                    {23, "End of chart"}};

constexpr Command kEditorList[] = {
    12,  13,  10,  11,  8,   9,   16,  17, 0,  18, 19, 14, 15, 22,  23,  20,  21,  97,  100, 0,
    3,   101, 30,  2,   32,  7,   0,   25, 24, 29, 28, 26, 0,  6,   31,  0,   113, 112, 114, 115,
    117, 116, 0,   103, 104, 105, 0,   81, 82, 90, 84, 98, 99, 87,  89,  88,  0,   85,  86,  118,
    91,  92,  93,  94,  95,  96,  0,   60, 61, 62, 63, 70, 71, 72,  73,  80,  0,   36,  37,  102,
    0,   108, 109, 110, 34,  35};
constexpr Command kCalculatorList[] = {24,  175, 171, 172, 174, 173, 0,   6,   4,   31,  0,   3,
                                       152, 150, 151, 153, 164, 165, 166, 167, 168, 169, 170, 0,
                                       160, 161, 163, 162, 106, 0,   154, 155, 156, 157, 158, 159};
constexpr Command kCalendarList[] = {12, 13, 10, 11, 8, 9, 250, 251, 252, 253, 254, 0, 6, 4, 31};
constexpr Command kQuickRefList[] = {12, 13, 10, 11, 8, 9, 16, 17, 18,
                                     19, 23, 22, 0,  6, 4, 31, 0,  176};
static_assert(std::size(kEditorList) == 86 && std::size(kCalculatorList) == 36);
static_assert(std::size(kCalendarList) == 15 && std::size(kQuickRefList) == 18);

std::span<const Named> specificNames(KeyWindow w) {
    switch (w) {
        case KeyWindow::Editor: return kEditorNames;
        case KeyWindow::Calculator: return kCalculatorNames;
        case KeyWindow::Calendar: return kCalendarNames;
        case KeyWindow::QuickRef: return kQuickRefNames;
    }
    return {};
}

}  // namespace

std::string_view generalCommandName(Command c) { return kGeneral[c]; }

std::string_view commandName(Command c, KeyWindow w) {
    for (const Named& n : specificNames(w))
        if (n.command == c) return n.name;
    return kGeneral[c];
}

std::span<const Command> commandList(KeyWindow w) {
    switch (w) {
        case KeyWindow::Editor: return kEditorList;
        case KeyWindow::Calculator: return kCalculatorList;
        case KeyWindow::Calendar: return kCalendarList;
        case KeyWindow::QuickRef: return kQuickRefList;
    }
    return {};
}

}  // namespace config
