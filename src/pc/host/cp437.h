// Code page 437 glyphs and Unicode: what each byte of text video memory shows, and the
// nearest glyph for a character a host program prints.
#pragma once
#include <cstdint>
#include <string>

namespace pc::host {

// The glyph of a video-memory byte (00h shows blank, FFh as no-break space).
char32_t cp437ToUnicode(uint8_t b);
// The CP437 byte whose glyph is closest to `c`; '?' when nothing resembles it.
uint8_t unicodeToCp437(char32_t c);
// Whether `c` has a glyph of its own in CP437 (not merely a look-alike).
bool hasCp437Glyph(char32_t c);
// `base` followed by the combining `mark`: the precomposed letter where CP437 has it,
// else `base` alone.
char32_t composeWith(char32_t base, char32_t mark);
// Appends `c` encoded as UTF-8.
void appendUtf8(std::string& out, char32_t c);

}  // namespace pc::host
