#include "shell/power_off_answer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "config/commands.h"
#include "dosapi/dos_calls.h"
#include "editor/edwin.h"
#include "pc/power_off.h"
#include "shell/recovery.h"
#include "shell/shell.h"
#include "shell/utility_keys.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace shell {

namespace {

// What the question changes on screen and in the toolkit, put back when it ends: the bottom
// row (a message or the prefix indicator of the wait it came in), the cursor, its shape and
// the active window.
class ScreenKeep {
public:
    explicit ScreenKeep(pc::Machine& m)
        : m_(m),
          row_(toolkit::screenHeight(m)),
          cursorRow_(toolkit::cursorRow(m)),
          cursorCol_(toolkit::cursorCol(m)),
          shape_(toolkit::cursorShape(m)),
          active_(toolkit::toolkitData(m).activeWindow) {
        toolkit::PointerGuard guard(m);
        for (int c = 1; c <= toolkit::screenWidth(m); ++c)
            cells_.push_back(toolkit::readCell(m, pc::Row(row_), pc::Col(c)));
    }
    ~ScreenKeep() {
        {
            toolkit::PointerGuard guard(m_);
            for (size_t c = 0; c < cells_.size(); ++c)
                toolkit::writeCell(m_, pc::Row(row_), pc::Col(int(c) + 1), cells_[c]);
        }
        toolkit::toolkitData(m_).activeWindow = active_;
        toolkit::setCursorShape(m_, shape_);
        toolkit::setCursor(m_, cursorRow_, cursorCol_);
    }
    ScreenKeep(const ScreenKeep&) = delete;
    ScreenKeep& operator=(const ScreenKeep&) = delete;

private:
    pc::Machine& m_;
    int row_;
    pc::Row cursorRow_;
    pc::Col cursorCol_;
    toolkit::CursorShape shape_;
    toolkit::CommandWindow* active_;
    std::vector<uint16_t> cells_;
};

void leaveRecoveryFile(pc::Machine& m, Shell& sh) {
    std::string name(sh.currentName.view());
    RecoveryResult r = writeRecoveryFile(m, sh);
    sh.unkeptAtPowerOff = r.status == RecoveryResult::Status::NotWritten ? 1 : 0;
    leavePowerOffWords(m, sh, recoveryReport(r, name, sh.runOnce));
}

// After a failed save (its error shown): the editor's Save As, which asks for a name and
// takes it as the text's name when the text is saved under it.
bool saveUnderAnotherName(pc::Machine& m, Shell& sh) {
    editor::Edwin& ed = *sh.edwin;
    ed.execute(m, config::cmd::SaveAs);
    if (ed.testOption(editor::opt::Modified)) return false;
    sh.currentName = ed.fileName();  // the status line shows it once it is drawn again
    return true;
}

// The question; true when the user keeps the PC on. No name that takes the text asks again.
bool askToSave(pc::Machine& m, Shell& sh) {
    ScreenKeep keep(m);
    for (;;) {
        switch (offerToSave(m, sh)) {
        case SaveAnswer::Failed:
            if (saveUnderAnotherName(m, sh)) return false;
            break;
        case SaveAnswer::Cancelled: return true;
        case SaveAnswer::Saved:
        case SaveAnswer::NotSaved: return false;
        }
    }
}

}  // namespace

bool answerPowerOff(pc::Machine& m, Shell& sh, bool terminal) {
    sh.unkeptAtPowerOff = 0;
    if (!sh.edwin || !sh.edwin->testOption(editor::opt::Modified)) return false;
    if (!terminal) {
        leaveRecoveryFile(m, sh);
        return false;
    }
    try {
        return askToSave(m, sh);
    } catch (const pc::PowerOffTimeUp&) {
        // A kill came during the question and its time is up: nobody answers any more.
        if (sh.edwin->testOption(editor::opt::Modified)) leaveRecoveryFile(m, sh);
        throw;
    }
}

void leavePowerOffWords(pc::Machine& m, Shell& sh, std::string_view line) {
    size_t n = std::min(line.size(), sizeof sh.recoveryBuffer - 1);
    std::copy_n(line.data(), n, sh.recoveryBuffer);
    sh.recoveryBuffer[n] = 0;
    pc::Far at = dosapi::farOf(m, sh.recoveryBuffer);
    pc::Regs r = pc::ahRegs(pc::kPowerOffWords);
    r.ds = at.seg;
    r.si = at.off;
    m.interrupt(pc::kPowerOffVector, r);
}

}  // namespace shell
