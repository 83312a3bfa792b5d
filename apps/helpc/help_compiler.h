// The help compiler: readable help source in, help file bytes out.
//
// Source format (ASCII; CP437 bytes as \xNN):
//   # comment               a line starting with '#' outside a topic's text is ignored
//   @topic N Name           starts topic N (1-based) with a searchable name
//   @topic N -              starts topic N without a name
//   @index N N N ...        the topic index in display order (default: named topics by number)
//   @page                   a page break inside a topic
//   {1:text} {2:..} {3:..}  text in attribute switch 1, 2 or 3 (may nest)
//   [text](N)               a cross-reference to topic N (0 = the topic index)
//   \{ \} \[ \] \( \) \\    literal characters; \xNN any byte
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helpc {

struct Topic {
    int number = 0;
    std::string name;           // empty: no name
    std::vector<uint8_t> text;  // expanded form, ending with the end-of-topic byte
};

struct Source {
    std::vector<Topic> topics;  // topics[i].number == i + 1
    std::vector<uint16_t> index;
};

// Parses help source; on error returns nullopt with "line N: reason" in `error`.
std::optional<Source> parse(std::string_view text, std::string& error);

// Builds the help file bytes.
std::vector<uint8_t> compile(const Source& src);

}  // namespace helpc
