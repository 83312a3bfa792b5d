// Line entry: a one-line field edited in place (with horizontal scrolling when the text is
// wider than the field), and a one-character field that accepts a given set of characters.
// Keys come from the entry-field key table; Esc (command 4) cancels either.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "toolkit/command_window.h"
#include "toolkit/counted_string.h"

namespace toolkit {

namespace eopt {
constexpr uint16_t StartAtEnd = 0x0001;         // the cursor starts after the text (else at its start)
constexpr uint16_t ReplaceOnType = 0x0002;      // a character typed first replaces the whole text
constexpr uint16_t Upper = 0x0004;              // letters are stored in upper case
constexpr uint16_t Trim = 0x0008;               // leading and trailing blanks are dropped on accepting
constexpr uint16_t Overwrite = 0x0010;          // start in overwrite mode (else insert)
constexpr uint16_t EndOnUpDown = 0x0020;        // Up and Down end the entry (for fields of a screen)
constexpr uint16_t EndOnClickOutside = 0x0040;  // a click outside the field ends it with 6 (text kept)
}  // namespace eopt

class LineEntry : public CommandWindow {
public:
    static constexpr int kMaxLen = 255;

    // A field `width` cells wide at a screen row and column, without a frame.
    uint16_t create(pc::Machine& m, int row, int col, int width, const ColorSet& colors, CommandProcessor* processor,
                    uint16_t entryOptions = 0);

    // Edits `text` (at most maxLen characters). Returns the command that ended the entry:
    // 3 (Enter) or 47 (done), 4 (Esc, text unchanged), 5, an exit command or one >= 200.
    // The text is stored back unless the entry was cancelled (4) or failed (5).
    template <size_t N>
    uint8_t edit(pc::Machine& m, CountedString<N>& text, int maxLen = int(N)) {
        return editBuffer(m, text.chars, text.len, std::min<int>(maxLen, int(N)));
    }
    uint8_t editBuffer(pc::Machine& m, char* chars, uint8_t& len, int maxLen);
    // Reads one character of `allowed` (letters compared and stored in upper case) into ch,
    // which the field shows first. A typed allowed character or Enter accepts (3); Esc is 4.
    uint8_t editChar(pc::Machine& m, char& ch, std::string_view allowed);

    uint16_t entryOptions() const { return entryOptions_; }
    void setEntryOptions(uint16_t o) { entryOptions_ = o; }
    bool modified() const { return modified_; }
    bool insertMode() const { return insert_; }

    void drawContents(pc::Machine& m) override;

private:
    void apply(pc::Machine& m, uint8_t command);
    void insertChar(pc::Machine& m, char c);
    void placeCursor(pc::Machine& m);
    void setFresh(pc::Machine& m, bool on);

    uint16_t entryOptions_ = 0;
    CountedString<kMaxLen> work_;
    CountedString<kMaxLen> initial_;
    int maxLen_ = 0;
    int pos_ = 0;     // cursor, 0-based index into the text
    int offset_ = 0;  // first text character shown
    bool insert_ = true;
    bool fresh_ = false;
    bool modified_ = false;
    bool charField_ = false;
};

// Writes `prompt` at a screen row and column in the prompt pair and edits `text` in a field
// of `width` cells right after it; the field window is released afterwards.
template <size_t N>
uint8_t readLine(pc::Machine& m, int row, int col, std::string_view prompt, CountedString<N>& text, int width,
                 int maxLen, const ColorSet& colors, CommandProcessor* processor, uint16_t options = 0,
                 uint16_t helpIndex = 0);
uint8_t readLineBuffer(pc::Machine& m, int row, int col, std::string_view prompt, char* chars, uint8_t& len, int width,
                       int maxLen, const ColorSet& colors, CommandProcessor* processor, uint16_t options,
                       uint16_t helpIndex);
template <size_t N>
uint8_t readLine(pc::Machine& m, int row, int col, std::string_view prompt, CountedString<N>& text, int width,
                 int maxLen, const ColorSet& colors, CommandProcessor* processor, uint16_t options,
                 uint16_t helpIndex) {
    return readLineBuffer(m, row, col, prompt, text.chars, text.len, width, std::min<int>(maxLen, int(N)), colors,
                          processor, options, helpIndex);
}
// The same for a one-character field.
uint8_t readChar(pc::Machine& m, int row, int col, std::string_view prompt, char& ch, std::string_view allowed,
                 const ColorSet& colors, CommandProcessor* processor, uint16_t helpIndex = 0);

}  // namespace toolkit
