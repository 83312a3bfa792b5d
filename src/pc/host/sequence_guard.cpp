#include "pc/host/sequence_guard.h"

#include <algorithm>
#include <string>

namespace pc::host {

namespace {
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr uint8_t kEsc = 0x1B;
// Leading ESCs held with a sequence (each makes it Alt+ once more, or they are Esc keys
// typed quickly). A longer run is cut to this: passing ESCs on alone could leave one in the
// library that a '[' passed later turns into a sequence never checked here.
constexpr size_t kMaxPrefix = 256;
// The longest body a key has is an SGR mouse report (ESC [ < 2;1234;1234 M); a longer one
// is no key, and its bytes are typed as they are.
constexpr size_t kMaxBody = 32;
// Digits of one parameter: the library adds them up in a long.
constexpr size_t kMaxDigits = 9;

// The library ends a control sequence at the first byte 40h-7Fh, whatever came before.
bool isFinal(uint8_t b) { return b >= 0x40 && b <= 0x7F; }

// The parameters of a body; -1 for one left out.
std::vector<long> parameters(std::string_view body) {
    std::vector<long> out;
    for (;;) {
        size_t semi = body.find(';');
        std::string_view p = body.substr(0, semi);
        out.push_back(p.empty() ? -1 : std::stol(std::string(p)));
        if (semi == std::string_view::npos) return out;
        body.remove_prefix(semi + 1);
    }
}

// Parameters only (digits and ';'), with the '<' marker only for an SGR mouse report. The
// library reads the key of ESC [ n ~ and the character of ESC [ c u and ESC [ 27;m;c ~
// whether they were given or not: they must be there, and a character must be one.
bool safeShape(std::string_view body, uint8_t final) {
    if (!body.empty() && body[0] == '<') {
        if (final != 'M' && final != 'm') return false;
        body.remove_prefix(1);
    }
    size_t digits = 0;
    for (char c : body) {
        if (c == ';') digits = 0;
        else if (c >= '0' && c <= '9' && ++digits <= kMaxDigits) continue;
        else return false;
    }
    if (final != '~' && final != 'u') return true;
    std::vector<long> p = parameters(body);
    auto character = [](long c) { return c >= 0 && c <= 0x10FFFF; };
    if (final == 'u') return character(p[0]);
    if (p[0] == 27) return p.size() >= 3 && p[1] >= 0 && character(p[2]);
    return p[0] >= 0;
}

// ESC [ M with fewer than three parameters is an X10 mouse report: three raw bytes follow.
// The library counts the parameters ended by ';' and the last one only when it has digits.
bool x10Mouse(std::string_view body, uint8_t final) {
    if (final != 'M' || (!body.empty() && body[0] == '<')) return false;
    auto counted = std::count(body.begin(), body.end(), ';') + (!body.empty() && body.back() != ';' ? 1 : 0);
    return counted < 3;
}
}  // namespace

void SequenceGuard::addKnownKey(std::string_view bytes) {
    if (bytes.size() > 2 && uint8_t(bytes[0]) == kEsc && bytes[1] == '[') known_.emplace_back(bytes);
}

bool SequenceGuard::known(std::string_view seq) const {
    return std::find(known_.begin(), known_.end(), seq) != known_.end();
}

void SequenceGuard::take(std::string_view in, std::string& out) {
    for (char c : in) {
        if (raw_ > 0) {
            out += c;
            --raw_;
        } else {
            step(uint8_t(c), out);
        }
    }
}

void SequenceGuard::step(uint8_t b, std::string& out) {
    switch (state_) {
    case State::Text:
        if (b == kEsc) {
            held_.assign(1, char(kEsc));
            state_ = State::Escape;
        } else if (b < 0x80) {
            out += char(b);
        } else if (b >= 0xC2 && b <= 0xF4) {
            // A lead byte: how many continuation bytes follow, and the range of the first
            // (no overlong forms, no surrogates, nothing above U+10FFFF).
            need_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
            low_ = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
            high_ = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
            held_.assign(1, char(b));
            state_ = State::Utf8;
        } else {
            out += kReplacement;
        }
        break;
    case State::Utf8: utf8Byte(b, out); break;
    case State::Escape:
        if (b == kEsc) {
            if (held_.size() < kMaxPrefix) held_ += char(kEsc);
            prefix_ = held_.size() - 1;
        } else if (b == '[' || b == 'O') {
            held_ += char(b);
            state_ = b == '[' ? State::Csi : State::Ss3;
        } else {
            out += held_;  // Alt and the key that follows, or Esc itself
            reset();
            step(b, out);
        }
        break;
    case State::Ss3:
        // The library takes ESC O and a byte 40h-7Fh as a key; with any other byte it is
        // Alt+O and that byte begins the next key.
        out += held_;
        reset();
        if (isFinal(b)) out += char(b);
        else step(b, out);
        break;
    case State::Csi: csiByte(b, out); break;
    }
}

void SequenceGuard::utf8Byte(uint8_t b, std::string& out) {
    if (b >= low_ && b <= high_) {
        held_ += char(b);
        low_ = 0x80, high_ = 0xBF;
        if (--need_ == 0) {
            out += held_;
            reset();
        }
        return;
    }
    out += kReplacement;  // the character was cut off; this byte starts anew
    reset();
    step(b, out);
}

void SequenceGuard::csiByte(uint8_t b, std::string& out) {
    std::string_view seq = std::string_view(held_).substr(prefix_);  // ESC [ and the body
    if (isFinal(b)) {
        std::string_view body = seq.substr(2);
        if (safeShape(body, b) || known(std::string(seq) + char(b))) {
            raw_ = x10Mouse(body, b) && safeShape(body, b) ? 3 : 0;
            out += held_;
            out += char(b);
        }
        reset();  // otherwise dropped whole: no key has that shape
        return;
    }
    held_ += char(b);
    seq = std::string_view(held_).substr(prefix_);
    if (known(seq)) {
        out += held_;
        reset();
    } else if (seq.size() - 2 > kMaxBody) {
        std::string body(seq.substr(2));
        reset();
        for (char c : body) step(uint8_t(c), out);
    }
}

void SequenceGuard::release(std::string& out) {
    raw_ = 0;  // forced, the library takes a cut-off mouse report as the keys it is made of
    switch (state_) {
    case State::Text: return;
    case State::Utf8: out += kReplacement; break;
    case State::Escape:
    case State::Ss3: out += held_; break;
    case State::Csi: {
        // ESC [ as it stands (Alt+[ when forced), then the body typed as it is.
        std::string body = held_.substr(prefix_ + 2);
        out += held_.substr(0, prefix_ + 2);
        reset();
        for (char c : body) step(uint8_t(c), out);
        return release(out);
    }
    }
    reset();
}

}  // namespace pc::host
