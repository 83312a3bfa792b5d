// Telling a UTF-8 file from a CP437 one by its bytes, and the conversion both ways.
#include "editor/text_encoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "pc/cp437.h"

namespace editor {
namespace {

// Each byte becomes two hex digits and a space, three characters and the terminating NUL, which
// just fill b. The loop variable is an unsigned char so that a byte such as C3h reaches %02X as C3
// and not as a sign-extended FFFFFFC3. The result ends in a space, so the messages below add none
// after it.
std::string hex(std::string_view s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) std::snprintf(b, sizeof b, "%02X ", c), out += b;
    return out;
}

const char* name(Evidence e) {
    switch (e) {
    case Evidence::Ascii: return "Ascii";
    case Evidence::Utf8: return "Utf8";
    case Evidence::NotUtf8: return "NotUtf8";
    case Evidence::Unmapped: return "Unmapped";
    }
    // Reached only by a value outside the four enumerators, so that a failure message still has
    // text to print.
    return "?";
}

TEST(TextEncodingTest, TheEvidenceOfATableOfFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        // One character without a CP437 byte is enough for Unmapped, even beside others that have
        // one, as in the row with both an e-acute and the Euro sign.
        Evidence evidence;
        // Judged apart from the evidence: a mark at the very start counts even when a later
        // character makes the text Unmapped, and one further in does not.
        bool bom;
    } cases[] = {
        {"empty", "", Evidence::Ascii, false},
        {"ASCII with line ends and tabs", "plain\ttext\r\nline two\n", Evidence::Ascii, false},
        {"CP437 bytes (caf\x82, a box corner)", "caf\x82 \xDA\xC4\xBF\r\n", Evidence::NotUtf8, false},
        {"UTF-8, all in CP437", "caf\xC3\xA9 ni\xC3\xB1o \xC3\xBC \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\n",
         Evidence::Utf8, false},
        {"UTF-8 with the Euro sign, which CP437 lacks",
         "caf\xC3\xA9 \xE2\x82\xAC"
         "5\n",
         Evidence::Unmapped, false},
        {"UTF-8 with a character beyond the BMP", "\xF0\x9F\x98\x80\n", Evidence::Unmapped, false},
        {"UTF-8 with a section sign (CP437 has it only at 15h)", "\xC2\xA7 1\n", Evidence::Unmapped, false},
        {"invalid UTF-8: a lone continuation byte", "a\x80z", Evidence::NotUtf8, false},
        {"invalid UTF-8: a lead byte before ASCII", "\xC3z", Evidence::NotUtf8, false},
        {"invalid UTF-8: F8h", "\xF8\x88\x80\x80\x80", Evidence::NotUtf8, false},
        {"a byte-order mark and ASCII", "\xEF\xBB\xBFhello\r\n", Evidence::Utf8, true},
        {"a byte-order mark alone", "\xEF\xBB\xBF", Evidence::Utf8, true},
        {"a byte-order mark and UTF-8", "\xEF\xBB\xBF\xC3\xA9", Evidence::Utf8, true},
        {"a byte-order mark further in", "a\xEF\xBB\xBF", Evidence::Unmapped, false},
        {"a byte-order mark and the Euro sign", "\xEF\xBB\xBF\xE2\x82\xAC", Evidence::Unmapped, true},
        {"overlong: C0 AF for '/'", "a\xC0\xAF", Evidence::NotUtf8, false},
        {"overlong: E0 80 AF", "\xE0\x80\xAF", Evidence::NotUtf8, false},
        {"overlong: an e-acute in three bytes", "\xE0\x83\xA9", Evidence::NotUtf8, false},
        {"a surrogate: ED A0 80", "\xED\xA0\x80", Evidence::NotUtf8, false},
        {"beyond U+10FFFF: F4 90 80 80", "\xF4\x90\x80\x80", Evidence::NotUtf8, false},
        {"a sequence cut at the end", "caf\xC3", Evidence::NotUtf8, false},
        {"a three-byte sequence cut at the end", "x\xE2\x94", Evidence::NotUtf8, false},
        {"a sequence cut by a line end", "\xE2\x94\r\n\x80", Evidence::NotUtf8, false},
        {"a sequence cut by Ctrl+Z", "\xC3\x1A\xA9", Evidence::NotUtf8, false},
        {"bytes after Ctrl+Z are not the text's", "ok\x1A\xFF\xFE", Evidence::Ascii, false},
        {"UTF-8 before Ctrl+Z", "\xC3\xA9\x1A\x80", Evidence::Utf8, false},
        {"a no-break space (FFh)", "a\xC2\xA0z", Evidence::Utf8, false},
    };
    for (const auto& c : cases) {
        bool bom = false;
        Evidence got = scanEncoding(c.bytes, &bom);
        EXPECT_EQ(got, c.evidence) << c.what << ": " << hex(c.bytes) << "gives " << name(got);
        EXPECT_EQ(bom, c.bom) << c.what;
    }
}

// Feeding one to three bytes at a time cuts the mark and the sequences at their inner bytes, so
// the scan must carry its state from one feed to the next. For E0 80 AF that includes the lead
// byte, which alone makes the 80h after it overlong.
TEST(TextEncodingTest, TheEvidenceDoesNotDependOnWhereTheFileIsCutIntoPieces) {
    const std::string files[] = {
        "caf\xC3\xA9 \xE2\x94\x8C\xE2\x94\x80 \xF0\x9F\x98\x80",
        "\xEF\xBB\xBF\xC3\xB1",
        "ab\xE2\x94",
        "\xE0\x80\xAF",
    };
    for (const auto& f : files) {
        bool wholeBom = false;
        Evidence whole = scanEncoding(f, &wholeBom);
        for (size_t piece = 1; piece <= 3; ++piece) {
            EncodingScan s;
            // The last piece may be shorter: the five bytes of the second file go in as 2, 2 and
            // 1.
            for (size_t at = 0; at < f.size(); at += piece)
                s.feed(reinterpret_cast<const uint8_t*>(f.data()) + at, std::min(piece, f.size() - at));
            // No call marks the end of the input, so evidence() itself has to count a sequence
            // still open, as in the third file, as NotUtf8.
            EXPECT_EQ(s.evidence(), whole) << hex(f) << "in pieces of " << piece;
            EXPECT_EQ(s.byteOrderMark(), wholeBom) << hex(f);
        }
    }
}

TEST(TextEncodingTest, TheUpperHalfOfCp437RoundTripsThroughUtf8) {
    std::set<char32_t> glyphs;
    // An int counter, since a uint8_t would wrap from FFh to 0 and the loop would never end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        char32_t g = pc::cp437Glyph(uint8_t(b));
        EXPECT_GE(g, 0x80u) << "byte " << b << " has an ASCII glyph";
        // Two bytes with one glyph could not both come back from cp437Byte.
        EXPECT_TRUE(glyphs.insert(g).second) << "byte " << b << " shares its glyph";
        EXPECT_EQ(cp437Byte(g), b);
        // Three bytes are enough, as every CP437 glyph lies below U+10000: 82h gives C3 A9, C4h
        // gives E2 94 80.
        char seq[3];
        std::string utf8(seq, utf8OfCp437(uint8_t(b), seq));
        EXPECT_EQ(scanEncoding(utf8), Evidence::Utf8) << "byte " << b;
        uint8_t buf[3];
        std::copy(utf8.begin(), utf8.end(), buf);
        Utf8ToCp437 d;
        // The conversion works in place: the sequence in buf is replaced by its single byte, and
        // the result is the new length.
        ASSERT_EQ(d.convert(buf, utf8.size(), true), 1u) << "byte " << b;
        EXPECT_EQ(buf[0], b);
    }
    // A result of 0 means that no byte from 80h up stands for the character.
    EXPECT_EQ(cp437Byte(U'A'), 0);    // ASCII stands for itself
    EXPECT_EQ(cp437Byte(0x263A), 0);  // the glyph of 01h is not converted
    EXPECT_EQ(cp437Byte(0x20AC), 0);  // the Euro sign
}

TEST(TextEncodingTest, ConversionKeepsASequenceSplitBetweenPieces) {
    // "é─" with the pieces cut inside both sequences.
    const std::string file = "a\xC3\xA9\xE2\x94\x80z";
    // Cuts 2, 4 and 5 fall inside a sequence, the others between characters, where nothing is
    // held. With cut 5 the first call gives "a\x82" and holds E2 94; these go back to the front of
    // buf, 80 and z follow them, and the second call converts four bytes to "\xC4z".
    for (size_t cut = 1; cut < file.size(); ++cut) {
        uint8_t buf[16];
        Utf8ToCp437 d;
        std::string out;
        std::copy(file.begin(), file.begin() + long(cut), buf);
        size_t n = d.convert(buf, cut, false);
        // Taken out before restore(), which writes the held bytes over the start of buf.
        out.append(reinterpret_cast<char*>(buf), n);
        size_t held = d.restore(buf);
        std::copy(file.begin() + long(cut), file.end(), buf + held);
        n = d.convert(buf, held + file.size() - cut, true);
        out.append(reinterpret_cast<char*>(buf), n);
        EXPECT_EQ(out, "a\x82\xC4z") << "cut at " << cut;
    }
    // At the end, an open sequence stays as its bytes.
    uint8_t buf[4] = {'x', 0xE2, 0x94};
    Utf8ToCp437 d;
    // The true says that no more input follows, so the two open bytes are given out and counted
    // instead of held.
    EXPECT_EQ(d.convert(buf, 3, true), 3u);
    EXPECT_EQ(buf[1], 0xE2);
}

}  // namespace
}  // namespace editor
