/*
 * Builds the text of the bottom row and writes it in the status-line colour. drawStatusLine first
 * takes over a changed file name, then shows either the encoding notice or the editor's current
 * fields. The fields travel in a StatusFields to statusLineText, which lays them over a fixed
 * template. Both kinds of text are 79 characters long, so one replaces the other completely.
 */
#include "shell/status_line.h"

#include <algorithm>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "shell/editor_window.h"
#include "shell/shell.h"
#include "toolkit/colors.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "toolkit/string_utils.h"

namespace shell {

namespace {

constexpr char kTemplate[] = "               Line:       Col:     M Avail       Insert Fixed Indent Wrap Save";
static_assert(sizeof kTemplate - 1 == 79);
constexpr int kReserve = 2048;

// Writes s into the line so that its first character is at 1-based column `col`.
void put(std::string& line, int col, std::string_view s) {
    size_t at = size_t(col - 1);
    if (at >= line.size()) return;
    // Both the count and the text are cut to the room left, so the line never grows.
    line.replace(at, std::min(s.size(), line.size() - at), s.substr(0, line.size() - at));
}

}  // namespace

std::string statusLineText(const StatusFields& f) {
    std::string line(kTemplate);
    put(line, 2, f.name.substr(0, 12));
    put(line, 22, std::to_string(f.line));
    put(line, 33, std::to_string(f.column));
    std::string kb = std::to_string(std::max<int32_t>(f.freeKb, 0));
    // Right-aligned to end at column 49: "312" starts at 50 - 3 = 47, and column 50 stays blank
    // before the insert field.
    put(line, 50 - int(kb.size()), kb);
    put(line, 51, f.insert ? "Insert" : " Over ");
    // "Smart " needs its trailing blank to match the other field widths; the five letters of
    // "Fixed" leave the template's blank in column 63.
    put(line, 58, f.smartTabs ? "Smart " : "Fixed");
    put(line, 64, f.autoIndent ? "Indent" : "      ");
    put(line, 71, f.wordWrap ? "Wrap" : "    ");
    put(line, 76, f.modified ? "Save" : "    ");
    return line;
}

std::string encodingNotice(editor::Evidence evidence, std::string_view name) {
    std::string text;
    switch (evidence) {
    // The empty string tells drawStatusLine that there is no notice and the fields are to be
    // drawn.
    case editor::Evidence::Ascii: return text;
    case editor::Evidence::Utf8: text = " is UTF-8: shown in code page 437, saved as UTF-8"; break;
    case editor::Evidence::NotUtf8: text = " is not UTF-8: its bytes are shown and saved as they are"; break;
    case editor::Evidence::Unmapped: text = " is UTF-8 with characters code page 437 lacks: kept as bytes"; break;
    }
    text.insert(0, name);
    text.insert(0, 1, ' ');
    text.resize(79, ' ');
    return text;
}

void drawStatusLine(pc::Machine& m, Shell& sh) {
    editor::Edwin& ed = *sh.edwin;
    // This comes before the notice is built, because the notice quotes shownName. currentName
    // keeps the name as the editor gives it; only the shown copy is reduced to its file part and
    // upper-cased.
    if (takeNameChanged(ed)) {
        sh.currentName = ed.fileName();
        toolkit::CountedString<12> shown(toolkit::str::fileNamePart(ed.fileName()));
        toolkit::str::toUpper(shown);
        sh.shownName = shown.view();
    }
    std::string notice = encodingNotice(ed.loadNotice(), sh.shownName.view());
    if (!notice.empty()) {
        toolkit::PointerGuard guard(m);
        toolkit::writeString(m, pc::Row(toolkit::screenHeight(m)), pc::Col(1), notice,
                             toolkit::attrOf(m, toolkit::colorRecord(m).StatusLine));
        return;
    }
    StatusFields f;
    f.name = sh.shownName.view();
    f.line = ed.statusLineNo();
    f.column = ed.col();
    // Signed, so less free heap than the reserve cannot wrap: 50000 bytes give 46, 0 bytes give
    // -2, which is shown as 0.
    f.freeKb = (int32_t(ed.freeHeap()) - kReserve) / 1024;
    f.insert = ed.testOption(editor::opt::InsertMode);
    f.smartTabs = ed.testOption(editor::opt::SmartTabs);
    f.autoIndent = ed.testOption(editor::opt::AutoIndent);
    f.wordWrap = ed.testOption(editor::opt::WordWrap);
    f.modified = ed.testOption(editor::opt::Modified);
    toolkit::PointerGuard guard(m);
    toolkit::writeString(m, pc::Row(toolkit::screenHeight(m)), pc::Col(1), statusLineText(f),
                         toolkit::attrOf(m, toolkit::colorRecord(m).StatusLine));
}

}  // namespace shell
