/*
 * Turns help source into help file bytes in two stages. The parser walks the text line by line:
 * directives start topics, fill the index or break pages, and text lines go through one converter
 * into the current topic's expanded bytes. Cross-references and the index are checked only after
 * the last line, when the defined topics are known. The compiler then counts byte frequencies over
 * all topics, which must happen before any topic is packed because they share one code table, and
 * lays out the file. Topic numbers start at 1, vector positions at 0.
 */
#include "helpc/help_compiler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <sstream>

#include "toolkit/help_format.h"

namespace helpc {

namespace hf = toolkit::help;

namespace {

// Accepts one to five decimal digits and nothing else, so a sign, a blank or an empty string
// fails. The length limit keeps the value at 99999 or below, which cannot overflow, and out is
// written only on success.
bool parseNumber(std::string_view s, int& out) {
    if (s.empty() || s.size() > 5) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Converts one line of topic text to expanded bytes, keeping a stack of open markups
// across lines so a switch may span several lines.
class LineConverter {
public:
    // Appends the expanded form of one line without its line-end byte, which parse adds. On
    // failure out may already hold part of the line; parse then gives up the whole source. Open
    // switches and collected targets outlast the call, so one converter must see the lines of a
    // source in order.
    bool convert(std::string_view line, std::vector<uint8_t>& out, std::string& error) {
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\') {
                if (i + 1 >= line.size()) return fail(error, "backslash at end of line");
                char n = line[++i];
                if (n == 'x') {
                    int hi = i + 1 < line.size() ? hexDigit(line[i + 1]) : -1;
                    int lo = i + 2 < line.size() ? hexDigit(line[i + 2]) : -1;
                    if (hi < 0 || lo < 0) return fail(error, "\\x needs two hex digits");
                    uint8_t b = uint8_t(hi * 16 + lo);
                    // These byte values are markup in expanded text, so a literal one would be
                    // taken for a switch, reference or break. An ordinary value passes: \x41 gives
                    // 4 * 16 + 1 = 65, the letter A.
                    if (b <= hf::code::RefEnd || b == hf::code::PageBreak || b == hf::code::EndOfLine)
                        return fail(error, "\\x names a control byte of the help format");
                    out.push_back(b);
                    i += 2;
                } else {
                    out.push_back(uint8_t(n));
                }
                continue;
            }
            // Only 1, 2 or 3 followed by a colon opens a switch. Any other '{' falls through and
            // stays as text, whereas a '}' with no open switch is an error.
            if (c == '{' && i + 2 < line.size() && line[i + 1] >= '1' && line[i + 1] <= '3' && line[i + 2] == ':') {
                uint8_t sw = uint8_t(line[i + 1] - '0');
                if (std::count(open_.begin(), open_.end(), 's') >= 4)
                    return fail(error, "more than 4 nested attribute switches");
                open_.push_back('s');
                switches_.push_back(sw);
                out.push_back(sw);
                i += 2;
                continue;
            }
            if (c == '}') {
                if (open_.empty() || open_.back() != 's') return fail(error, "'}' without '{N:'");
                open_.pop_back();
                out.push_back(switches_.back());  // the same switch again turns it off
                switches_.pop_back();
                continue;
            }
            if (c == '[') {
                if (inRef_) return fail(error, "cross-reference inside a cross-reference");
                inRef_ = true;
                // The target comes after the text in the source but before it in the output, so
                // two zero bytes hold its place until ']' is reached. A position is kept, not a
                // pointer, because out may reallocate while the text is appended.
                refStart_ = out.size();
                out.push_back(hf::code::RefStart);
                out.push_back(0);
                out.push_back(0);
                continue;
            }
            if (c == ']') {
                if (!inRef_) return fail(error, "']' without '['");
                // In "](12)" the digits start two places after the bracket and number close - i -
                // 2 = 2. An empty target such as "]()" fails in parseNumber.
                size_t close = line.find(')', i);
                int target = 0;
                if (i + 1 >= line.size() || line[i + 1] != '(' || close == std::string_view::npos ||
                    !parseNumber(line.substr(i + 2, close - i - 2), target))
                    return fail(error, "a cross-reference needs its target as ](N)");
                // The target is stored low byte first: 300 becomes 44, then 1.
                out[refStart_ + 1] = uint8_t(target & 0xFF);
                out[refStart_ + 2] = uint8_t(target >> 8);
                out.push_back(hf::code::RefEnd);
                // A reference may point to a topic defined further down, so parse checks the
                // targets after the last line.
                targets.push_back(target);
                inRef_ = false;
                i = close;
                continue;
            }
            // Where char is signed, a byte of 0x80 or above is negative; without the cast it would
            // be refused as a control character.
            if (uint8_t(c) < 0x20 && c != '\t') return fail(error, "control character in text");
            out.push_back(uint8_t(c));
        }
        if (inRef_) return fail(error, "a cross-reference must end on its line");
        return true;
    }
    bool balanced() const { return open_.empty(); }
    std::vector<int> targets;

private:
    static bool fail(std::string& error, const char* why) {
        error = why;
        return false;
    }
    std::vector<char> open_;
    std::vector<uint8_t> switches_;
    bool inRef_ = false;
    size_t refStart_ = 0;
};

}  // namespace

std::optional<Source> parse(std::string_view text, std::string& error) {
    Source src;
    std::map<int, Topic> topics;
    Topic* cur = nullptr;
    LineConverter conv;
    std::vector<int> indexOrder;
    bool explicitIndex = false;
    int lineNo = 0;
    size_t pos = 0;
    auto failAt = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    // Ends the current topic's text and tells whether its switches are closed. It runs before each
    // new topic and once after the last line. Even a topic with no lines gets the end byte, so an
    // empty text later means a number that was never defined.
    auto finishTopic = [&]() -> bool {
        if (!cur) return true;
        // Trailing empty lines carry no text.
        while (cur->text.size() >= 1 && cur->text.back() == hf::code::EndOfLine) cur->text.pop_back();
        cur->text.push_back(hf::code::End);
        return conv.balanced();
    };
    // The bound is inclusive so that what follows the last newline, even nothing, is handled as a
    // line. The extra empty line this can add to a topic is trimmed by finishTopic, and a position
    // of size + 1 ends the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.size() - pos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with("@topic ")) {
            if (!finishTopic()) return failAt("attribute switch left open in the previous topic");
            std::string_view rest = line.substr(7);
            size_t sp = rest.find(' ');
            int n = 0;
            if (sp == std::string_view::npos || !parseNumber(rest.substr(0, sp), n) || n < 1)
                return failAt("expected @topic <number> <name or ->");
            if (topics.count(n)) return failAt("topic " + std::to_string(n) + " defined twice");
            std::string name(rest.substr(sp + 1));
            if (name == "-") name.clear();
            if (name.size() > 127) return failAt("topic name longer than 127 characters");
            Topic& t = topics[n];
            t.number = n;
            t.name = name;
            // Adding to a std::map does not move its elements, so this pointer stays valid as more
            // topics arrive.
            cur = &t;
            continue;
        }
        if (line.starts_with("@index")) {
            std::istringstream in{std::string(line.substr(6))};
            std::string tok;
            // An @index line with no numbers still counts and gives an empty index. Several such
            // lines add up, and the current topic stays open across them.
            explicitIndex = true;
            while (in >> tok) {
                int n = 0;
                if (!parseNumber(tok, n) || n < 1) return failAt("bad topic number in @index");
                indexOrder.push_back(n);
            }
            continue;
        }
        if (!cur) {
            // Once a topic has begun, a line starting with '#' is text like any other.
            if (line.empty() || line[0] == '#') continue;
            return failAt("text before the first @topic");
        }
        if (line == "@page") {
            cur->text.push_back(hf::code::PageBreak);
            continue;
        }
        std::string why;
        if (!conv.convert(line, cur->text, why)) return failAt(why);
        cur->text.push_back(hf::code::EndOfLine);
    }
    if (!finishTopic()) return failAt("attribute switch left open at the end");
    if (topics.empty()) {
        error = "no topics";
        return std::nullopt;
    }
    int last = topics.rbegin()->first;
    // Gaps are filled with topics that have neither name nor text, so that position n - 1 holds
    // topic n. With topics 1 and 3 defined, an empty topic 2 goes between them.
    for (int n = 1; n <= last; ++n) {
        Topic t = topics.count(n) ? topics[n] : Topic{n, "", {}};
        src.topics.push_back(std::move(t));
    }
    for (int target : conv.targets) {
        // Target 0 is the topic index and needs no text. Testing against last first keeps the
        // subscript in range.
        if (target > last || (target > 0 && src.topics[size_t(target - 1)].text.empty())) {
            error = "cross-reference to topic " + std::to_string(target) + ", which has no text";
            return std::nullopt;
        }
    }
    if (!explicitIndex)
        for (auto& t : src.topics)
            if (!t.name.empty()) indexOrder.push_back(t.number);
    for (int n : indexOrder) {
        // A listed topic must have a name to show. Order and repeats are kept as given.
        if (n > last || src.topics[size_t(n - 1)].name.empty()) {
            error = "@index lists topic " + std::to_string(n) + ", which has no name";
            return std::nullopt;
        }
        src.index.push_back(uint16_t(n));
    }
    return src;
}

namespace {
struct Packed {
    std::vector<uint8_t> bytes;
    size_t bufferNeed = 0;  // buffer size for in-place expansion of this topic
};

// Packs one topic into nibbles, low half of each byte first. A byte with a code takes one nibble;
// any other takes 15, then its low and high halves. A byte of code 2 followed by an uncoded 0xA7
// gives 2, 15, 7, 10, packed as 0xF2 0xA7.
Packed pack(const std::vector<uint8_t>& text, const std::array<int, 256>& codeOf) {
    std::vector<uint8_t> nibbles;
    std::vector<size_t> writtenBefore;  // bytes expanded before each nibble
    size_t written = 0;
    for (uint8_t b : text) {
        if (codeOf[b] >= 0) {
            writtenBefore.push_back(written);
            nibbles.push_back(uint8_t(codeOf[b]));
        } else {
            for (int k = 0; k < 3; ++k) writtenBefore.push_back(written);
            nibbles.push_back(15);
            nibbles.push_back(b & 0x0F);
            nibbles.push_back(b >> 4);
        }
        ++written;
    }
    if (nibbles.size() % 2) {  // pad: decodes to one extra byte after the end code
        writtenBefore.push_back(written);
        nibbles.push_back(0);
        ++written;
    }
    Packed p;
    for (size_t i = 0; i < nibbles.size(); i += 2) p.bytes.push_back(uint8_t(nibbles[i] | (nibbles[i + 1] << 4)));
    // In place, packed byte k sits at B - L + k and is read when writtenBefore[2k] bytes
    // have been written: B must keep the writer behind the reader, and hold the result.
    size_t L = p.bytes.size();
    // The packed form can be longer than the text: two uncoded bytes make six nibbles, so L is 3
    // while written is 2. At k = 0 the need is 0 + 3 - 0 = 3, more than the result alone would
    // take.
    size_t need = written;
    for (size_t k = 0; k < L; ++k) need = std::max(need, writtenBefore[2 * k] + L - k);
    p.bufferNeed = need;
    return p;
}

// Copies the value as it lies in memory, so byte order and struct layout go into the file
// unchanged. T must be trivially copyable.
template <class T>
void append(std::vector<uint8_t>& out, const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}
}  // namespace

std::vector<uint8_t> compile(const Source& src) {
    // The 15 most frequent bytes get one-nibble codes.
    std::array<size_t, 256> freq{};
    for (auto& t : src.topics)
        for (uint8_t b : t.text) ++freq[b];
    std::array<int, 256> order;
    for (int i = 0; i < 256; ++i) order[size_t(i)] = i;
    // The stable sort leaves equally frequent bytes in ascending order, so the same source gives
    // the same code table with any standard library.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[size_t(a)] > freq[size_t(b)]; });
    hf::HelpHeader h{};
    std::memcpy(h.signature, hf::kSignature, 4);
    std::array<int, 256> codeOf;
    codeOf.fill(-1);
    for (int c = 0; c < 15; ++c) {
        h.expansion[c] = uint8_t(order[size_t(c)]);
        codeOf[size_t(order[size_t(c)])] = c;
    }

    std::vector<uint8_t> names;
    std::vector<uint16_t> nameOffsets;
    for (auto& t : src.topics) {
        if (t.name.empty()) {
            nameOffsets.push_back(hf::kNoName);
        } else {
            // The offset is taken before the name is appended, so it marks the name's start within
            // the name area.
            nameOffsets.push_back(uint16_t(names.size()));
            hf::encodeName(names, t.name, true);
        }
    }
    size_t longest = 0, widest = 0, buffer = 0;
    // Only names listed in the index count here.
    for (uint16_t n : src.index) longest = std::max(longest, src.topics[n - 1u].name.size());
    std::vector<Packed> packed;
    for (auto& t : src.topics) {
        size_t col = 0;
        for (size_t i = 0; i < t.text.size(); ++i) {
            uint8_t b = t.text[i];
            if (b == hf::code::RefStart) {
                // Together with the loop's own step this passes the marker and both target bytes.
                // A target byte may have any value and would otherwise be counted as a column or
                // taken for a line end.
                i += 2;
                continue;
            }
            if (b == hf::code::EndOfLine || b == hf::code::PageBreak || b == hf::code::End) {
                col = 0;
                continue;
            }
            if (b <= hf::code::RefEnd) continue;
            widest = std::max(widest, ++col);
        }
        packed.push_back(t.text.empty() ? Packed{} : pack(t.text, codeOf));
        // The largest need of any topic is kept, so one buffer of that size can expand each of
        // them in turn.
        buffer = std::max(buffer, packed.back().bufferNeed);
    }
    h.topicCount = uint16_t(src.topics.size());
    h.bufferSize = uint16_t(buffer);
    h.indexCount = uint16_t(src.index.size());
    h.nameAreaSize = uint16_t(names.size());
    // Clamping matters because a plain cast would wrap: a width of 300 would be stored as 44
    // instead of 255.
    h.longestName = uint8_t(std::min<size_t>(longest, 255));
    h.widestLine = uint8_t(std::min<size_t>(widest, 255));

    std::vector<uint8_t> out;
    append(out, h);
    for (uint16_t o : nameOffsets) append(out, o);
    out.insert(out.end(), names.begin(), names.end());
    for (uint16_t n : src.index) append(out, n);
    // The table precedes the packed texts but needs their positions, so its space is set aside now
    // and filled as each text is appended. Offsets count from the start of the file.
    size_t tableAt = out.size();
    out.resize(out.size() + 6 * src.topics.size());
    for (size_t i = 0; i < src.topics.size(); ++i) {
        hf::TopicEntry e{hf::kNoText, 0};
        if (!packed[i].bytes.empty()) {
            e.offset = uint32_t(out.size());
            e.packedLength = uint16_t(packed[i].bytes.size());
            out.insert(out.end(), packed[i].bytes.begin(), packed[i].bytes.end());
        }
        // The address is computed afresh each time because the insert above may have moved the
        // buffer. The slot size of 6 must match sizeof e, or entries would overlap or leave gaps.
        std::memcpy(out.data() + tableAt + 6 * i, &e, sizeof e);
    }
    return out;
}

}  // namespace helpc
