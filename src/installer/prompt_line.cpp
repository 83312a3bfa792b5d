#include "installer/prompt_line.h"

#include <string>

#include "installer/morinst_data.h"
#include "toolkit/colors.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"

namespace installer {

namespace {

int centredColumn(pc::Machine& m, size_t length) {
    int w = toolkit::screenWidth(m);
    // On 80 columns a 20-character text starts at 60 / 2 + 1 = 31. Text as wide as the screen or
    // wider starts at column 1, which also keeps the unsigned subtraction from wrapping.
    return length >= size_t(w) ? 1 : int((size_t(w) - length) / 2) + 1;
}

// Writes `text` centred on a blank row; returns the column it starts at.
int writeCentred(pc::Machine& m, int row, std::string_view text) {
    toolkit::PointerGuard guard(m);
    uint8_t a = promptAttr(m);
    toolkit::fillRow(m, pc::Row(row), pc::Col(1), toolkit::screenWidth(m), ' ', a);
    int col = centredColumn(m, text.size());
    toolkit::writeString(m, pc::Row(row), pc::Col(col), text, a);
    return col;
}

// Runs `body` with the cursor shown at the prompt line, then gives back the row, the
// cursor's place and its shape.
template <class F>
auto onPromptLine(pc::Machine& m, F body) {
    int row = toolkit::screenHeight(m);
    toolkit::SavedRect* saved = toolkit::saveRow(m, pc::Row(row));
    pc::Row r = toolkit::cursorRow(m);
    pc::Col c = toolkit::cursorCol(m);
    toolkit::CursorShape shape = toolkit::cursorShape(m);
    // The result is kept in a variable, so body must return a value; that is why showMessage's
    // lambda returns 0.
    auto result = body(row);
    // Without a saved copy the row stays as body left it, but the cursor is still put back.
    if (saved) {
        toolkit::PointerGuard guard(m);
        toolkit::restoreRect(m, saved);
        toolkit::releaseRect(saved);
    }
    toolkit::setCursorShape(m, shape);
    toolkit::setCursor(m, r, c);
    return result;
}

}  // namespace

uint8_t promptAttr(pc::Machine& m) { return toolkit::attrOf(m, ownColorSet()[15]); }

void drawTitle(pc::Machine& m, std::string_view target) {
    writeCentred(m, 1, kTitle);
    // The file being patched, on the screen's own grey; a long path keeps its end.
    std::string line = "Patching " + std::string(target);
    const auto width = size_t(toolkit::screenWidth(m));
    if (line.size() > width) line = "..." + line.substr(line.size() - (width - 3));
    toolkit::PointerGuard guard(m);
    toolkit::fillRow(m, pc::Row(3), pc::Col(1), toolkit::screenWidth(m), ' ', 0x07);
    toolkit::writeString(m, pc::Row(3), pc::Col(centredColumn(m, line.size())), line, 0x07);
}

void showPrompt(pc::Machine& m, std::string_view text) { writeCentred(m, toolkit::screenHeight(m), text); }

void showMessage(pc::Machine& m, std::string_view text) {
    onPromptLine(m, [&](int row) {
        std::string line = std::string(text) + ". Press any key...";
        int col = writeCentred(m, row, line);
        toolkit::setCursor(m, pc::Row(row), pc::Col(col + int(line.size()) + 1));
        toolkit::setCursorShape(m, toolkit::CursorShape::Normal);
        toolkit::beep(m);
        toolkit::readKeyOrMouse(m);
        return 0;
    });
}

bool askYesNo(pc::Machine& m, std::string_view question, bool defaultYes) {
    return onPromptLine(m, [&](int row) {
        std::string line = std::string(question) + " [" + (defaultYes ? "Y" : "N") + "]";
        int col = writeCentred(m, row, line);
        // The cursor goes right behind the closing bracket: the save question has 25 characters,
        // so on 80 columns it starts at 28 and the cursor stands at 53.
        toolkit::setCursor(m, pc::Row(row), pc::Col(col + int(line.size())));
        toolkit::setCursorShape(m, toolkit::CursorShape::Normal);
        for (;;) {
            config::KeyWord k(toolkit::readKeyOrMouse(m));
            // Tested before the next line, which drops the other mouse events and the keys without
            // a character.
            if (k == config::KeyWord::extended(config::keys::ClkLeft)) return defaultYes;
            if (k.isMouse() || k.ch() == 0) continue;
            uint8_t ch = k.ch();
            if (ch == config::keys::Esc || ch == 'n' || ch == 'N') return false;
            if (ch == 'y' || ch == 'Y') return true;
            if (ch == config::keys::Enter) return defaultYes;
        }
    });
}

void reportToolkitError(pc::Machine& m, toolkit::CommandWindow*, uint16_t code, std::string_view message) {
    if (!message.empty()) showMessage(m, message);
    else showMessage(m, "Internal error " + std::to_string(code));
}

}  // namespace installer
