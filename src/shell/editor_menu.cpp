// Building the editor menu and filling its live items.
#include "shell/editor_menu.h"

#include <cctype>
#include <string>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "shell/shell.h"
#include "toolkit/console.h"
#include "toolkit/paged_help.h"
#include "toolkit/program_exit.h"
#include "toolkit/settings.h"

namespace shell {

namespace {

using toolkit::MenuWindow;
using toolkit::Rect;

// One row of a pull-down. The hot letter is looked up in the text with its case, pos is the row
// inside the window, and key is what the menu reports and what fillItem switches on.
struct Item {
    const char* text;
    char hot;
    int pos;
    uint16_t key;
};

// 1-based position of the hot letter in the text.
int hotOf(std::string_view text, char letter) { return int(text.find(letter)) + 1; }

// Stops at the first item the window refuses. hotOf turns the letter into a position: 'k' in "Pick
// File" gives 4 and 'n' in "Jump End" gives 7. Case counts, so 'p' in "Copy" gives 3, and a letter
// not in the text gives 0.
bool addItems(MenuWindow& w, std::initializer_list<Item> items) {
    for (const Item& it : items)
        if (!w.addItem(it.text, hotOf(it.text, it.hot), it.pos, it.key)) return false;
    return true;
}

// Only the option string is folded to upper case, so the letter must be passed in upper case. The
// uint8_t cast keeps characters above 127 from reaching toupper as negative numbers.
bool hasOption(std::string_view opts, char letter) {
    for (char c : opts)
        if (std::toupper(uint8_t(c)) == letter) return true;
    return false;
}

// Pads on the left and never cuts: 8 with width 2 gives "[ 8]", while 100 with width 2 gives
// "[100]".
std::string bracketed(int value, size_t width) {
    std::string v = std::to_string(value);
    if (v.size() < width) v.insert(0, width - v.size(), ' ');
    return "[" + v + "]";
}

// "No " carries a blank so that both answers are equally long and a new "No " fully covers an old
// "Yes". The tail keeps Backward as long as its template.
std::string yesNo(std::string_view name, bool on, std::string_view tail = {}) {
    return std::string(name) + (on ? "Yes" : "No ") + std::string(tail);
}

// Rewrites the text of items that show a current setting, so a toggle made from the menu shows at
// the next drawing. Item keys are unique across all the pull-downs, which is why the window
// argument is not needed. Without a shell or an editor the template text stays.
void fillItem(pc::Machine& m, MenuWindow&, toolkit::MenuItem& it) {
    Shell* sh = currentShell(m);
    if (!sh || !sh->edwin) return;
    editor::Edwin& ed = *sh->edwin;
    std::string_view opts = ed.searchOptions();
    switch (it.key) {
    case item::Again: it.text = againText(ed.searchString()); break;
    case item::Options: it.text = optionsText(opts); break;
    case item::Global: it.text = yesNo("Global       ", hasOption(opts, 'G')); break;
    case item::IgnoreCase: it.text = yesNo("Ignore Case  ", hasOption(opts, 'U')); break;
    case item::Backward: it.text = yesNo("Backward     ", hasOption(opts, 'B'), "  "); break;
    case item::TabSize: it.text = "Tab Size     " + bracketed(ed.tabSize(), 2); break;
    case item::SetIndent: it.text = "Set Indent   " + bracketed(ed.shared().blockIndent, 2); break;
    case item::RightMargin: it.text = "Right Margin " + bracketed(ed.rightMargin(), 3); break;
    default: break;
    }
}

// The rectangle is the interior, given as top, left, bottom, right, with the frame outside it. Its
// height has to match the item rows: the File window's rows 4 to 10 hold seven items.
uint16_t createPullDown(pc::Machine& m, MenuWindow& w, Rect interior, toolkit::CommandProcessor* keys) {
    uint16_t e = w.createVertical(m, interior, toolkit::colorRecord(m).Menu,
                                  uint16_t(toolkit::wopt::Framed | toolkit::wopt::Clear), keys);
    w.setFrameChars(toolkit::frames::SingleDouble);
    return e;
}

// Creates all windows first and then fills them, since the bar's items and the Options item point
// at finished pull-downs. A window that fails returns its own status; any refused item becomes
// NoMemory. Nothing is undone here, because the caller stops the program on a nonzero result.
uint16_t build(pc::Machine& m, Shell& sh, EditorMenu& u) {
    toolkit::CommandProcessor* k = sh.menuKeys;
    const toolkit::ColorSet& colors = toolkit::colorRecord(m).Menu;
    if (uint16_t e = u.bar.createBar(m, 2, 2, 79, colors, toolkit::wopt::Clear, k)) return e;
    struct Down {
        MenuWindow& w;
        Rect r;
    };
    for (Down d : {Down{u.file, {4, 4, 10, 15}}, Down{u.block, {4, 10, 17, 25}}, Down{u.search, {4, 17, 7, 35}},
                   Down{u.mark, {4, 25, 5, 41}}, Down{u.utils, {4, 31, 6, 43}}, Down{u.tab, {4, 40, 6, 59}},
                   Down{u.format, {4, 46, 8, 64}}, Down{u.clip, {4, 54, 6, 63}}, Down{u.options, {8, 21, 10, 41}}})
        if (uint16_t e = createPullDown(m, d.w, d.r, k)) return e;
    u.options.setHeader(toolkit::hpos::TopCentre, " ESC Done ");
    const auto& sd = toolkit::frames::SingleDouble;
    // These are the rows the Block item positions skip: ten items and four separators fill its 14
    // interior rows.
    for (int row : {3, 6, 8, 12}) u.block.addSeparatorRow(row, sd.bottom, sd.joinLeft, sd.joinRight);

    // Each title keeps the address of a member of u, so the EditorMenu must stay where it is while
    // the menu is in use. Help has no pull-down and is reported as a choice itself. FoRmat answers
    // to its third letter, as File already has F.
    bool ok = u.bar.addItem("File", 1, 2, item::File, &u.file) && u.bar.addItem("Block", 1, 8, item::Block, &u.block) &&
              u.bar.addItem("Search", 1, 15, item::Search, &u.search) &&
              u.bar.addItem("Mark", 1, 23, item::Mark, &u.mark) &&
              u.bar.addItem("Utils", 1, 29, item::Utils, &u.utils) && u.bar.addItem("Tab", 1, 38, item::Tab, &u.tab) &&
              u.bar.addItem("FoRmat", 3, 44, item::Format, &u.format) &&
              u.bar.addItem("Clipboard", 1, 52, item::Clipboard, &u.clip) && u.bar.addItem("Help", 1, 63, item::Help);
    // Every later step is guarded by ok, so after the first failure no more items are added.
    ok = ok && addItems(u.file, {{"Open   ", 'O', 1, item::Open},
                                 {"New   ", 'N', 2, item::New},
                                 {"Save", 'S', 3, item::Save},
                                 {"Save As", 'A', 4, item::SaveAs},
                                 {"Pick File", 'k', 5, item::PickFile},
                                 {"Print", 'P', 6, item::Print},
                                 {"Exit", 'x', 7, item::Exit}});
    ok = ok && addItems(u.block, {{"Begin", 'B', 1, item::BlockBegin},
                                  {"End", 'E', 2, item::BlockEnd},
                                  {"Jump Begin", 'J', 4, item::JumpBegin},
                                  {"Jump End", 'n', 5, item::JumpEnd},
                                  {"Toggle Display", 'T', 7, item::ToggleDisplay},
                                  {"Save", 'S', 9, item::BlockSave},
                                  {"Read", 'R', 10, item::BlockRead},
                                  {"Print", 'P', 11, item::BlockPrint},
                                  {"Indent", 'I', 13, item::Indent},
                                  {"Unindent", 'U', 14, item::Unindent}});
    ok = ok && addItems(u.search, {{"Search ", 'S', 1, item::SearchFor},
                                   {"Replace", 'R', 2, item::Replace},
                                   {"Again   [........]", 'A', 3, item::Again}});
    // Added singly because Item has no place for a pull-down; this one opens the nested Options
    // window.
    ok = ok && u.search.addItem("Options [...]", 1, 4, item::Options, &u.options);
    ok = ok && addItems(u.options, {{"Global       Yes", 'G', 1, item::Global},
                                    {"Ignore Case  Yes", 'I', 2, item::IgnoreCase},
                                    {"Backward     Yes  ", 'B', 3, item::Backward}});
    ok = ok && addItems(u.mark, {{"Set Marker", 'S', 1, item::SetMarker}, {"Goto Marker", 'G', 2, item::GotoMarker}});
    ok = ok && addItems(u.utils, {{"ASCII Table", 'A', 1, item::AsciiTable},
                                  {"Calculator", 'C', 2, item::Calculator},
                                  {"Calendar", 'l', 3, item::Calendar}});
    // The bracketed values are placeholders of the final width, which fillItem replaces once an
    // editor exists.
    ok = ok && addItems(u.tab, {{"Tab Size     [ 8]", 'T', 1, item::TabSize},
                                {"Toggle", 'g', 2, item::ToggleTabs},
                                {"Set Indent   [..]", 'S', 3, item::SetIndent}});
    ok = ok && addItems(u.format, {{"Paragraph", 'P', 1, item::Paragraph},
                                   {"Global", 'G', 2, item::GlobalFormat},
                                   {"Word Wrap", 'W', 3, item::WordWrap},
                                   {"Centre Line", 'C', 4, item::Centre},
                                   {"Right Margin [000]", 'R', 5, item::RightMargin}});
    ok = ok &&
         addItems(u.clip, {{"Cut", 'C', 1, item::Cut}, {"Copy", 'p', 2, item::Copy}, {"Paste", 'P', 3, item::Paste}});
    if (!ok) return toolkit::err::NoMemory;
    u.bar.setItemDrawProc(&fillItem);
    return 0;
}

}  // namespace

// The search string fills the template's field between the brackets; a longer one is cut
// so that "..." ends the field and the closing bracket stays.
std::string againText(std::string_view s) {
    constexpr size_t kField = 8;  // the dots of "Again   [........]"
    std::string shown(s);
    // "temperature" has 11 characters, so its first five are kept and the field reads "tempe...",
    // again eight wide. A short string is not padded: "cat" gives "[cat]".
    if (shown.size() > kField) shown = shown.substr(0, kField - 3) + "...";
    return "Again   [" + shown + "]";
}

std::string optionsText(std::string_view opts) {
    std::string letters;
    for (char c : opts) {
        char u = char(std::toupper(uint8_t(c)));
        // Letters appear in upper case, in the order of their first use and once each: "uxgU"
        // gives "Options [UG]". At most three can appear, which fits the template's three dots.
        if ((u == 'B' || u == 'G' || u == 'U') && letters.find(u) == std::string::npos) letters += u;
    }
    return "Options [" + letters + "]";
}

// First reduces the options to B, G and U without repeats, then removes the letter if it is there
// or appends it if not. From "gxU", toggling G gives "U" and toggling B gives "gUB"; kept letters
// retain their case.
std::string toggledSearchOption(std::string_view opts, char letter) {
    std::string kept;
    for (char c : opts) {
        char u = char(std::toupper(uint8_t(c)));
        if (u != 'B' && u != 'G' && u != 'U') continue;
        if (hasOption(kept, u)) continue;
        kept += c;
    }
    letter = char(std::toupper(uint8_t(letter)));
    for (size_t i = 0; i < kept.size(); ++i) {
        if (std::toupper(uint8_t(kept[i])) == letter) {
            // Repeats are already gone, so erasing one match switches the option off completely.
            kept.erase(i, 1);
            return kept;
        }
    }
    return kept + letter;
}

void createEditorMenu(pc::Machine& m, Shell& sh) {
    const config::BlockInfo& b = toolkit::block(m, config::BlockId::MenuKeys);
    // Starts as a failure and is handed to create for its status. Once the processor exists, the
    // result of build replaces it, so zero means that the whole menu stands.
    uint16_t e = toolkit::err::NoMemory;
    sh.menuKeys =
        toolkit::CommandProcessor::create(m, b.data, b.area, sh.mouse ? config::key_option::MouseCommands : 0, &e);
    if (sh.menuKeys) {
        sh.menuKeys->setHelpProc(&toolkit::helpRoutine);
        sh.menu = toolkit::make<EditorMenu>(m);
        e = sh.menu ? build(m, sh, *sh.menu) : toolkit::err::NoMemory;
    }
    if (e) {
        toolkit::consoleWriteLine(m, "Error initializing menu: " + std::to_string(e));
        toolkit::exitProgram(m, 1);
    }
}

void drawMenuBar(pc::Machine& m, Shell& sh) {
    // Before the menu is built this draws nothing.
    if (sh.menu) sh.menu->bar.draw(m);
}

}  // namespace shell
