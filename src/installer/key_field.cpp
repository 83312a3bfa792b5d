/*
 * Runs a one-line editor for a key sequence held as bytes: one byte for a plain key, a zero and
 * the scan code for an extended one. edit loops over a copy of the record's sequence: show draws
 * it, read waits for a keystroke and matches it against the window's own table, then the command
 * is carried out or addKey appends the key. The mode is not stored in the window but read from the
 * BIOS keyboard flags, so the keyboard and setLiteralMode change the same state. The record is
 * written once, after the loop.
 */
#include "installer/key_field.h"

#include <array>

#include "config/key_names.h"
#include "config/key_pack.h"
#include "installer/main_shell.h"
#include "installer/morinst_data.h"
#include "installer/prompt_line.h"
#include "toolkit/keyboard.h"
#include "toolkit/mouse.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace installer {

namespace {

// The key field's commands, by what they do there.
namespace fc {
namespace cmd = config::cmd;
constexpr uint8_t Accept = cmd::Select, Cancel = cmd::Quit, Delete = cmd::DelPrev, Clear = cmd::DelLine;
constexpr uint8_t Restore = cmd::Restore, Mode = cmd::morinst::LiteralMode;
}  // namespace fc

// The window's own keys (a 50-byte area).
constexpr uint16_t kArea = 50;
// Packed at compile time into one byte more than the area size given to the processor. One of the
// Restore bindings is two keystrokes long, which is why read has to deal with pending matches.
consteval std::array<uint8_t, kArea + 1> fieldKeys() {
    using namespace config::key_pack;
    using namespace config::keys;
    return config::key_pack::pack<kArea + 1>({
        {fc::Cancel, ext(Break)},
        {fc::Cancel, chr(Esc)},
        {fc::Cancel, ext(ClkRight)},
        {fc::Clear, ctl('C')},
        {fc::Clear, ctl('Y')},
        {fc::Delete, chr(BkSp)},
        {fc::Delete, chr(CtlBkSp)},
        {fc::Accept, chr(Enter)},
        {fc::Accept, ext(ClkLeft)},
        {fc::Restore, ctl('R')},
        {fc::Restore, ctl('Q'), ctl('L')},
        {fc::Mode, ext(ClkBoth)},
    });
}
constexpr std::array<uint8_t, kArea + 1> kTable = fieldKeys();

bool literalMode(pc::Machine& m) { return toolkit::shiftState(m) & kScrollLockBit; }

// Changes one bit and writes the rest back, since the same BIOS byte also holds the Shift, Ctrl,
// Alt and other lock states. pc::Far takes the offset first, then the segment.
void setLiteralMode(pc::Machine& m, bool on) {
    pc::Far flags(0x17, 0x40);
    uint8_t b = m.mem().read8(flags);
    m.mem().write8(flags, uint8_t(on ? b | kScrollLockBit : b & ~kScrollLockBit));
}

}  // namespace

KeyFieldWindow* KeyFieldWindow::create(pc::Machine& m) {
    auto* w = toolkit::make<KeyFieldWindow>(m);
    if (!w) return nullptr;
    uint16_t options = config::key_option::FoldControl | (morinstData(m).mouse ? config::key_option::MouseCommands : 0);
    w->own_ = toolkit::CommandProcessor::create(m, kTable, kArea, options);
    // The window already holds the processor and its destructor frees it, so deleting `w` is
    // enough whichever of the two steps failed.
    if (!w->own_ || w->CommandWindow::create(m, toolkit::Rect{12, 9, 12, 72}, ownColorSet(),
                                             toolkit::wopt::Framed | toolkit::wopt::Clear, w->own_) != 0) {
        delete w;
        return nullptr;
    }
    useOwnFrame(*w);
    w->setErrorProc(reportToolkitError);
    return w;
}

KeyFieldWindow::~KeyFieldWindow() { delete own_; }

// An extended key needs two free bytes: with 5 of the 6 used it is refused, while a plain key
// still fits. Letters lose their case: 'k' typed first is stored as 4Bh, typed later as 4Bh - 40h
// = 0Bh, the same byte as Ctrl-K.
bool KeyFieldWindow::addKey(pc::CountedString<kMaxSequenceBytes>& seq, uint16_t key) {
    config::KeyWord k(key);
    if (k.isExtended()) {
        if (seq.len > kMaxSequenceBytes - 2) return false;
        seq.chars[seq.len++] = 0x00;
        seq.chars[seq.len++] = char(k.scan());
        return true;
    }
    if (seq.len >= kMaxSequenceBytes) return false;
    uint8_t ch = k.ch();
    if (ch >= 'a' && ch <= 'z') ch = uint8_t(ch - 0x20);
    // A letter after the first keystroke is stored as its control code: MORVA's windows fold
    // it that way when matching, so a plain letter there could never be typed.
    if (ch >= 'A' && ch <= 'Z' && seq.len >= 1) ch = uint8_t(ch - 0x40);
    seq.chars[seq.len++] = char(ch);
    return true;
}

void KeyFieldWindow::deleteKey(pc::CountedString<kMaxSequenceBytes>& seq) {
    if (seq.len == 0) return;
    --seq.len;
    // With 00 3B stored, the first decrement leaves a lone 00, which must go too or half a key
    // would remain.
    if (seq.len > 0 && seq.chars[seq.len - 1] == 0x00) --seq.len;  // the extended key's prefix
}

// The matcher starts empty on each call, so a half-typed command is forgotten when a Scroll Lock
// change ends the read.
KeyFieldWindow::Read KeyFieldWindow::read(pc::Machine& m) {
    config::KeyTableView table(own_->table(), own_->areaSize());
    config::KeyMatcher matcher;
    bool mouse = own_->options() & config::key_option::MouseCommands;
    for (;;) {
        toolkit::Input in;
        if (!toolkit::waitKeyOrMouseUnlessShift(m, mouse, kScrollLockBit, in)) return Read{};
        if (in.kind == toolkit::InputKind::Drag || in.kind == toolkit::InputKind::Repeat) continue;
        config::KeyMatcher::Result r = matcher.feed(table, config::KeyWord(in.key), own_->options());
        // After Ctrl-Q the match stays open until another key decides it; Ctrl-L then yields
        // Restore.
        if (r.status == config::KeyMatcher::Status::Pending) continue;
        return Read{true, r.command, in.key};
    }
}

void KeyFieldWindow::show(pc::Machine& m, const pc::CountedString<kMaxSequenceBytes>& seq) {
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(seq.chars), seq.len);
    // Set before drawing so that the frame shows the current mode; once the window is up,
    // redrawing the frame is enough to update it.
    setHeader(toolkit::hpos::TopCentre, literalMode(m) ? " Literal " : " Command ");
    if (!shown()) draw(m);
    else drawFrame(m);
    config::KeyText text = config::displayForm(bytes);
    write(m, 1, 1, config::displayForm(bytes, uint8_t(width())).view(), attr(m, toolkit::pair::Text));
    // The cursor goes just after the text: 5 characters put it in column 6, and text that fills
    // the row keeps it in the last column.
    setCursor(m, 1, std::min(int(text.size()) + 1, width()));
    select(m);
}

void KeyFieldWindow::edit(pc::Machine& m, KeyRecord& record) {
    const pc::CountedString<kMaxSequenceBytes> original = record.keys;
    // The working copy. `original` stays untouched for Restore, Cancel and the comparison at the
    // end.
    pc::CountedString<kMaxSequenceBytes> seq = original;
    setCursorShape(m, toolkit::CursorShape::Normal);
    for (bool done = false; !done;) {
        show(m, seq);
        Read r = read(m);
        if (!r.key) continue;  // Scroll Lock changed: the header follows the mode
        bool added = true;
        // The matched command is ignored here, so Enter and Esc are added as keys; Scroll Lock has
        // to be turned off before they accept or cancel.
        if (literalMode(m)) {
            added = addKey(seq, r.keyWord);
        } else {
            switch (r.command) {
            case fc::Accept: done = true; break;
            case fc::Cancel: seq = original, done = true; break;
            case fc::Restore: seq = original; break;
            case fc::Delete: deleteKey(seq); break;
            case fc::Clear: seq = pc::CountedString<kMaxSequenceBytes>(); break;
            case fc::Mode: setLiteralMode(m, !literalMode(m)); break;
            // A key without a command in the window's table joins the sequence, so literal mode is
            // needed just for keys the table claims.
            default: added = addKey(seq, r.keyWord); break;
            }
        }
        if (!added) toolkit::beep(m);
    }
    // The lengths are compared first, so std::equal runs only over bytes that both sequences use.
    bool same = seq.len == original.len && std::equal(seq.chars, seq.chars + seq.len, original.chars);
    record.keys = seq;
    record.modified = same ? 0 : 1;
    // The record it clashed with keeps its own mark until the next checkConflicts.
    if (!same) record.conflict = 0;
}

}  // namespace installer
