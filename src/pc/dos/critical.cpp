#include "pc/dos/critical.h"

#include <array>
#include <cctype>
#include <string>

#include "pc/bios/bios_data.h"
#include "pc/dos/console.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/termination.h"

namespace pc::dos {

namespace {
// Indexed by the code in DI's low byte, so the order is fixed: code 2 gives "Not ready". Codes
// from 21 up get "Critical error" in defaultHandler.
constexpr std::array<const char*, 21> kMessages = {
    "Write protect error",
    "Invalid unit",
    "Not ready",
    "Invalid device request",
    "Data error",
    "Invalid device request parameters",
    "Seek error",
    "Invalid media type",
    "Sector not found",
    "Printer out of paper error",
    "Write fault error",
    "Read fault error",
    "General failure",
    "Sharing violation",
    "Lock violation",
    "Invalid disk change",
    "FCB unavailable",
    "System resource exhausted",
    "Code page mismatch",
    "Out of input",
    "Insufficient disk space",
};

// The device name from a character device header (name at offset 0Ah, 8 bytes).
std::string deviceName(Machine& m, Far header) {
    std::string name;
    // A null header has no name to read; it is reported as PRN, as is a name that is blank from
    // its first byte.
    if (header.isNull()) return "PRN";
    for (uint16_t i = 0; i < 8; ++i) {
        char c = char(m.mem().read8(header + uint16_t(0x0A + i)));
        if (c == ' ' || c == 0) break;
        name.push_back(c);
    }
    return name.empty() ? "PRN" : name;
}

// Blanks the cursor's row from the cursor to its end in the attribute found at the cursor,
// through the video BIOS (read 08h, write 09h); the cursor stays. A teletype-only console has
// nothing left on a fresh line to blank.
void blankRestOfRow(Machine& m) {
    uint8_t page = bda(m).activePage;
    int col = bda(m).cursorPos[page] & 0xFF;
    int n = int(bda(m).columns) - col;
    if (n <= 0) return;
    Regs read = ahRegs(0x08);
    read.b = uint16_t(page << 8);
    m.interrupt(0x10, read);
    Regs write = ahRegs(0x09, ' ');
    write.b = uint16_t(page << 8 | read.ah());
    write.c = uint16_t(n);
    m.interrupt(0x10, write);
}

// A line of the question on a row of its own: whatever the row held before (a program's
// status line under it) does not show after the text.
void questionLine(Machine& m, const std::string& text) {
    consoleWrite(m, "\r\n");
    blankRestOfRow(m);
    consoleWrite(m, text);
}

// DOS's default handler: the command interpreter's question on the console.
void defaultHandler(Machine& m, Regs& r) {
    bool dos3 = dosData(m).vars.versionMajor >= 3;
    uint8_t ah = r.ah();
    uint8_t code = uint8_t(r.di & 0xFF);
    std::string text = code < kMessages.size() ? kMessages[code] : "Critical error";
    text += (ah & 1) ? " writing " : " reading ";
    if (ah & 0x80) text += "device " + deviceName(m, Far(r.si, r.bp));
    else text += std::string("drive ") + char('A' + r.al());
    bool ignore = !dos3 || (ah & 0x20), retry = !dos3 || (ah & 0x10), fail = dos3 && (ah & 0x08);
    std::string prompt = "Abort";
    if (retry) prompt += ", Retry";
    if (ignore) prompt += ", Ignore";
    if (fail) prompt += ", Fail";
    questionLine(m, text);
    questionLine(m, prompt + "?");
    for (;;) {
        auto key = uint8_t(std::toupper(consoleRead(m, BreakCheck::Off)));
        uint8_t answer = 0xFF;
        if (key == 'A') answer = 2;
        else if (key == 'R' && retry) answer = 1;
        else if (key == 'I' && ignore) answer = 0;
        else if (key == 'F' && fail) answer = 3;
        if (answer == 0xFF) continue;
        consoleWrite(m, key);
        consoleWrite(m, "\r\n");
        r.a.setL(answer);
        return;
    }
}

// The order of the tests matters because one replacement can lead to the next: Ignore, when
// neither Ignore nor Fail is allowed, becomes Fail and then Abort. Before DOS 3, any AL above 1
// means Abort.
CriticalAnswer applyRules(bool dos3, const CriticalError& e, uint8_t al) {
    if (!dos3) return al == 0 ? CriticalAnswer::Ignore : al == 1 ? CriticalAnswer::Retry : CriticalAnswer::Abort;
    auto a = al <= 3 ? CriticalAnswer(al) : CriticalAnswer::Fail;
    if (a == CriticalAnswer::Ignore && !e.allowIgnore) a = CriticalAnswer::Fail;
    if (a == CriticalAnswer::Retry && !e.allowRetry) a = CriticalAnswer::Fail;
    if (a == CriticalAnswer::Fail && !e.allowFail) a = CriticalAnswer::Abort;
    return a;
}
}  // namespace

CriticalAnswer criticalError(Machine& m, const CriticalError& e) {
    bool dos3 = dosData(m).vars.versionMajor >= 3;
    uint8_t& crit = criticalErrorFlag(m);
    if (crit) return CriticalAnswer::Fail;  // an error inside the handler fails at once
    DosState& st = dosState(m);
    // A copy of the innermost DOS caller's registers, so the handler's changes do not reach the
    // saved ones.
    Regs r = st.callers.empty() ? Regs{} : st.callers.back();
    // A write to the data area (area 3) gives 06h | 01h = 07h; on DOS 3 with all three answers
    // allowed, AH becomes 3Fh.
    uint8_t ah = uint8_t((e.device ? 0x80 : 0) | ((e.area & 3) << 1) | (e.write ? 1 : 0));
    if (dos3) ah |= uint8_t((e.allowIgnore ? 0x20 : 0) | (e.allowRetry ? 0x10 : 0) | (e.allowFail ? 0x08 : 0));
    r.a = uint16_t(ah << 8 | e.drive);
    r.di = e.code;
    r.bp = e.deviceHeader.seg;
    r.si = e.deviceHeader.off;
    dosData(m).sda.errorDrive = e.drive;
    {
        // Both scopes end with this block, before the answer can terminate the program.
        FlagScope critical(crit, 1);
        FlagScope inDos(inDosFlag(m), 0);
        m.interrupt(0x24, r);
    }
    CriticalAnswer a = applyRules(dos3, e, r.al());
    if (a == CriticalAnswer::Abort) {
        terminateCurrent(m, 0, Termination::CriticalError);
        return CriticalAnswer::Fail;
    }
    return a;
}

void installCriticalErrorHandler(Machine& m) {
    Far at(dos_entry::Int24, kDosCodeSeg);
    m.writeEntry(at, CodeRef{m.code().define("DOS critical-error handler", {defaultHandler}), 0}, Segment(kDosDataSeg));
    m.setVector(0x24, at);
}

}  // namespace pc::dos
