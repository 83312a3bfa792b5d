#include "pc/dos/host_names.h"

#include <algorithm>
#include <array>
#include <utility>

#include "pc/cp437.h"

namespace pc::dos {

namespace {
// The characters of bytes 80h-FFh, sorted, with their bytes.
struct UpperHalf {
    std::array<std::pair<char32_t, uint8_t>, 128> byChar{};
    UpperHalf() {
        for (int b = 0x80; b < 0x100; ++b) byChar[size_t(b - 0x80)] = {cp437Glyph(uint8_t(b)), uint8_t(b)};
        std::sort(byChar.begin(), byChar.end());
    }
    std::optional<uint8_t> byteOf(char32_t c) const {
        if (c >= 0x20 && c < 0x7F) return uint8_t(c);
        auto it = std::lower_bound(byChar.begin(), byChar.end(), std::pair<char32_t, uint8_t>{c, 0});
        if (it != byChar.end() && it->first == c) return it->second;
        return std::nullopt;
    }
};

const UpperHalf& upperHalf() {
    static const UpperHalf t;
    return t;
}

// Converts `host`; `bad` is put for each character without a byte, or nullopt returned when
// `bad` is 0.
std::optional<std::string> convert(std::string_view host, char bad) {
    std::string out;
    out.reserve(host.size());
    for (size_t at = 0; at < host.size();) {
        std::optional<char32_t> c = nextUtf8(host, at);
        std::optional<uint8_t> b = c ? upperHalf().byteOf(*c) : std::nullopt;
        if (!c) ++at;  // a byte that is not UTF-8 counts as one character
        if (!b && !bad) return std::nullopt;
        out.push_back(b ? char(*b) : bad);
    }
    return out;
}
}  // namespace

std::string hostFormOf(std::string_view dosName) {
    std::string out;
    out.reserve(dosName.size());
    for (char ch : dosName) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) out.push_back(ch);
        else appendUtf8(out, cp437Glyph(b));
    }
    return out;
}

std::optional<std::string> dosFormOf(std::string_view hostName) { return convert(hostName, 0); }

std::string dosFormOrUnderscores(std::string_view hostName) { return *convert(hostName, '_'); }

}  // namespace pc::dos
