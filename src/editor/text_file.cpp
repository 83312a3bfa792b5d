#include "editor/text_file.h"

#include <algorithm>
#include <cstring>

#include "dosapi/dos_calls.h"
#include "pc/bytes.h"
#include "toolkit/string_utils.h"

namespace editor {

bool TextReader::fill() {
    for (;;) {
        // The start of a UTF-8 sequence the last piece ended in goes in front of this one.
        uint32_t held = utf8_ ? uint32_t(decoder_.restore(buf_)) : 0;
        uint32_t room = std::min(size_ - held, failAt_ - readSoFar_);
        if (room == 0 && failAt_ == readSoFar_) {
            error_ = failError_;
            return false;
        }
        dosapi::Result r = dosapi::read(m_, handle_, dosapi::farOf(m_, buf_ + held), uint16_t(room));
        if (!r.ok() || r.value > room) {  // more than asked for: no DOS answered the call
            error_ = r.ok() ? dosapi::error::ReadFault : r.error;
            return false;
        }
        readSoFar_ += r.value;
        pos_ = 0;
        len_ = held + r.value;
        if (utf8_) len_ = uint32_t(decoder_.convert(buf_, len_, r.value == 0));
        if (len_ > 0 || r.value == 0) return len_ > 0;
    }
}

TextReader::Status TextReader::next(Counted<255>& line, bool& cut) {
    line.len = 0;  // the characters beyond the length are left as they are
    cut = false;
    bool any = false;
    for (;;) {
        if (pos_ == len_) {
            if (ended_ || !fill()) {
                ended_ = true;
                if (error_) return Error;
                return any ? Line : End;
            }
        }
        // Copy plain characters up to the next byte that needs a decision.
        const uint8_t* p = buf_ + pos_;
        const uint8_t* end = buf_ + len_;
        if (skipLf_) {
            skipLf_ = false;
            if (*p == 10) {
                ++pos_;
                continue;
            }
        }
        // The nearest carriage return, line feed or Ctrl+Z.
        const uint8_t* q = end;
        for (uint8_t special : {uint8_t(13), uint8_t(10), uint8_t(26)})
            if (auto* hit = static_cast<const uint8_t*>(std::memchr(p, special, size_t(q - p)))) q = hit;
        if (q > p) {
            any = true;
            size_t room = 255u - line.len;
            size_t n = std::min<size_t>(room, size_t(q - p));
            std::memcpy(line.chars + line.len, p, n);
            line.len = uint8_t(line.len + n);
            if (n < size_t(q - p)) cut = true;
            pos_ += uint32_t(q - p);
            if (q == end) continue;
        }
        uint8_t c = buf_[pos_++];
        if (c == 26) {
            ended_ = true;
            pos_ = len_;
            return any ? Line : End;
        }
        if (!decided_) {
            decided_ = true;
            unix_ = c == 10;
        }
        if (c == 13 && !unix_) {
            skipLf_ = true;
            return Line;
        }
        if (c == 10 && unix_) return Line;
        any = true;  // a line feed or carriage return that is part of the line
        if (line.len < 255) line.chars[line.len++] = char(c);
        else cut = true;
    }
}

void TextWriter::put(std::string_view s) {
    while (!s.empty() && !error_) {
        size_t n = std::min<size_t>(s.size(), size_ - used_);
        pc::copyBytes(buf_ + used_, s.data(), n);
        used_ += uint32_t(n);
        s.remove_prefix(n);
        if (used_ == size_) flush();
    }
}

bool TextWriter::flush() {
    if (used_ && !error_) {
        dosapi::Result r = dosapi::writeAll(m_, handle_, dosapi::farOf(m_, buf_), uint16_t(used_));
        if (!r.ok()) error_ = r.error;
    }
    used_ = 0;
    return !error_;
}

void putText(TextWriter& w, std::string_view s, bool utf8) {
    if (!utf8) return w.put(s);
    while (!s.empty()) {
        size_t plain = 0;
        while (plain < s.size() && uint8_t(s[plain]) < 0x80) ++plain;
        w.put(s.substr(0, plain));
        s.remove_prefix(plain);
        if (s.empty()) break;
        char seq[3];
        w.put(std::string_view(seq, utf8OfCp437(uint8_t(s[0]), seq)));
        s.remove_prefix(1);
    }
}

// Writes every line of the text but an empty final line behind others; a final line that
// holds text is written with its line end, so typed text is never lost.
uint16_t writeLines(pc::Machine& m, const LineList& text, uint16_t handle, uint8_t* buf, uint32_t size, bool entab,
                    unsigned tabSize, TextFormat f) {
    TextWriter w(m, handle, buf, size);
    if (f.utf8 && f.bom) w.put("\xEF\xBB\xBF");
    Counted<255> packed;
    for (const EdLine* l = text.first; l && !w.failed(); l = l->next) {
        if (l == text.last && l != text.first && l->length() == 0) break;
        std::string_view s = l->view();
        if (entab) {
            toolkit::str::compressTabs(packed, s, int(tabSize));
            s = packed;
        }
        putText(w, s, f.utf8);
        w.put(lineEnd(f.unix));
    }
    w.flush();
    return w.error();
}

}  // namespace editor
