// Fixed-capacity counted strings as the image stores them: a length byte, then N bytes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace editor {

#pragma pack(push, 1)
template <unsigned N>
struct Counted {
    static_assert(N >= 1 && N <= 255);
    static constexpr unsigned kCapacity = N;
    uint8_t len = 0;
    char chars[N] = {};

    std::string_view view() const { return {chars, len}; }
    operator std::string_view() const { return view(); }
    unsigned size() const { return len; }
    bool empty() const { return len == 0; }
    // Keeps the first N characters of s.
    void assign(std::string_view s) {
        len = uint8_t(std::min<size_t>(s.size(), N));
        std::memmove(chars, s.data(), len);
    }
    Counted& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    // 1-based character access, as the editor's columns count.
    char at(unsigned col) const { return chars[col - 1]; }
    bool append(std::string_view s) {
        if (len + s.size() > N) return false;
        std::memcpy(chars + len, s.data(), s.size());
        len = uint8_t(len + s.size());
        return true;
    }
    void clear() { len = 0; }
};
#pragma pack(pop)

static_assert(sizeof(Counted<255>) == 256);
static_assert(sizeof(Counted<79>) == 80);

}  // namespace editor
