// The help file: header, topic names, topic index, topic table and nibble-packed texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace toolkit::help {

#pragma pack(push, 1)
struct HelpHeader {
    char signature[4];      // "MVH1"
    uint16_t topicCount;    // T
    uint16_t bufferSize;    // B: room to expand the largest topic in place
    uint16_t indexCount;    // I
    uint16_t nameAreaSize;  // N
    uint8_t unused12;
    uint8_t longestName;  // longest name listed in the topic index
    uint8_t widestLine;   // widest text line of any topic
    uint8_t unused15[3];
    uint8_t expansion[16];  // bytes coded by nibbles 0-14; the 16th is unused
};
struct TopicEntry {
    uint32_t offset;  // file offset of the packed text; 0xFFFFFFFF = no text
    uint16_t packedLength;
};
#pragma pack(pop)
static_assert(sizeof(HelpHeader) == 34);
static_assert(offsetof(HelpHeader, topicCount) == 4);
static_assert(offsetof(HelpHeader, nameAreaSize) == 10);
static_assert(offsetof(HelpHeader, longestName) == 13);
static_assert(offsetof(HelpHeader, widestLine) == 14);
static_assert(offsetof(HelpHeader, expansion) == 18);
static_assert(sizeof(TopicEntry) == 6);

constexpr char kSignature[4] = {'M', 'V', 'H', '1'};
constexpr uint32_t kNoText = 0xFFFFFFFF;
constexpr uint16_t kNoName = 0xFFFF;

// Bytes of an expanded topic text.
namespace code {
constexpr uint8_t End = 0;
constexpr uint8_t Attr1 = 1, Attr2 = 2, Attr3 = 3;  // attribute switches
constexpr uint8_t RefStart = 4;                     // then a 16-bit target topic
constexpr uint8_t RefEnd = 5;
constexpr uint8_t PageBreak = 12;
constexpr uint8_t EndOfLine = 13;
}  // namespace code

constexpr int kMaxPages = 20;
constexpr int kMaxRefs = 50;

// Expands nibble-packed text (low half first; 15 = literal byte from the next two nibbles,
// low half first) into `out`. Returns the bytes written, or nullopt when the output would
// overflow `out` or a literal is cut off. Works in place when the packed bytes sit at the
// end of `out` and the buffer is as large as the file's buffer size says.
std::optional<size_t> expand(std::span<const uint8_t> packed, const uint8_t (&table)[16], std::span<uint8_t> out);

// A name entry: length byte (bit 7 searchable, bits 0-6 complement of the length), then the
// complemented name bytes. Returns the name, or nullopt when it runs past `area`.
std::optional<std::string> decodeName(std::span<const uint8_t> area, size_t offset, bool* searchable = nullptr);
void encodeName(std::vector<uint8_t>& area, const std::string& name, bool searchable);

}  // namespace toolkit::help
