#include "pc/host/key_decoder.h"

#include <termkey.h>
#include <cstring>
#include <stdexcept>

#include "pc/host/cp437.h"

namespace pc::host {

namespace {
// The main and keypad Enter share make code 1Ch, so only the extended flag tells them apart.
struct Grey {
    uint8_t make;
    bool extended;
};

// F11 and F12 do not follow on from F10's 44h, so the codes are looked up rather than computed.
constexpr uint8_t kFunctionMake[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58};

uint8_t pcMods(int termkeyMods) {
    uint8_t m = 0;
    if (termkeyMods & TERMKEY_KEYMOD_SHIFT) m |= mods::Shift;
    if (termkeyMods & TERMKEY_KEYMOD_CTRL) m |= mods::Ctrl;
    if (termkeyMods & TERMKEY_KEYMOD_ALT) m |= mods::Alt;
    return m;
}

std::optional<Grey> symbolKey(TermKeySym sym) {
    switch (sym) {
    case TERMKEY_SYM_BACKSPACE: return Grey{0x0E, false};
    case TERMKEY_SYM_TAB: return Grey{0x0F, false};
    case TERMKEY_SYM_ENTER: return Grey{0x1C, false};
    case TERMKEY_SYM_ESCAPE: return Grey{0x01, false};
    case TERMKEY_SYM_SPACE: return Grey{0x39, false};
    case TERMKEY_SYM_DEL: return Grey{0x0E, false};
    case TERMKEY_SYM_UP: return Grey{0x48, true};
    case TERMKEY_SYM_DOWN: return Grey{0x50, true};
    case TERMKEY_SYM_LEFT: return Grey{0x4B, true};
    case TERMKEY_SYM_RIGHT: return Grey{0x4D, true};
    case TERMKEY_SYM_BEGIN: return Grey{0x4C, false};  // keypad 5 with NumLock off
    case TERMKEY_SYM_INSERT: return Grey{0x52, true};
    case TERMKEY_SYM_DELETE: return Grey{0x53, true};
    // xterm's terminfo names ESC[1~ and ESC[4~ Find and Select; the keys are Home and End.
    case TERMKEY_SYM_FIND:
    case TERMKEY_SYM_HOME: return Grey{0x47, true};
    case TERMKEY_SYM_SELECT:
    case TERMKEY_SYM_END: return Grey{0x4F, true};
    case TERMKEY_SYM_PAGEUP: return Grey{0x49, true};
    case TERMKEY_SYM_PAGEDOWN: return Grey{0x51, true};
    case TERMKEY_SYM_KPENTER: return Grey{0x1C, true};
    case TERMKEY_SYM_KPPLUS: return Grey{0x4E, false};
    case TERMKEY_SYM_KPMINUS: return Grey{0x4A, false};
    case TERMKEY_SYM_KPMULT: return Grey{0x37, false};
    case TERMKEY_SYM_KPDIV: return Grey{0x35, true};
    default: break;
    }
    // Keypad digits and punctuation in application mode type what is printed on them.
    static constexpr char kKeypadChars[] = "0123456789";
    // libtermkey numbers KP0 to KP9 consecutively, so the difference is the digit itself: KP7
    // looks up '7'. asciiKey must have an entry for each digit, and only its make code is kept.
    if (sym >= TERMKEY_SYM_KP0 && sym <= TERMKEY_SYM_KP9) {
        auto k = asciiKey(char32_t(kKeypadChars[sym - TERMKEY_SYM_KP0]));
        return Grey{k->make, false};
    }
    if (sym == TERMKEY_SYM_KPCOMMA) return Grey{0x33, false};
    if (sym == TERMKEY_SYM_KPPERIOD) return Grey{0x34, false};
    if (sym == TERMKEY_SYM_KPEQUALS) return Grey{0x0D, false};
    return std::nullopt;
}

// Modified function keys arrive from terminfo as F13-F63: twelve per modifier set.
KeyPress functionKey(int n, uint8_t m) {
    static constexpr uint8_t kFold[] = {
        0, mods::Shift, mods::Ctrl, mods::Ctrl | mods::Shift, mods::Alt, mods::Alt | mods::Shift};
    // F15 gives group 1 and index 2, so it becomes Shift+F3; F63 gives group 5 and index 2,
    // Alt+Shift+F3. n must be at least 1, or the table index would go negative.
    int group = (n - 1) / 12;
    if (group < 6) m |= kFold[group];
    return KeyPress{kFunctionMake[(n - 1) % 12], false, m};
}

// A key as the library defines them; anything else was read from outside its tables.
bool plausible(const TermKeyKey& k) {
    switch (k.type) {
    case TERMKEY_TYPE_UNICODE: return k.code.codepoint >= 0 && k.code.codepoint <= 0x10FFFF;
    case TERMKEY_TYPE_KEYSYM: return k.code.sym >= TERMKEY_SYM_UNKNOWN && k.code.sym < TERMKEY_N_SYMS;
    case TERMKEY_TYPE_FUNCTION:
    case TERMKEY_TYPE_MOUSE:
    case TERMKEY_TYPE_POSITION:
    case TERMKEY_TYPE_MODEREPORT:
    case TERMKEY_TYPE_DCS:
    case TERMKEY_TYPE_OSC:
    case TERMKEY_TYPE_UNKNOWN_CSI: return true;
    }
    return false;
}
}  // namespace

const char* KeyDecoder::terminfoHook(const char* name, const char* value, void* self) {
    // ncurses' xterm entries give kmous as ESC[<, which breaks SGR mouse parsing.
    if (name && !std::strcmp(name, "key_mouse")) value = "\x1b[M";
    if (value) static_cast<KeyDecoder*>(self)->guard_.addKnownKey(value);
    return value;
}

KeyDecoder::KeyDecoder(const char* term) {
    tk_ = termkey_new_abstract(term && *term ? term : "xterm",
                               TERMKEY_FLAG_CTRLC | TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_NOSTART);
    if (!tk_) throw std::runtime_error("cannot set up the key decoder");
    termkey_hook_terminfo_getstr(tk_, &KeyDecoder::terminfoHook, this);
    termkey_start(tk_);
    termkey_set_canonflags(tk_, termkey_get_canonflags(tk_) | TERMKEY_CANON_DELBS);
}

KeyDecoder::~KeyDecoder() { termkey_destroy(tk_); }

void KeyDecoder::push(std::string_view bytes) {
    if (rawStart_ == raw_.size()) raw_.clear(), rawStart_ = 0;
    guarded_.clear();
    guard_.take(bytes, guarded_);
    raw_.append(guarded_);
    refill();
}

void KeyDecoder::refill() {
    while (rawStart_ < raw_.size()) {
        // The decoder takes what fits and answers (size_t)-1 while its buffer is full.
        size_t n = termkey_push_bytes(tk_, raw_.data() + rawStart_, raw_.size() - rawStart_);
        // Whatever did not fit stays in raw_ from rawStart_ on, in order, for a later call.
        if (n == 0 || n == size_t(-1)) break;
        rawStart_ += n;
    }
    // Used bytes are dropped when none are left waiting or when more than 64 KB of them have piled
    // up, so a long paste is not shifted down after each small step.
    if (rawStart_ == raw_.size()) raw_.clear(), rawStart_ = 0;
    else if (rawStart_ > 65536) raw_.erase(0, rawStart_), rawStart_ = 0;
}

bool KeyDecoder::pending() const {
    return guard_.holding() || rawStart_ < raw_.size() ||
           termkey_get_buffer_remaining(tk_) < termkey_get_buffer_size(tk_);
}
int KeyDecoder::waitMs() const { return termkey_get_waittime(tk_); }

bool KeyDecoder::next(HostInput& out, bool force) {
    if (force && guard_.holding()) {
        // What the guard held goes on as it stands; taken forced below, nothing of it stays.
        guarded_.clear();
        guard_.release(guarded_);
        if (rawStart_ == raw_.size()) raw_.clear(), rawStart_ = 0;
        raw_.append(guarded_);
    }
    for (;;) {
        refill();
        TermKeyKey k{};  // what the library leaves unset reads as 0, not as stack garbage
        TermKeyResult r = force ? termkey_getkey_force(tk_, &k) : termkey_getkey(tk_, &k);
        // A sequence still incomplete in a full buffer can never complete: take it as it
        // stands, so that every byte makes progress.
        if (r == TERMKEY_RES_AGAIN && rawStart_ < raw_.size()) r = termkey_getkey_force(tk_, &k);
        if (r != TERMKEY_RES_KEY) return false;
        if (!plausible(k)) {
            ++strayKeys_;
            continue;
        }
        if (auto in = translate(k)) {
            out = *in;
            return true;
        }
    }
}

std::optional<HostInput> KeyDecoder::translate(const TermKeyKey& k) {
    uint8_t m = pcMods(k.modifiers);
    HostInput in;
    switch (k.type) {
    case TERMKEY_TYPE_UNICODE: {
        char32_t c = char32_t(k.code.codepoint);
        if (c == ' ' && (m & mods::Ctrl)) {
            // NUL: the PC's Ctrl+2 (^@); terminals send it for Ctrl+Space and Ctrl+@.
            in.key = KeyPress{0x03, false, uint8_t(m & ~mods::Shift)};
            return in;
        }
        if (c >= 0x80) {
            // Only a character the PC has can be typed; a look-alike would change the text.
            if (!hasCp437Glyph(c)) {
                in.kind = HostInput::Kind::Refused;
                return in;
            }
            uint8_t b = unicodeToCp437(c);
            // For example, U+00E9 is CP437 82h and goes out as Alt+130. A character that maps into
            // 20h-7Eh is typed on its ordinary key instead.
            if (b < 0x20 || b >= 0x7F) {
                in.kind = HostInput::Kind::AltNumpad;
                in.code = b;
                return in;
            }
            c = b;
        }
        auto key = asciiKey(c);
        if (!key) return std::nullopt;
        // Merging keeps any modifier asciiKey has already set for the character.
        key->mods |= m;
        in.key = *key;
        return in;
    }
    case TERMKEY_TYPE_KEYSYM: {
        auto g = symbolKey(k.code.sym);
        if (!g) return std::nullopt;
        in.key = KeyPress{g->make, g->extended, m};
        return in;
    }
    case TERMKEY_TYPE_FUNCTION:
        // 72 is six modifier sets of twelve keys, the range functionKey can fold.
        if (k.code.number < 1 || k.code.number > 72) return std::nullopt;
        in.key = functionKey(k.code.number, m);
        return in;
    case TERMKEY_TYPE_MOUSE: {
        TermKeyMouseEvent ev;
        int button = 0, line = 0, col = 0;
        if (termkey_interpret_mouse(tk_, &k, &ev, &button, &line, &col) != TERMKEY_RES_KEY) return std::nullopt;
        static constexpr uint8_t kBits[] = {0, button::Left, button::Middle, button::Right};
        // Buttons other than 1 to 3 get no bit, so they can never be recorded as held.
        uint8_t bit = button >= 1 && button <= 3 ? kBits[button] : 0;
        if (ev == TERMKEY_MOUSE_PRESS) {
            if (!bit) return std::nullopt;  // the wheel
            buttons_ |= bit;
        } else if (ev == TERMKEY_MOUSE_RELEASE) {
            // An X10 report does not say which button went up.
            buttons_ = bit ? uint8_t(buttons_ & ~bit) : uint8_t(0);
        } else if (ev != TERMKEY_MOUSE_DRAG) {
            return std::nullopt;
        }
        in.kind = HostInput::Kind::Mouse;
        in.mouse = MouseEvent{Row(line > 0 ? line - 1 : 0), Col(col > 0 ? col - 1 : 0), buttons_};
        return in;
    }
    default: return std::nullopt;
    }
}

}  // namespace pc::host
