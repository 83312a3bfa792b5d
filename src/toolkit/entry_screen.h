// Entry screens: prompts and fields on a scrolling page, each field editing a variable of the
// program in place. Field kinds: string, 16-bit and 8-bit number (picture and range), yes/no
// and multiple choice. Text and number fields are edited with the toolkit's line entry; a
// field's value is converted, checked and stored when the field is left, and a refused field
// keeps the cursor.
//
// Commands ("mvedit keys 1.0"): 3 Enter, 13 Down and 40 go to the next field, 12 Up and 41
// to the previous one, 44/45 to the first/last field; 38 and 39 (+, -, Space) step yes/no
// and choice fields; 47 accepts the screen; 4 leaves it with the current field's pending
// text dropped; commands >= 200 and exit commands are handed back with the field stored.
#pragma once
#include <cstdint>
#include <string_view>

#include "toolkit/counted_string.h"
#include "toolkit/double_list.h"
#include "toolkit/page_window.h"

namespace toolkit {

class EntryScreen;

enum class FieldKind : uint8_t { String, Word, Byte, YesNo, Choice };

// Field option bits (the low word) and high-word bits (<< 16).
namespace fopt {
constexpr uint32_t Upper = 0x0001;          // letters are stored in upper case
constexpr uint32_t Protected = 0x0002;      // shown, never current
constexpr uint32_t DecrementBack = 0x0004;  // 39 steps a choice backwards (else every step goes forwards)
constexpr uint32_t NoRangeCheck = 0x0400;   // a number is checked only by the validation procedure
constexpr uint32_t ReplaceOnType = 0x4000;  // a character typed first replaces the field's text
constexpr uint32_t Trim = 0x00040000;       // leading and trailing blanks are dropped
}  // namespace fopt

// Entry-screen errors and the texts that go with them.
namespace err {
constexpr uint16_t InvalidNumber = 7001;  // "Invalid number"
constexpr uint16_t OutOfRange = 7002;     // "Value not in valid range"
}  // namespace err

// Pairs of the window's colour set the screen draws with.
namespace entry_pair {
constexpr int Prompt = 0;   // prompts and static text (pair::Text)
constexpr int Field = 17;   // a field that is not current
constexpr int Current = 9;  // the current yes/no or choice field (pair::EntryField)
constexpr int ProtectedField = 21;
}  // namespace entry_pair

class EntryField : public ListNode {
public:
    static constexpr int kTextLen = 80;
    static constexpr int kChoiceLen = 80;

    FieldKind kind() const { return kind_; }
    uint8_t number() const { return number_; }  // 0-based, in the order added
    int row() const { return row_; }
    int col() const { return col_; }
    int width() const { return width_; }
    uint32_t options() const { return options_; }
    void setOptions(uint32_t o) { options_ = o; }
    uint16_t helpIndex() const { return helpIndex_; }
    void setHelpIndex(uint16_t h) { helpIndex_ = h; }
    std::string_view picture() const { return picture_.view(); }
    long low() const { return low_; }
    long high() const { return high_; }
    // The text being edited (for numbers the digits typed), and the number it converts to
    // once the field has been checked.
    std::string_view text() const { return text_.view(); }
    long value() const { return value_; }
    // Whether the last time the field was left its stored value changed.
    bool modified() const { return modified_; }
    int choiceCount() const;
    std::string_view choiceName(int index) const;  // 0-based

private:
    friend class EntryScreen;
    FieldKind kind_ = FieldKind::String;
    uint8_t number_ = 0;
    uint8_t row_ = 1, col_ = 1, width_ = 1;
    uint8_t maxLen_ = 1;
    uint32_t options_ = 0;
    uint16_t helpIndex_ = 0;
    long low_ = 0, high_ = 0;
    void* target_ = nullptr;  // PC memory: counted string, uint16_t, uint8_t
    uint8_t capacity_ = 0;    // of a counted-string target
    long value_ = 0;
    bool modified_ = false;
    CountedString<80> picture_;
    CountedString<kTextLen> text_;
    CountedString<kChoiceLen> choices_;  // names separated by '|'
};

// Before a field is edited / after it is left.
using FieldProc = void (*)(pc::Machine&, EntryScreen&, EntryField&);
// Checks a field being left: 0 accepts, else the error number (and message) refuses it.
using ValidateProc = uint16_t (*)(pc::Machine&, EntryScreen&, EntryField&, CountedString<80>& message);

class EntryScreen : public PageWindow {
public:
    ~EntryScreen() override;
    uint16_t create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t options,
                    CommandProcessor* processor, int pageRows, uint16_t helpIndex = 0);
    void release(pc::Machine& m) override;

    // Options every field added afterwards starts with (the add calls' bits are added).
    void setDefaultFieldOptions(uint32_t o) { defaultFieldOptions_ = o; }
    uint32_t defaultFieldOptions() const { return defaultFieldOptions_; }

    // Each adds a prompt at (row, promptCol) and the field at (row, fieldCol); nullptr when
    // memory is short. A string field shows `width` cells of at most `maxLen` characters.
    EntryField* addString(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol,
                          uint8_t* countedString, int capacity, int width, int maxLen, std::string_view picture = {},
                          uint32_t options = 0);
    template <size_t N>
    EntryField* addString(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol,
                          CountedString<N>& target, int width, int maxLen, std::string_view picture = {},
                          uint32_t options = 0) {
        return addString(m, row, promptCol, prompt, fieldCol, &target.len, int(N), width, maxLen, picture, options);
    }
    // Pictures of numbers: '9' a decimal digit, 'K' a hexadecimal digit, 'c' the currency
    // symbol "$" that marks hexadecimal ("cKKKK" shows $080F). The value must lie in
    // [low, high] unless the field has NoRangeCheck.
    EntryField* addWord(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol, uint16_t* target,
                        std::string_view picture, long low, long high, uint32_t options = 0);
    EntryField* addByte(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol, uint8_t* target,
                        std::string_view picture, long low, long high, uint32_t options = 0);
    EntryField* addYesNo(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol, uint8_t* target,
                         std::string_view picture = "Y", uint32_t options = 0);
    // `names` separated by '|'; the target holds the index of the chosen one.
    EntryField* addChoice(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol,
                          uint8_t* target, std::string_view picture, std::string_view names, uint32_t options = 0);

    void setPreEditProc(FieldProc p) { preEdit_ = p; }
    void setPostEditProc(FieldProc p) { postEdit_ = p; }
    void setValidateProc(ValidateProc p) { validate_ = p; }

    int fieldCount() const { return fields_.count(); }
    EntryField* field(int number) const;  // 0-based
    EntryField* currentField() const { return current_; }
    // Makes a field current (the one current now is not checked); false for a protected one.
    bool setCurrentField(pc::Machine& m, EntryField* f);
    // Fields read their variables again (after the program changed them).
    void reload(pc::Machine& m);

    // Runs the screen until a command ends it (see the header comment); returns it.
    uint8_t process(pc::Machine& m) override;
    void drawPageRow(pc::Machine& m, int pageRow) override;
    void drawField(pc::Machine& m, EntryField& f);

private:
    EntryField* addField(pc::Machine& m, FieldKind kind, int row, int promptCol, std::string_view prompt, int fieldCol,
                         int width, uint32_t options);
    EntryField* addNumber(pc::Machine& m, FieldKind kind, int defaultWidth, int row, int promptCol,
                          std::string_view prompt, int fieldCol, void* target, std::string_view picture, long low,
                          long high, uint32_t options);
    void loadField(EntryField& f);
    void formatNumber(const EntryField& f, long v, CountedString<EntryField::kTextLen>& out) const;
    uint8_t editCurrent(pc::Machine& m);
    uint8_t editText(pc::Machine& m, EntryField& f);
    uint8_t editSwitch(pc::Machine& m, EntryField& f);
    void step(pc::Machine& m, EntryField& f, bool back);
    // Converts, checks and stores the current field; false (error reported) when refused.
    bool leaveCurrent(pc::Machine& m);
    uint16_t check(pc::Machine& m, EntryField& f, CountedString<80>& message);
    void store(EntryField& f);
    EntryField* neighbour(EntryField* from, int direction) const;
    EntryField* fieldAtClick(pc::Machine& m);
    void enterCurrent(pc::Machine& m);
    void refuse(pc::Machine& m, uint16_t code, std::string_view message);

    TypedList<EntryField> fields_;
    EntryField* current_ = nullptr;
    bool entered_ = false;  // the current field's before-edit procedure ran
    uint32_t defaultFieldOptions_ = 0;
    FieldProc preEdit_ = nullptr;
    FieldProc postEdit_ = nullptr;
    ValidateProc validate_ = nullptr;
};

}  // namespace toolkit
