// Fixed-capacity counted strings: a length byte, then the characters, no terminator. They
// live inside image objects and data segments, so they never allocate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace toolkit {

#pragma pack(push, 1)
template <size_t N>
struct CountedString {
    static_assert(N >= 1 && N <= 255);
    uint8_t len = 0;
    char chars[N] = {};

    static constexpr size_t capacity() { return N; }
    size_t size() const { return len; }
    bool empty() const { return len == 0; }
    std::string_view view() const { return std::string_view(chars, len); }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }

    // Keeps at most N characters of s; the bytes after the text are zeroed.
    void assign(std::string_view s) {
        len = uint8_t(s.size() < N ? s.size() : N);
        std::memcpy(chars, s.data(), len);
        std::memset(chars + len, 0, N - len);
    }
    CountedString& operator=(std::string_view s) { assign(s); return *this; }
    bool push_back(char c) {
        if (len >= N) return false;
        chars[len++] = c;
        return true;
    }
    void clear() { assign({}); }
    char& operator[](size_t i) { return chars[i]; }
    char operator[](size_t i) const { return chars[i]; }
};
#pragma pack(pop)

}  // namespace toolkit
