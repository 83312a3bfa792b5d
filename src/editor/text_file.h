// Reading and writing DOS text files line by line through a buffer in the PC's memory.
#pragma once
#include <cstdint>
#include <string_view>

#include "editor/counted.h"
#include "editor/ed_line.h"
#include "editor/text_encoding.h"

namespace pc {
class Machine;
}

namespace editor {

// Splits a file into lines. A carriage return ends a line and a line feed right after it
// belongs to the line end; a bare line feed is an ordinary character, unless the file's first
// line end is a bare line feed, which makes it a file with line-feed line ends. Ctrl+Z or the
// physical end ends the file; a last line without a line end is still a line. A UTF-8 file is
// read as the CP437 bytes of its characters (text_encoding.h), so lines are cut at 255 of them.
class TextReader {
public:
    enum Status { Line, End, Error };
    TextReader(pc::Machine& m, uint16_t handle, uint8_t* buffer, uint32_t size, bool utf8 = false)
        : m_(m), handle_(handle), buf_(buffer), size_(size), utf8_(utf8) {}
    // The next line, cut at 255 characters (cut tells whether it was).
    Status next(Counted<255>& line, bool& cut);
    bool lineFeedEnds() const { return unix_; }
    uint16_t error() const { return error_; }
    // A file that gave DOS error `error` after its first `bytes` bytes: the reader fails there.
    void failAfter(uint32_t bytes, uint16_t error) {
        failAt_ = bytes;
        failError_ = error;
    }

private:
    bool fill();
    pc::Machine& m_;
    uint16_t handle_;
    uint8_t* buf_;
    uint32_t size_;
    uint32_t pos_ = 0, len_ = 0;
    bool ended_ = false, skipLf_ = false, decided_ = false, unix_ = false;
    bool utf8_;
    Utf8ToCp437 decoder_;
    uint32_t readSoFar_ = 0, failAt_ = UINT32_MAX;
    uint16_t failError_ = 0;
    uint16_t error_ = 0;
};

// Collects output and writes it in buffer-sized pieces; the first failure is kept.
class TextWriter {
public:
    TextWriter(pc::Machine& m, uint16_t handle, uint8_t* buffer, uint32_t size)
        : m_(m), handle_(handle), buf_(buffer), size_(size) {}
    void put(std::string_view s);
    bool flush();
    bool failed() const { return error_ != 0; }
    uint16_t error() const { return error_; }

private:
    pc::Machine& m_;
    uint16_t handle_;
    uint8_t* buf_;
    uint32_t size_;
    uint32_t used_ = 0;
    uint16_t error_ = 0;
};

// The line end a text is written with.
inline std::string_view lineEnd(bool unix) { return unix ? "\n" : "\r\n"; }

// How a text is laid out in its file: its line ends and the encoding of its characters.
struct TextFormat {
    bool unix = false;  // LF alone ends a line, else CR LF
    bool utf8 = false;  // characters above 7Fh as UTF-8, else as their CP437 bytes
    bool bom = false;   // a UTF-8 file starts with the byte-order mark
};

// Puts one line's characters as `f` keeps them (without a line end).
void putText(TextWriter& w, std::string_view s, bool utf8);

// Writes every line of `text` to the open file `handle` through `buf` as `f` says (the
// byte-order mark first when it has one), tabs compressed when `entab`. The DOS error, 0 on
// success.
uint16_t writeLines(pc::Machine& m, const LineList& text, uint16_t handle, uint8_t* buf, uint32_t size, bool entab,
                    unsigned tabSize, TextFormat f);

}  // namespace editor
