// Key tables from arbitrary bytes: the first two bytes give the area, the next the matcher's
// options, the rest is the table, then additions and keystrokes taken from the same bytes.
// Every lookup, addition and match must stay inside the table's bytes, and an addition that
// fails must leave the table as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/key_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint16_t area = uint16_t((data[0] | data[1] << 8) % 600);
    const uint16_t options = data[2] & 0x07;
    data += 3;
    size -= 3;
    // The table: area + 1 bytes, from the input as far as it goes.
    std::vector<uint8_t> bytes(area + 1u, 0);
    const size_t take = size < bytes.size() ? size : bytes.size();
    std::memcpy(bytes.data(), data, take);
    data += take;
    size -= take;

    config::KeyTable table(bytes, area);
    for (const config::KeyEntry& e : table) {
        if (e.keys.data() < bytes.data() || e.keys.data() + e.keys.size() > bytes.data() + bytes.size()) std::abort();
    }
    // Additions: a length byte (1..4), that many key bytes, a command.
    size_t i = 0;
    while (i + 2 <= size && data[i] & 0x80) {
        const size_t n = (data[i] & 0x03) + 1u;
        if (i + 1 + n + 1 > size) break;
        const std::vector<uint8_t> before = bytes;
        int rc = table.add(std::span<const uint8_t>(data + i + 1, n), data[i + 1 + n]);
        if (rc != 0 && bytes != before) std::abort();
        i += n + 2;
    }
    // Keystrokes: key words of two bytes each (character, scan code).
    config::KeyMatcher matcher;
    for (; i + 2 <= size; i += 2) matcher.feed(table, config::KeyWord(uint16_t(data[i] | data[i + 1] << 8)), options);
    return 0;
}
