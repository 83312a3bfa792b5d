// Reading and writing DOS text files line by line through a buffer in the PC's memory.
#pragma once
#include <cstdint>
#include <string_view>

#include "editor/counted.h"
#include "editor/ed_line.h"

namespace pc {
class Machine;
}

namespace editor {

// Splits a file into lines. A carriage return ends a line and a line feed right after it
// belongs to the line end; a bare line feed is an ordinary character, unless the file's first
// line end is a bare line feed, which makes it a file with line-feed line ends. Ctrl+Z or the
// physical end ends the file; a last line without a line end is still a line.
class TextReader {
public:
    enum Status { Line, End, Error };
    TextReader(pc::Machine& m, uint16_t handle, uint8_t* buffer, uint32_t size)
        : m_(m), handle_(handle), buf_(buffer), size_(size) {}
    // The next line, cut at 255 characters (cut tells whether it was).
    Status next(Counted<255>& line, bool& cut);
    bool lineFeedEnds() const { return unix_; }
    uint16_t error() const { return error_; }

private:
    bool fill();
    pc::Machine& m_;
    uint16_t handle_;
    uint8_t* buf_;
    uint32_t size_;
    uint32_t pos_ = 0, len_ = 0;
    bool ended_ = false, skipLf_ = false, decided_ = false, unix_ = false;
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

// Writes every line of `text` to the open file `handle` through `buf`, each with its line end
// (LF alone when `unix`, else CR LF), tabs compressed when `entab`. The DOS error, 0 on success.
uint16_t writeLines(pc::Machine& m, const LineList& text, uint16_t handle, uint8_t* buf, uint32_t size, bool entab,
                    unsigned tabSize, bool unix);

}  // namespace editor
