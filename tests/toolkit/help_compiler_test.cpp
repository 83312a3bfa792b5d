/*
 * Compiles help source into the binary help file and reads the bytes back by offset, so both the
 * parser and the file layout are pinned down. Source passes through parse(), which yields a parsed
 * form or an error text, then compile(), then expandTopic(), which unpacks one topic. Further
 * tests check the error messages, the limits of the expander and the project's own help text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "helpc/help_compiler.h"
#include "toolkit/help_format.h"

namespace {

namespace hf = toolkit::help;

// Copies the bytes out because a value in the file may lie at an unaligned offset. The caller must
// keep at + sizeof(T) within the file.
template <class T>
T readAt(const std::vector<uint8_t>& f, size_t at) {
    T v;
    std::memcpy(&v, f.data() + at, sizeof v);
    return v;
}

// Expands a topic the way the help window does: packed bytes at the end of a buffer of the
// header's size, expanded in place from its start.
std::vector<uint8_t> expandTopic(const std::vector<uint8_t>& file, int topic) {
    auto h = readAt<hf::HelpHeader>(file, 0);
    // The topic table follows a 34-byte header, a two-byte name offset per topic, the name area
    // and a two-byte word per index entry.
    size_t table = 34 + 2u * h.topicCount + h.nameAreaSize + 2u * h.indexCount;
    // Topics count from 1 and entries take six bytes, so topic 2 starts 6 bytes into the table.
    auto e = readAt<hf::TopicEntry>(file, table + 6u * size_t(topic - 1));
    if (e.offset == hf::kNoText) return {};
    std::vector<uint8_t> buf(h.bufferSize);
    EXPECT_LE(e.packedLength, buf.size());
    // With the packed bytes at the far end, output can grow from the start of the same buffer, as
    // long as it does not overtake input still unread.
    std::memcpy(buf.data() + buf.size() - e.packedLength, file.data() + e.offset, e.packedLength);
    std::span<const uint8_t> packed(buf.data() + buf.size() - e.packedLength, e.packedLength);
    auto n = hf::expand(packed, h.expansion, buf);
    EXPECT_TRUE(n.has_value());
    buf.resize(n.value_or(0));
    return buf;
}

TEST(HelpCompiler, RoundTripsTopicsNamesIndexAndReferences) {
    const char* src =
        "# two topics\n"
        "@index 2 1\n"
        "@topic 1 First topic\n"
        "Hello {1:bold {2:nested}} text\n"
        "@page\n"
        "See [the second](2) or the [index](0).\n"
        "@topic 2 Second\n"
        "Only \\[brackets\\] and \\xB3.\n";
    std::string error;
    auto parsed = helpc::parse(src, error);
    ASSERT_TRUE(parsed) << error;
    auto file = helpc::compile(*parsed);
    auto h = readAt<hf::HelpHeader>(file, 0);
    EXPECT_EQ(std::memcmp(h.signature, "MVH1", 4), 0);
    EXPECT_EQ(h.topicCount, 2);
    EXPECT_EQ(h.indexCount, 2);
    EXPECT_EQ(h.longestName, 11);
    // Two topics take 4 bytes of name offsets, so the index starts behind them and the name area.
    // Its first word is 2 because the source says "@index 2 1".
    EXPECT_EQ(readAt<uint16_t>(file, 34 + 4 + h.nameAreaSize), 2);  // index in display order

    std::span<const uint8_t> names(file.data() + 34 + 4, h.nameAreaSize);
    bool searchable = false;
    // Name offsets count from the start of the name area; topic 1 has its offset at byte 34, topic
    // 2 at byte 36.
    EXPECT_EQ(hf::decodeName(names, readAt<uint16_t>(file, 34), &searchable), "First topic");
    EXPECT_TRUE(searchable);
    EXPECT_EQ(hf::decodeName(names, readAt<uint16_t>(file, 36)), "Second");

    // The expected control bytes: 1 and 2 switch an attribute on and, repeated, off again; 4 and a
    // two-byte target, low byte first, open a reference, and 5 closes it.
    std::vector<uint8_t> want;
    auto add = [&](std::string_view s) { want.insert(want.end(), s.begin(), s.end()); };
    add("Hello ");
    want.push_back(1);
    add("bold ");
    want.push_back(2);
    add("nested");
    want.push_back(2);
    want.push_back(1);
    // A hex escape takes in every hex digit after it; the S of "See" ends this one.
    add(" text\r\x0cSee ");
    want.insert(want.end(), {4, 2, 0});
    add("the second\x05 or the ");
    want.insert(want.end(), {4, 0, 0});
    add("index\x05.");
    want.push_back(0);
    auto got = expandTopic(file, 1);
    // Must be fatal, since std::equal reads want.size() bytes from got.
    ASSERT_GE(got.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
    auto second = expandTopic(file, 2);
    std::string s2(second.begin(), second.end());
    EXPECT_EQ(s2.substr(0, s2.find('\0')), "Only [brackets] and \xB3.");
}

TEST(HelpCompiler, RefusesBadSource) {
    struct Case {
        const char* src;
        const char* error;
    } cases[] = {
        {"hello\n", "line 1: text before the first @topic"},
        {"@topic 1 A\nsee [x](3)\n", "cross-reference to topic 3, which has no text"},
        {"@topic 1 A\n{1:open\n", "line 3: attribute switch left open at the end"},
        {"@topic 1 A\n@topic 1 B\n", "line 2: topic 1 defined twice"},
        {"@index 2\n@topic 1 A\n@topic 2 -\nx\n", "@index lists topic 2, which has no name"},
        {"@topic 1 A\n[a](1\n", "line 2: a cross-reference needs its target as ](N)"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.src);
        std::string error;
        EXPECT_FALSE(helpc::parse(c.src, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(HelpFormat, ExpandRefusesOverflowAndCutLiterals) {
    // A code is one nibble, low nibble first: 0x10 gives table entry 0, then entry 1. Nibble 15
    // announces a literal byte, which needs two more nibbles.
    uint8_t table[16] = {'a', 'b'};
    std::vector<uint8_t> out(1);
    std::vector<uint8_t> twoCodes = {0x10};  // 'a' then 'b': two bytes into a one-byte buffer
    EXPECT_FALSE(hf::expand(twoCodes, table, out));
    std::vector<uint8_t> cut = {0x0F};  // literal marker, then only one nibble
    // Eight bytes leave ample room, so this refusal comes from the cut literal and not from a full
    // buffer.
    std::vector<uint8_t> big(8);
    EXPECT_FALSE(hf::expand(cut, table, big));
}

TEST(HelpCompiler, ShippedHelpCompilesWithTheTopicsTheUtilitiesUse) {
    std::FILE* f = std::fopen(MORVA_SOURCE_DIR "/help/edit.txt", "rb");
    ASSERT_TRUE(f);
    std::string text;
    char buf[4096];
    // Appends exactly the n bytes read, so a short last block adds nothing stale from buf.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    std::string error;
    auto parsed = helpc::parse(text, error);
    ASSERT_TRUE(parsed) << error;
    auto file = helpc::compile(*parsed);
    auto h = readAt<hf::HelpHeader>(file, 0);
    EXPECT_LE(h.widestLine, 62) << "text must fit the help window";
    for (int topic : {1, 19, 20, 21}) {
        SCOPED_TRACE(topic);
        auto text = expandTopic(file, topic);
        ASSERT_FALSE(text.empty());
    }
}

}  // namespace
