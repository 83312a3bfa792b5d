// Fixed-capacity counted string: one length byte, then `N` character bytes, no terminator.
// The layout used in program images and in configuration blocks. A length byte larger than
// the capacity (a damaged or hand-patched block) is read as the capacity.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

#pragma pack(push, 1)
template <size_t N>
struct CountedString {
    static_assert(N >= 1 && N <= 255, "a length byte counts at most 255 characters");
    static constexpr size_t kCapacity = N;

    uint8_t len = 0;
    char chars[N] = {};

    constexpr CountedString() = default;
    constexpr CountedString(std::string_view s) { assign(s); }  // cut to the capacity

    static constexpr size_t capacity() { return N; }
    constexpr size_t size() const { return len > N ? N : len; }
    constexpr bool empty() const { return size() == 0; }
    constexpr bool full() const { return size() == N; }
    constexpr std::string_view view() const { return std::string_view(chars, size()); }
    constexpr char operator[](size_t i) const { return chars[i]; }
    constexpr char& operator[](size_t i) { return chars[i]; }
    constexpr const char* data() const { return chars; }
    std::string str() const { return std::string(view()); }
    constexpr operator std::string_view() const { return view(); }

    // Replaces the contents, cut to the capacity; the unused bytes become 0 so the stored
    // image is deterministic.
    constexpr void assign(std::string_view s) {
        const size_t n = s.size() < N ? s.size() : N;
        for (size_t i = 0; i < N; ++i) chars[i] = i < n ? s[i] : '\0';
        len = uint8_t(n);
    }
    constexpr CountedString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    constexpr void clear() { assign({}); }
    // Appends as much of `s` as fits; false when something was cut.
    constexpr bool append(std::string_view s) {
        size_t n = size();
        size_t i = 0;
        for (; i < s.size() && n < N; ++i) chars[n++] = s[i];
        len = uint8_t(n);
        return i == s.size();
    }
    constexpr bool push_back(char c) { return append(std::string_view(&c, 1)); }
    // Writes a too-large length byte back as the capacity.
    constexpr void normalize() { len = uint8_t(size()); }

    constexpr bool operator==(std::string_view s) const { return view() == s; }
    template <size_t M>
    constexpr bool operator==(const CountedString<M>& o) const {
        return view() == o.view();
    }
};
#pragma pack(pop)

static_assert(sizeof(CountedString<1>) == 2);
static_assert(sizeof(CountedString<79>) == 80);
static_assert(alignof(CountedString<64>) == 1);

}  // namespace pc
