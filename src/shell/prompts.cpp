/*
 * Asks the editor's questions and shows its errors on the bottom screen row, which linePrompt,
 * yesNoPrompt and showError clear before and after use. linePrompt is the base: numberPrompt
 * repeats it until the text is a number in range or the user gives up, and fileNamePrompt adds
 * checks on the typed name, with fileExists asking DOS and yesNoPrompt confirming an overwrite.
 * Complaints go through the editor window when sh.edwin is set, else straight to showError. The
 * DOS lookup works in buffers of the Shell, so a new lookup overwrites the result of the last.
 */
#include "shell/prompts.h"

#include <string>

#include "config/blocks.h"
#include "dosapi/dos_calls.h"
#include "editor/edwin.h"
#include "shell/bottom_row.h"
#include "shell/shell.h"
#include "toolkit/colors.h"
#include "toolkit/keyboard.h"
#include "toolkit/line_entry.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "toolkit/string_utils.h"

namespace shell {

namespace {

constexpr int kScreenColumns = 80;
constexpr int kNameMax = 79;
// A name one character longer than a name can be is refused as DOS refuses a path it
// cannot hold.
constexpr uint16_t kNameTooLong = 10003;

int bottomRow(pc::Machine& m) { return toolkit::screenHeight(m); }

uint16_t entryOptions(uint8_t flags) {
    uint16_t o = toolkit::eopt::StartAtEnd;
    if (flags & pflag::Upper) o |= toolkit::eopt::Upper | toolkit::eopt::Trim;
    if (flags & pflag::Fresh) o |= toolkit::eopt::ReplaceOnType;
    return o;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

bool linePrompt(pc::Machine& m, Shell& sh, std::string_view prompt, char* chars, uint8_t& len, int maxLen,
                uint8_t flags, uint16_t help) {
    clearBottomRow(m);
    std::string shown = " " + std::string(prompt);
    int promptLen = int(shown.size());
    // The field is as wide as the longest text when prompt and text fit in 80 columns, else it
    // gets what the prompt leaves of 79. After a 12-column prompt a 10-character number gets 10
    // columns and an 80-character file name 67. maxLen, passed separately, still bounds the text
    // itself.
    int width = promptLen + maxLen <= kScreenColumns ? maxLen : 79 - promptLen;
    uint8_t c = toolkit::readLineBuffer(m, bottomRow(m), 1, shown, chars, len, std::max(width, 1), maxLen,
                                        toolkit::colorRecord(m).Editor, sh.entryKeys, entryOptions(flags), help);
    clearBottomRow(m);
    return c != config::cmd::Quit && c != config::cmd::Error;
}

uint8_t yesNoPrompt(pc::Machine& m, Shell& sh, std::string_view prompt, bool defaultYes, bool allowAll, uint16_t help) {
    clearBottomRow(m);
    std::string shown = " " + std::string(prompt) + (allowAll ? " (Y/N/A/Q)" : "") + " ";
    char ch = defaultYes ? 'Y' : 'N';
    uint8_t c = toolkit::readChar(m, bottomRow(m), 1, shown, ch, allowAll ? "YNAQ" : "YN",
                                  toolkit::colorRecord(m).Editor, sh.entryKeys, help);
    clearBottomRow(m);
    // Only Select accepts the letter; after any other command ch is ignored, even if it holds the
    // default Y.
    if (c != config::cmd::Select) return answer::Quit;
    switch (ch) {
    case 'Y': return answer::Yes;
    case 'N': return answer::No;
    case 'A': return answer::All;
    default: return answer::Quit;
    }
}

bool numberPrompt(pc::Machine& m, Shell& sh, std::string_view prompt, int32_t& value, int32_t lowest, int32_t highest,
                  uint16_t help) {
    for (;;) {
        toolkit::CountedString<10> text(std::to_string(value));
        if (!linePrompt(m, sh, prompt, text, 10, pflag::Fresh, help)) return false;
        switch (toolkit::str::typedNumber(text.view(), lowest, highest, value)) {
        case toolkit::str::TypedNumber::Empty: return false;
        case toolkit::str::TypedNumber::InRange: return true;
        // Leaves the switch only, so the error is shown below and the loop asks again.
        case toolkit::str::TypedNumber::Invalid: break;
        }
        if (sh.edwin) sh.edwin->reportError(m, editor::err::InvalidNumber, "Invalid number");
        else showError(m, nullptr, editor::err::InvalidNumber, "Invalid number");
    }
}

bool fileExists(pc::Machine& m, Shell& sh, std::string_view name) {
    namespace dos = ::dosapi;
    if (trimmed(name).empty()) return false;
    sh.dosName.set(name);
    // DOS puts what it finds in the current transfer area, so the area is pointed at sh.dosFind
    // for this one search and then put back for whoever set it.
    pc::Far saved = dos::dta(m);
    dos::setDta(m, dos::farOf(m, &sh.dosFind));
    // The attributes widen the search to hidden and system files and directories. A hidden file
    // therefore counts as existing, while a directory is found and then turned down by the
    // attribute test below.
    dos::Result r =
        dos::findFirst(m, dos::farOf(m, &sh.dosName), dos::attr::Hidden | dos::attr::System | dos::attr::Directory);
    dos::setDta(m, saved);
    return r.ok() && !(sh.dosFind.attribute & (dos::attr::Directory | dos::attr::Volume));
}

bool fileNamePrompt(pc::Machine& m, Shell& sh, std::string_view prompt, bool mustNotExist, bool mustExist,
                    toolkit::CountedString<79>& name, uint16_t help) {
    // The field holds one character more than a name, so that a name too long is seen whole
    // and refused rather than used cut short.
    toolkit::CountedString<kNameMax + 1> typed(name.view());
    // Reading a new file proposes NONAME instead of the caller's name; with Fresh the first key
    // typed replaces it.
    if (sh.edwin && sh.edwin->currentCommand() == config::cmd::ReadNewFile) typed = "NONAME";
    if (!linePrompt(m, sh, prompt, typed, kNameMax + 1, pflag::Upper | pflag::Fresh, help)) return false;
    if (typed.len > kNameMax) {
        if (sh.edwin) sh.edwin->reportError(m, kNameTooLong, "File name too long");
        else showError(m, nullptr, kNameTooLong, "File name too long");
        return false;
    }
    // From here on the caller's name is changed, even if a refused overwrite or a missing file
    // makes the result false.
    name = typed.view();
    // This case returns on both paths, so mustExist has no effect when mustNotExist is set.
    if (mustNotExist) {
        if (!fileExists(m, sh, name.view())) return true;
        return yesNoPrompt(m, sh, "File exists. Overwrite it?", false, false, help) == answer::Yes;
    }
    if (mustExist && !fileExists(m, sh, name.view())) {
        if (sh.edwin) sh.edwin->reportError(m, editor::err::NotFound, "File not found");
        else showError(m, nullptr, editor::err::NotFound, "File not found");
        return false;
    }
    sh.recent.push(name.view());
    return true;
}

void showError(pc::Machine& m, toolkit::CommandWindow*, uint16_t code, std::string_view message) {
    // The remainder decides: 10003 leaves 3 and is shown, while 0 and 20000 leave 0 and return
    // before the screen is touched.
    if (code % 10000 == 0) return;  // recorded by the window, not shown
    pc::Row row0 = toolkit::cursorRow(m);
    pc::Col col0 = toolkit::cursorCol(m);
    toolkit::CursorShape shape0 = toolkit::cursorShape(m);
    clearBottomRow(m);
    std::string text = " " + std::string(message) + ". Press any key...";
    int row = bottomRow(m);
    {
        toolkit::PointerGuard guard(m);
        toolkit::writeString(m, pc::Row(row), pc::Col(1), text, toolkit::attrOf(m, toolkit::colorRecord(m).StatusLine));
    }
    toolkit::setCursorShape(m, toolkit::CursorShape::Normal);
    // The cursor waits just after the text, or in the last column when the text fills the row.
    toolkit::setCursor(m, pc::Row(row), pc::Col(std::min<int>(int(text.size()) + 1, toolkit::screenWidth(m))));
    toolkit::readKeyOrMouse(m);
    clearBottomRow(m);
    toolkit::setCursorShape(m, shape0);
    toolkit::setCursor(m, row0, col0);
}

void showPrefix(pc::Machine& m, toolkit::CommandWindow*, uint16_t firstKey, bool pending) {
    char text[2] = {' ', ' '};
    if (pending) {
        uint8_t ch = config::KeyWord(firstKey).ch();
        bool control = ch >= 1 && ch < 32;
        text[0] = control ? '^' : '+';
        // Adding 64 turns a control code into its letter: 11 becomes 75, 'K', shown as "^K". When
        // nothing is pending both cells stay blank, which wipes the indicator.
        text[1] = control ? char(ch + 64) : ' ';
    }
    toolkit::PointerGuard guard(m);
    toolkit::writeString(m, pc::Row(bottomRow(m)), pc::Col(1), std::string_view(text, 2), bottomRowAttr(m));
}

}  // namespace shell
