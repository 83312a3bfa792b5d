// The command loop, command dispatch and the prompts the commands ask through.
#include "editor/edwin_core.h"

#include <cstdio>

#include "editor/block.h"
#include "editor/edit.h"
#include "editor/files.h"
#include "editor/format.h"
#include "editor/move.h"
#include "editor/search.h"
#include "editor/text_util.h"
#include "toolkit/string_utils.h"

namespace editor {

namespace {

// Commands that change the text, ignored while ReadOnly is set.
bool changesText(uint8_t c) {
    // execute turns a command listed here into None while ReadOnly is set. A new command that
    // edits the text needs its case here, or execute passes it on to its group.
    switch (c) {
    case cmd::Char:
    case cmd::InsertControl:
    case cmd::Select:
    case cmd::Restore:
    case cmd::DelPrev:
    case cmd::DelChar:
    case cmd::DelEol:
    case cmd::DelLine:
    case cmd::DelWord:
    case cmd::ToggleInsert:
    case cmd::Tab:
    case cmd::ToggleIndent:
    case cmd::ToggleWrap:
    case cmd::Reformat:
    case cmd::GlobalReformat:
    case cmd::InsertLine:
    // block, clipboard and formatting commands change the text as well
    case cmd::ReadBlock:
    case cmd::CopyBlock:
    case cmd::MoveBlock:
    case cmd::DeleteBlock:
    case cmd::UpperBlock:
    case cmd::LowerBlock:
    case cmd::ToggleCaseBlock:
    case cmd::IndentBlock:
    case cmd::UnindentBlock:
    case cmd::Center:
    case cmd::Replace:
    case cmd::clip::Paste:
    case cmd::clip::Cut: return true;
    default: return false;
    }
}

// Commands the loop reads and passes over.
bool ignored(uint8_t c) {
    // Both ranges are half-open: SetMarker0 and FirstHandedBack themselves are not ignored and
    // still reach the groups.
    return c == cmd::None || c == cmd::Restore || c == cmd::DelBol || c == cmd::Help || c == cmd::PrevTab ||
           (c >= cmd::Increment && c < cmd::SetMarker0) || c == cmd::BlockEndBottom || c == cmd::PrevPosition ||
           c == cmd::ToggleHex || c == cmd::ToggleTabExpand || c == cmd::ToggleStripHigh || c == cmd::SaveExit ||
           (c >= cmd::ToggleItem && c < cmd::FirstHandedBack);
}

}  // namespace

void EdwinCore::runLoop(pc::Machine& m) {
    // A refused start returns before InProcess is set, so endLoop runs only after a beginLoop that
    // succeeded.
    if (!beginLoop(m)) return;
    options_ |= opt::InProcess;
    for (;;) {
        // Drawing comes before the read, so the screen shows the previous command's result while
        // the next key is awaited.
        updateView(m);
        uint8_t ch = 0;
        uint8_t c = readCommand(m, ch);
        if (!execute(m, c, ch)) break;
    }
    options_ &= ~opt::InProcess;
    endLoop(m);
}

bool EdwinCore::execute(pc::Machine& m, uint8_t command, uint8_t ch) {
    // None is among the ignored commands, so a refused edit keeps the loop running. Replacing
    // InsertControl here also means that its second key is not read.
    if (testOption(opt::ReadOnly) && changesText(command)) command = cmd::None;
    if (command == cmd::InsertControl) {
        // With equal attributes a control character would look like ordinary text, so the command
        // is dropped before a key is read.
        if (attribute(m, colours_.control) == attribute(m, colours_.text)) {
            command = cmd::None;
        } else {
            setBlockCursor(m);
            uint8_t code = uint8_t(readRawKey(m) & 0xFF);
            placeCursor(m, cursorRow_, cursorCol_, testOption(opt::InsertMode));
            // Line feed and Ctrl-Z (26, the DOS end-of-file mark) are kept out of the text, and 13
            // acts as Select. Another code, such as 1 for Ctrl-A, goes on as Char with ch = 1.
            if (code == 10 || code == 26) {
                command = cmd::None;
            } else if (code == 13) {
                command = cmd::Select;
            } else {
                command = cmd::Char;
                ch = code;
            }
        }
    }
    currentCommand_ = command;
    setLastCommand(command);
    loadNotice_ = Evidence::Ascii;  // shown until the next command
    // The buffer must hold the cursor line before a group runs, because storeLine writes the
    // buffer back over that line.
    loadLineBuffer();
    // A group can handle a command and still end the loop by setting this flag, as readNewFile
    // does when a load fails. Clearing it here keeps an old request from ending the loop again.
    stopLoop_ = false;
    bool goOn = dispatch(m, command, ch);
    return goOn && !stopLoop_;
}

bool EdwinCore::dispatch(pc::Machine& m, uint8_t c, uint8_t ch) {
    if (ignored(c)) return true;
    if (c == cmd::MouseSelect) {
        MouseHit hit = evaluateClick(m);
        if (hit.kind == MouseHit::Outside) return false;
        mouseSelect(m, hit);
        return true;
    }
    if (c == cmd::Abandon) return false;
    if (c == cmd::Search || c == cmd::Replace || c == cmd::SearchAgain) {
        SearchCommands::search(*this, m, c != cmd::SearchAgain, c == cmd::Replace);
        return true;
    }
    // The first group that returns true claims the command and the later ones are not asked, so
    // the order matters if two groups accept the same number.
    if (MoveCommands::command(*this, m, c) || EditCommands::command(*this, m, c, ch) ||
        BlockCommands::command(*this, m, c) || FileCommands::command(*this, m, c) ||
        FormatCommands::command(*this, m, c))
        return true;
    return false;  // 4 Quit, 5 and the commands for the caller (200 and above)
}

// --- prompts ---------------------------------------------------------------------------

void EdwinCore::ShowMessage(pc::Machine& m, std::string_view text) {
    if (message_) message_(m, *this, text);
}

bool EdwinCore::ReadString(pc::Machine& m, uint16_t help, std::string_view prompt, uint8_t flags, uint8_t maxLen,
                           Counted<255>& text) {
    // The stream answer lands in work_, which the prompts share, so earlier contents of work_ may
    // not survive a prompt.
    if (takeStreamText(m, work_)) {
        text = work_.view().substr(0, maxLen);
        return true;
    }
    if (!stringInput_) return false;
    return stringInput_(m, *this, help, prompt, flags, maxLen, text);
}

bool EdwinCore::ReadNumber(pc::Machine& m, uint16_t help, std::string_view prompt, int32_t& value, int32_t lowest,
                           int32_t highest) {
    // A number hook takes over the whole prompt. Without one, the number is asked for as text
    // through ReadString, which tries the command stream first.
    if (numberInput_) return numberInput_(m, *this, help, prompt, value, lowest, highest);
    for (;;) {
        Counted<255> t;
        // The longest value, -2147483648, takes 11 characters and the closing zero, so 16 are
        // enough.
        char digits[16];
        int n = std::snprintf(digits, sizeof digits, "%d", int(value));
        t = std::string_view(digits, size_t(n));
        if (!ReadString(m, help, prompt, 0x02, 10, t)) return false;
        switch (toolkit::str::typedNumber(t, lowest, highest, value)) {
        case toolkit::str::TypedNumber::Empty: return false;
        case toolkit::str::TypedNumber::InRange: return true;
        // This break leaves only the switch; the error is then reported and the loop asks again.
        case toolkit::str::TypedNumber::Invalid: break;
        }
        reportError(m, err::InvalidNumber, "Invalid number");
    }
}

uint8_t EdwinCore::AskYesNo(pc::Machine& m, uint16_t help, std::string_view prompt, bool defaultYes, bool allowAll) {
    if (takeStreamText(m, work_)) {
        char c = work_.empty() ? 0 : char(upCase(uint8_t(work_.chars[0])));
        if (c == 'Y') return Yes;
        if (c == 'N') return No;
        if (c == 'Q') return QuitAnswer;
        // Without allowAll, an A falls through to the default like any unknown letter or an empty
        // answer: with defaultYes set it means Yes.
        if (c == 'A' && allowAll) return All;
        return defaultYes ? Yes : No;
    }
    // With nobody to ask, the answer is not Yes, so save leaves a file that was not loaded whole
    // untouched.
    if (!yesNo_) return QuitAnswer;
    return yesNo_(m, *this, help, prompt, defaultYes, allowAll);
}

bool EdwinCore::ReadFileName(pc::Machine& m, uint16_t help, std::string_view prompt, bool mustNotExist, bool mustExist,
                             Counted<79>& name) {
    if (takeStreamText(m, work_)) {
        name = work_.view();
        std::string_view ext = defaultExt_;
        // A default extension with wildcards is a pattern and cannot complete a name. Otherwise
        // NOTES becomes NOTES.TXT whether the default is stored as TXT or .TXT.
        if (!hasExtension(name) && !ext.empty() && ext.find_first_of("*?") == ext.npos) {
            Counted<79> full = name;
            if (ext.front() != '.') full.append(".");
            full.append(ext);
            name = full;
        }
        return true;
    }
    if (!fileNameInput_) return false;
    // Only the hook receives the two existence flags. A stream answer returns without a look at
    // them, so callers must handle a failed open themselves, as readBlock does.
    return fileNameInput_(m, *this, help, prompt, mustNotExist, mustExist, name);
}

}  // namespace editor
