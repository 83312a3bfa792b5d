// The colour editor's list: the offered attribute pairs of the colour record in eight
// sections, a colour and a mono cell for each, shown as two hexadecimal digits.
#include <cstdio>

#include "config/color_names.h"
#include "installer/color_editor.h"
#include "installer/editors.h"
#include "installer/main_shell.h"
#include "installer/morinst_data.h"
#include "installer/prompt_line.h"
#include "toolkit/screen.h"
#include "toolkit/selector.h"

namespace installer {

namespace {

// A heading takes one text, an entry one text and two cells; added entries need room in these
// sizes.
constexpr int kPageRows = 64;
constexpr int kItems = 98;
// The cells are two wide, so columns 32-33 and 35-36 are used with a blank between them.
constexpr int kColorCol = 32, kMonoCol = 35;
constexpr char kListPrompt[] = "Press <Enter> to select, <Esc> to return to main menu";

// The tag is a byte offset into the colour record and is not checked, so it must come from the
// section table. Writing through the reference changes the record itself.
uint8_t& byteOf(pc::Machine& m, uint16_t tag) { return reinterpret_cast<uint8_t*>(&morinstData(m).colors)[tag]; }

// Reads the record at each drawing, so a redraw is enough to show a changed byte. Two digits hold
// any byte, and the third place is for the terminator.
bool drawColorCell(pc::Machine& m, toolkit::Selector& s, int index, toolkit::CellText& text, toolkit::AttrPair&) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", byteOf(m, s.cell(index).tag));
    text = hex;
    return false;
}

}  // namespace

class ColorEditor : public pc::ImageObject {
public:
    toolkit::Selector* list = nullptr;
    toolkit::CommandProcessor* listKeys = nullptr;
    AttributePicker* picker = nullptr;

    // Copes with an editor that was only partly built, where any of the three pointers may still
    // be null. The key processor goes after the list that was created with it.
    static void destroy(pc::Machine& m, ColorEditor* e) {
        for (toolkit::CommandWindow* w :
             {static_cast<toolkit::CommandWindow*>(e->list), static_cast<toolkit::CommandWindow*>(e->picker)}) {
            if (!w) continue;
            w->erase(m);
            delete w;
        }
        delete e->listKeys;
        delete e;
    }
};

namespace {

// On failure it returns at once and frees nothing; what was made so far hangs on e for destroy()
// to release.
bool buildList(pc::Machine& m, ColorEditor& e) {
    e.listKeys = makeProcessor(m, config::BlockId::PickKeys);
    e.list = e.listKeys ? toolkit::make<toolkit::Selector>(m) : nullptr;
    if (!e.list) return false;
    // On a screen of 25 rows the list ends at row 21; a taller screen gives it more.
    int bottom = toolkit::screenHeight(m) - 4;
    if (e.list->create(m, toolkit::Rect{4, 38, bottom, 76}, ownColorSet(),
                       toolkit::wopt::Framed | toolkit::wopt::Clear | toolkit::wopt::HideCursor, e.listKeys, kPageRows,
                       kItems) != 0)
        return false;
    useOwnFrame(*e.list);
    e.list->setErrorProc(reportToolkitError);
    e.list->setHeader(toolkit::hpos::TopCentre, " Colors ");
    e.list->setHeader(toolkit::hpos::TopRight, " Color Mono ");
    e.list->setScrollBars(true, false);
    e.list->setCellProc(drawColorCell);
    for (const config::ColorSection& s : config::colorSections()) {
        if (!e.list->addText(m, s.row, 2, s.heading)) return false;
        int row = s.row + 1;
        for (const config::ColorName& en : s.entries) {
            if (!e.list->addText(m, row, 2, en.label)) return false;
            // The mono byte directly follows its colour byte in the record: an entry at offset 10
            // edits bytes 10 and 11.
            if (e.list->addCell(row, kColorCol, 2, en.offset) < 0 ||
                e.list->addCell(row, kMonoCol, 2, uint16_t(en.offset + 1)) < 0)
                return false;
            ++row;
        }
    }
    return true;
}

// The picker works on a copy, so cancelling, or choosing the same value, neither touches the
// record nor marks it as changed.
void pickByte(pc::Machine& m, ColorEditor& e) {
    uint8_t& byte = byteOf(m, e.list->cell(e.list->current()).tag);
    showPrompt(m, "Press <Enter> to select, <Esc> to cancel");
    uint8_t value = byte;
    if (e.picker->edit(m, &value) && value != byte) {
        byte = value;
        morinstData(m).changed = 1;
    }
    e.list->drawContents(m);
    showPrompt(m, kListPrompt);
}

}  // namespace

void editColors(pc::Machine& m) {
    MorinstData& d = morinstData(m);
    ColorEditor* e = toolkit::make<ColorEditor>(m);
    if (!e) return showMessage(m, kNoMemory);
    // The picker is made only once the list is complete; a failure of either ends in the same
    // message and the same clean-up.
    bool ok = buildList(m, *e) && (e->picker = AttributePicker::create(m)) != nullptr;
    if (ok) {
        d.colorEditor = e;
        showPrompt(m, kListPrompt);
        for (;;) {
            uint8_t c = e->list->process(m);
            if (c == config::cmd::Select) pickByte(m, *e);
            else if (c == config::cmd::Quit || c == config::cmd::Done || c == config::cmd::Error) break;
        }
    } else {
        showMessage(m, kNoMemory);
    }
    // Cleared before the editor is destroyed, so the shared data never points to a freed object.
    d.colorEditor = nullptr;
    ColorEditor::destroy(m, e);
}

}  // namespace installer
