/*
 * Draws on the last screen row, whose number comes from the current screen height on each call, in
 * an attribute that bottomRowAttr also looks up afresh. The clearing and message routines hold a
 * PointerGuard while they write; fatalError hides the mouse outright, since the program ends
 * there.
 */
#include "shell/bottom_row.h"

#include <algorithm>
#include <string>

#include "config/blocks.h"
#include "toolkit/colors.h"
#include "toolkit/mouse.h"
#include "toolkit/program_exit.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "toolkit/toolkit_data.h"

namespace shell {

namespace {
constexpr int kPromptPair = 6;
constexpr int kClearWidth = 79;
}  // namespace

uint8_t bottomRowAttr(pc::Machine& m) { return toolkit::attrOf(m, toolkit::colorRecord(m).Editor[kPromptPair]); }

void clearBottomRow(pc::Machine& m) {
    toolkit::PointerGuard guard(m);
    // On an 80-column screen column 80 keeps what it showed; showOnBottomRow rewrites the whole
    // width.
    toolkit::fillRow(m, pc::Row(toolkit::screenHeight(m)), pc::Col(1), kClearWidth, ' ', bottomRowAttr(m));
}

void showOnBottomRow(pc::Machine& m, std::string_view text, bool centred) {
    int width = toolkit::screenWidth(m);
    std::string row(size_t(width), ' ');
    // Cutting first keeps the centring subtraction from going below zero. On 80 columns a
    // 10-character text gets offset 35, so it starts in column 36.
    std::string_view shown = text.substr(0, size_t(width));
    size_t at = centred ? (size_t(width) - shown.size()) / 2 : 0;
    row.replace(at, shown.size(), shown);
    toolkit::PointerGuard guard(m);
    toolkit::writeString(m, pc::Row(toolkit::screenHeight(m)), pc::Col(1), row, bottomRowAttr(m));
}

void fatalError(pc::Machine& m, std::string_view message) {
    toolkit::hideMouse(m);
    toolkit::ToolkitData& d = toolkit::toolkitData(m);
    d.activeWindow = nullptr;  // the whole screen is the window now
    int rows = toolkit::screenHeight(m), cols = toolkit::screenWidth(m);
    toolkit::fillRect(m, pc::Row(1), pc::Col(1), pc::Row(rows), pc::Col(cols), ' ', 0x07);
    toolkit::writeString(m, pc::Row(rows), pc::Col(1), message, bottomRowAttr(m));
    toolkit::setCursorShape(m, toolkit::CursorShape::Normal);
    // The cursor goes just behind the message, but no further than the last column.
    toolkit::setCursor(m, pc::Row(rows), pc::Col(std::min<int>(int(message.size()) + 1, cols)));
    toolkit::exitProgram(m, 1);
}

}  // namespace shell
