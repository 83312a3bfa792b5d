// The two ways a text's characters are kept in its file, and telling them apart by the
// file's bytes. Inside the PC every character is a code page 437 byte; a UTF-8 file keeps
// bytes below 80h as they are and every other character as the UTF-8 of its CP437 glyph.
// Only the glyphs of 80h-FFh are converted: they are all distinct and none is ASCII, so a
// file read this way is written back with the very bytes it had.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace editor {

// What the bytes of a file, up to its end or a Ctrl+Z, say about its encoding.
enum class Evidence : uint8_t {
    Ascii,     // nothing above 7Fh and no byte-order mark: both encodings read it alike
    Utf8,      // well-formed UTF-8 holding a byte-order mark or characters above 7Fh, all in CP437
    NotUtf8,   // not well-formed UTF-8 (CP437 bytes, a cut or overlong sequence, a surrogate)
    Unmapped,  // well-formed UTF-8 holding a character CP437 has no byte 80h-FFh for
};

// The byte 80h-FFh whose CP437 glyph is `c`; 0 when there is none.
uint8_t cp437Byte(char32_t c);
// Writes the UTF-8 of CP437 byte `b` (itself below 80h) into `out`; its length, 1 to 3.
size_t utf8OfCp437(uint8_t b, char out[3]);

// Reads a file's bytes piece by piece and gives the evidence for all of them. A sequence may
// be split between pieces; one still open when the bytes end is cut, so not well-formed.
class EncodingScan {
public:
    // Takes the next piece; false once a Ctrl+Z has ended the text (the rest is not read).
    bool feed(const uint8_t* p, size_t n);
    // The evidence for everything fed, as if the file ended there.
    Evidence evidence() const;
    // The file starts with the UTF-8 byte-order mark (EF BB BF).
    bool byteOrderMark() const { return bom_; }

private:
    void take(char32_t c);
    uint8_t seq_[4] = {};
    uint8_t have_ = 0, need_ = 0;  // bytes of the open sequence held, and its full length
    bool ended_ = false, bad_ = false, unmapped_ = false, high_ = false, bom_ = false, started_ = false;
};

// The evidence for a whole file's bytes (and whether it starts with a byte-order mark).
Evidence scanEncoding(std::string_view bytes, bool* bom = nullptr);

// Converts UTF-8 read from a file into CP437 bytes in place, piece by piece: the result is
// never longer than what was read. A sequence split between pieces is kept for the next one;
// a byte that does not start a character CP437 has stays as it is.
class Utf8ToCp437 {
public:
    // Converts buf[0, n) in place; the length of the converted bytes. The bytes of a sequence
    // left open at the end are held back; `last` says no more bytes follow, so they stay.
    size_t convert(uint8_t* buf, size_t n, bool last);
    // Puts the bytes held back in front of the next piece at `buf`; how many.
    size_t restore(uint8_t* buf);

private:
    uint8_t held_[3] = {};
    uint8_t heldLen_ = 0;
};

}  // namespace editor
