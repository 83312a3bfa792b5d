/*
 * Tells UTF-8 from code page 437 by a file's bytes and converts characters between the two through
 * one sorted glyph table. The scan and the converter both work piece by piece and carry an
 * unfinished sequence from one piece to the next. The scan only gathers flags, which evidence()
 * weighs at the end. The converter works inside the caller's buffer: restore() must put the held
 * bytes in front of a piece before convert() gets it, and the last call must say so, or an open
 * sequence would stay held back.
 */
#include "editor/text_encoding.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "pc/cp437.h"

namespace editor {

namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

// The glyphs of 80h-FFh with their bytes, in glyph order.
struct UpperHalf {
    // Ordered by glyph, not by byte, because cp437Byte finds its entry by binary search.
    std::array<std::pair<char32_t, uint8_t>, 128> entries{};
    UpperHalf() {
        for (int i = 0; i < 128; ++i) entries[size_t(i)] = {pc::cp437Glyph(uint8_t(0x80 + i)), uint8_t(0x80 + i)};
        std::sort(entries.begin(), entries.end());
    }
};

const UpperHalf& upperHalf() {
    static const UpperHalf t;
    return t;
}

// The length of the sequence a lead byte starts (1 for ASCII), 0 for a byte no sequence
// starts with (a continuation byte, F8h-FFh).
int sequenceLength(uint8_t b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 0;
}

// The character of a complete sequence, nullopt when it is not well-formed.
std::optional<char32_t> decode(const uint8_t* p, size_t n) {
    // A sequence that ends before n bytes is refused too, so one call stands for exactly one
    // character.
    size_t at = 0;
    auto c = pc::nextUtf8(std::string_view(reinterpret_cast<const char*>(p), n), at);
    if (!c || at != n) return std::nullopt;
    return c;
}

}  // namespace

// ASCII characters also give 0, as the table holds the upper half only; 0 can mean "none" because
// every byte in it is 80h or more.
uint8_t cp437Byte(char32_t c) {
    const auto& e = upperHalf().entries;
    auto it = std::lower_bound(e.begin(), e.end(), c, [](const auto& a, char32_t v) { return a.first < v; });
    return it != e.end() && it->first == c ? it->second : 0;
}

// Byte 82h is U+00E9 and gives C3 A9; byte C4h is U+2500 and gives E2 94 80. No terminator is
// written, so the caller must use the length.
size_t utf8OfCp437(uint8_t b, char out[3]) {
    char32_t c = b < 0x80 ? char32_t(b) : pc::cp437Glyph(b);
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
}

// --- telling the encodings apart ----------------------------------------------------------

void EncodingScan::take(char32_t c) {
    // Only the very first character can be the byte-order mark; a later one counts as a character
    // CP437 lacks.
    bool first = !started_;
    started_ = true;
    if (c < 0x80) return;
    if (first && c == kByteOrderMark) {
        bom_ = true;
        return;
    }
    high_ = true;
    if (!cp437Byte(c)) unmapped_ = true;
}

bool EncodingScan::feed(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n && !ended_; ++i) {
        uint8_t b = p[i];
        if (have_) {  // inside a sequence: it takes continuation bytes only
            // The byte that breaks a sequence is not used up: it goes on below as the start of
            // something new, so a Ctrl+Z there still ends the text.
            if ((b & 0xC0) != 0x80) {
                bad_ = true;
                have_ = 0;
            } else {
                seq_[have_++] = b;
                if (have_ < need_) continue;
                auto c = decode(seq_, need_);
                have_ = 0;
                if (c) take(*c);
                else bad_ = true;
                continue;
            }
        }
        if (b == 26) {
            ended_ = true;
            break;
        }
        int len = sequenceLength(b);
        if (len == 1) {
            started_ = true;
            continue;
        }
        if (len == 0) {
            bad_ = true;
            started_ = true;
            continue;
        }
        seq_[0] = b;
        have_ = 1;
        need_ = uint8_t(len);
    }
    return !ended_;
}

// The order matters: one malformed place outweighs all else, and an unmapped character outweighs
// the mapped ones. An open sequence counts as cut, but nothing is changed, so feeding can go on
// afterwards.
Evidence EncodingScan::evidence() const {
    if (bad_ || have_) return Evidence::NotUtf8;
    if (unmapped_) return Evidence::Unmapped;
    if (high_ || bom_) return Evidence::Utf8;
    return Evidence::Ascii;
}

Evidence scanEncoding(std::string_view bytes, bool* bom) {
    EncodingScan s;
    s.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (bom) *bom = s.byteOrderMark();
    return s.evidence();
}

// --- converting what is read -------------------------------------------------------------

size_t Utf8ToCp437::restore(uint8_t* buf) {
    // At most three bytes, since a held sequence lacks at least one of its four or fewer.
    size_t n = heldLen_;
    std::copy(held_, held_ + n, buf);
    heldLen_ = 0;
    return n;
}

// Each step writes no more bytes than it reads, so out never overtakes in and the buffer can serve
// as both.
size_t Utf8ToCp437::convert(uint8_t* buf, size_t n, bool last) {
    size_t in = 0, out = 0;
    while (in < n) {
        uint8_t b = buf[in];
        int len = sequenceLength(b);
        if (len <= 1) {
            buf[out++] = b;
            ++in;
            continue;
        }
        if (in + size_t(len) > n && !last) {
            // Open at the end: held back when what is there so far may still become one.
            size_t k = in + 1;
            while (k < n && (buf[k] & 0xC0) == 0x80) ++k;
            // A lone E2h at the end is held, but E2h followed by "A" can no longer become a
            // character and is passed on.
            if (k == n) {
                heldLen_ = uint8_t(n - in);
                std::copy(buf + in, buf + n, held_);
                return out;
            }
        }
        auto c = in + size_t(len) <= n ? decode(buf + in, size_t(len)) : std::nullopt;
        uint8_t mapped = c ? cp437Byte(*c) : 0;
        if (mapped) {
            buf[out++] = mapped;
            in += size_t(len);
        } else {
            // Only the lead byte is copied here; its continuation bytes then pass one by one
            // above, so the whole sequence comes out unchanged.
            buf[out++] = b;  // not a character CP437 has: the byte stays
            ++in;
        }
    }
    return out;
}

}  // namespace editor
