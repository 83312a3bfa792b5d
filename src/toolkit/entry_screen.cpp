// Entry screen: fields, their values and drawing. The command loop is in entry_process.cpp.
#include <algorithm>
#include <cstring>

#include "pc/bytes.h"
#include "toolkit/entry_screen.h"
#include "toolkit/string_utils.h"
#include "toolkit/toolkit_data.h"

namespace toolkit {

// One more than the number of bars, so "A|B|C" gives 3; an empty list gives 0, not 1.
int EntryField::choiceCount() const {
    if (choices_.empty()) return 0;
    return int(std::count(choices_.view().begin(), choices_.view().end(), '|')) + 1;
}

// Drops one name and its bar per step: index 2 of "Red|Green|Blue" leaves "Blue". An index past
// the last name gives an empty view. The view points into choices_, so it must not outlive the
// field.
std::string_view EntryField::choiceName(int index) const {
    std::string_view v = choices_.view();
    for (int i = 0; i < index; ++i) {
        size_t bar = v.find('|');
        if (bar == std::string_view::npos) return {};
        v.remove_prefix(bar + 1);
    }
    return v.substr(0, v.find('|'));
}

EntryScreen::~EntryScreen() { fields_.releaseAll(); }

uint16_t EntryScreen::create(pc::Machine& m, Rect textArea, const ColorSet& colors, uint16_t options,
                             CommandProcessor* processor, int pageRows, uint16_t helpIndex) {
    // With current_ null, process() starts on the first unprotected field.
    current_ = nullptr;
    entered_ = false;
    return PageWindow::create(m, textArea, colors, options, processor, pageRows, helpIndex);
}

// EntryField pointers handed out earlier are dead after this, which is why current_ is cleared
// too. Values not yet stored are dropped.
void EntryScreen::release(pc::Machine& m) {
    PageWindow::release(m);
    fields_.releaseAll();
    current_ = nullptr;
}

// Common start of the methods that add a field. It returns null when the position is out of range,
// 255 fields exist, or memory or the prompt fails. The field is linked last, so an earlier failure
// can simply delete it.
EntryField* EntryScreen::addField(pc::Machine& m, FieldKind kind, int row, int promptCol, std::string_view prompt,
                                  int fieldCol, int width, uint32_t options) {
    if (row < 1 || row > pageRows() || fieldCol < 1 || fieldCol > 255 || fields_.count() >= 255) return nullptr;
    EntryField* f = make<EntryField>(m);
    if (!f) return nullptr;
    if (!prompt.empty() && !addText(m, row, promptCol, prompt, entry_pair::Prompt)) {
        delete f;
        return nullptr;
    }
    f->kind_ = kind;
    // Numbers count from 0 and are taken before append() raises the count; field() adds 1 because
    // nth() counts from 1.
    f->number_ = uint8_t(fields_.count());
    f->row_ = uint8_t(row);
    f->col_ = uint8_t(fieldCol);
    f->width_ = uint8_t(std::clamp(width, 1, 255));
    f->options_ = defaultFieldOptions_ | options;
    fields_.append(f);
    return f;
}

// countedString is a length byte followed by the characters, so it needs capacity + 1 bytes, and
// it must stay valid as long as the field does.
EntryField* EntryScreen::addString(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol,
                                   uint8_t* countedString, int capacity, int width, int maxLen,
                                   std::string_view picture, uint32_t options) {
    // A picture of '!' characters forces upper case.
    if (!picture.empty() && picture.find_first_not_of('!') == std::string_view::npos) options |= fopt::Upper;
    if (!picture.empty() && width <= 0) width = int(picture.size());
    EntryField* f = addField(m, FieldKind::String, row, promptCol, prompt, fieldCol, width, options);
    if (!f) return nullptr;
    f->target_ = countedString;
    f->capacity_ = uint8_t(std::clamp(capacity, 0, 255));
    int limit = std::min<int>(capacity, EntryField::kTextLen);
    if (!picture.empty()) limit = std::min<int>(limit, int(picture.size()));
    // maxLen can lower the limit but not raise it: with a limit of 12, a maxLen of 8 gives 8, 20
    // gives 12, and 0 keeps 12.
    f->maxLen_ = uint8_t(std::clamp(maxLen > 0 ? std::min(maxLen, limit) : limit, 0, 255));
    f->picture_.assign(picture);
    loadField(*f);
    return f;
}

// A number field: as wide as its picture (`defaultWidth` without one), upper case for the
// hexadecimal digits.
EntryField* EntryScreen::addNumber(pc::Machine& m, FieldKind kind, int defaultWidth, int row, int promptCol,
                                   std::string_view prompt, int fieldCol, void* target, std::string_view picture,
                                   long low, long high, uint32_t options) {
    int w = picture.empty() ? defaultWidth : int(picture.size());
    EntryField* f = addField(m, kind, row, promptCol, prompt, fieldCol, w, options | fopt::Upper);
    if (!f) return nullptr;
    f->target_ = target;
    f->picture_.assign(picture);
    f->maxLen_ = uint8_t(w);
    f->low_ = low;
    f->high_ = high;
    loadField(*f);
    return f;
}

EntryField* EntryScreen::addWord(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol,
                                 uint16_t* target, std::string_view picture, long low, long high, uint32_t options) {
    return addNumber(m, FieldKind::Word, 6, row, promptCol, prompt, fieldCol, target, picture, low, high, options);
}

EntryField* EntryScreen::addByte(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol,
                                 uint8_t* target, std::string_view picture, long low, long high, uint32_t options) {
    return addNumber(m, FieldKind::Byte, 4, row, promptCol, prompt, fieldCol, target, picture, low, high, options);
}

EntryField* EntryScreen::addYesNo(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol,
                                  uint8_t* target, std::string_view picture, uint32_t options) {
    EntryField* f =
        addField(m, FieldKind::YesNo, row, promptCol, prompt, fieldCol, std::max<int>(1, int(picture.size())), options);
    if (!f) return nullptr;
    f->target_ = target;
    f->picture_.assign(picture);
    loadField(*f);
    return f;
}

EntryField* EntryScreen::addChoice(pc::Machine& m, int row, int promptCol, std::string_view prompt, int fieldCol,
                                   uint8_t* target, std::string_view picture, std::string_view names,
                                   uint32_t options) {
    EntryField* f = addField(m, FieldKind::Choice, row, promptCol, prompt, fieldCol,
                             std::max<int>(1, int(picture.size())), options);
    if (!f) return nullptr;
    f->target_ = target;
    f->picture_.assign(picture);
    f->choices_.assign(names);
    loadField(*f);
    return f;
}

EntryField* EntryScreen::field(int number) const { return fields_.nth(uint16_t(number + 1)); }

// Does not check or store the field being left; process() calls leaveCurrent() first for that.
// Clearing entered_ makes process() run preEdit_ for the new field.
bool EntryScreen::setCurrentField(pc::Machine& m, EntryField* f) {
    if (!f || f->list() != &fields_ || (f->options_ & fopt::Protected)) return false;
    EntryField* old = current_;
    current_ = f;
    entered_ = false;
    if (old && old != f) drawField(m, *old);
    if (showRow(f->row_) && shown()) drawContents(m);
    else drawField(m, *f);
    return true;
}

// Edits not yet stored are replaced by what the caller's variables hold.
void EntryScreen::reload(pc::Machine& m) {
    for (EntryField* f = fields_.first(); f; f = fields_.next(f)) {
        loadField(*f);
        drawField(m, *f);
    }
}

// --- values ------------------------------------------------------------------------------
void EntryScreen::formatNumber(const EntryField& f, long v, CountedString<EntryField::kTextLen>& out) const {
    std::string_view pic = f.picture();
    // Each 'K' in the picture is one hexadecimal digit, up to four, and a 'c' puts '$' in front.
    // With "cKK" the value 1Fh becomes "001F", loses its first two digits and shows as "$1F".
    // Without a 'K' the number goes through numberToText().
    int hexDigits = int(std::count(pic.begin(), pic.end(), 'K'));
    out.clear();
    if (hexDigits > 0) {
        if (pic.find('c') != std::string_view::npos) out.push_back('$');
        CountedString<4> h = str::hexWord(uint16_t(v));
        std::string_view hv = h.view();
        if (hexDigits < 4) hv.remove_prefix(size_t(4 - hexDigits));
        out.append(hv);
        return;
    }
    str::numberToText(out, v);
}

// Copies the caller's variable into the field's working copy: text_ for strings, value_ for
// switches, both for numbers. A field without a target keeps what it has.
void EntryScreen::loadField(EntryField& f) {
    auto* p = static_cast<uint8_t*>(f.target_);
    if (!p) return;
    switch (f.kind_) {
    case FieldKind::String: {
        // The length byte is capped, so a larger count can't read past the buffer or overfill the
        // field.
        size_t n = std::min<size_t>({p[0], f.capacity_, f.maxLen_});
        f.text_.assign(std::string_view(reinterpret_cast<const char*>(p + 1), n));
        break;
    }
    case FieldKind::Word: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        f.value_ = v;
        formatNumber(f, v, f.text_);
        break;
    }
    case FieldKind::Byte:
        f.value_ = *p;
        formatNumber(f, *p, f.text_);
        break;
    case FieldKind::YesNo: f.value_ = *p ? 1 : 0; break;
    // A byte beyond the list picks the last name: 7 with three choices becomes 2.
    case FieldKind::Choice: f.value_ = std::clamp<long>(*p, 0, std::max(0, f.choiceCount() - 1)); break;
    }
}

// Returns err::None or an error code, which leaveCurrent() passes to refuse() with the message.
// Numbers are parsed into value_ before validate_ runs, so the callback sees the new number while
// the caller's variable is still unchanged.
uint16_t EntryScreen::check(pc::Machine& m, EntryField& f, CountedString<80>& message) {
    if (f.kind_ == FieldKind::Word || f.kind_ == FieldKind::Byte) {
        long v = 0;
        if (!str::textToNumber(f.text(), v)) {
            message = "Invalid number";
            return err::InvalidNumber;
        }
        long top = f.kind_ == FieldKind::Word ? 0xFFFF : 0xFF;
        // NoRangeCheck lifts only low_ and high_; the type's own limits still hold, so 300 in a
        // Byte field is refused either way.
        bool inRange = (f.options_ & fopt::NoRangeCheck) ? true : (v >= f.low_ && v <= f.high_);
        if (!inRange || v < 0 || v > top) {
            message = "Value not in valid range";
            return err::OutOfRange;
        }
        f.value_ = v;
    }
    if (validate_) return validate_(m, *this, f, message);
    return err::None;
}

// Expects a value that check() has passed. modified_ comes from comparing with the target before
// it is overwritten.
void EntryScreen::store(EntryField& f) {
    auto* p = static_cast<uint8_t*>(f.target_);
    f.modified_ = false;
    if (!p) return;
    switch (f.kind_) {
    case FieldKind::String: {
        std::string_view t = f.text().substr(0, f.capacity_);
        // This is a view into the target itself, so it must be compared before copyBytes() changes
        // those bytes.
        std::string_view old(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], f.capacity_));
        f.modified_ = t != old;
        pc::copyBytes(p + 1, t.data(), t.size());
        // Clears the unused rest, so nothing of a longer old string stays behind the new one.
        std::memset(p + 1 + t.size(), 0, f.capacity_ - t.size());
        p[0] = uint8_t(t.size());
        break;
    }
    case FieldKind::Word: {
        uint16_t old, v = uint16_t(f.value_);
        std::memcpy(&old, p, 2);
        f.modified_ = old != v;
        std::memcpy(p, &v, 2);
        formatNumber(f, v, f.text_);
        break;
    }
    case FieldKind::Byte:
        f.modified_ = *p != uint8_t(f.value_);
        *p = uint8_t(f.value_);
        formatNumber(f, f.value_, f.text_);
        break;
    case FieldKind::YesNo:
        // Compared as truth values: a target of 5 with value_ 1 counts as unchanged, though 1 is
        // then written.
        f.modified_ = (*p != 0) != (f.value_ != 0);
        *p = f.value_ ? 1 : 0;
        break;
    case FieldKind::Choice:
        f.modified_ = *p != uint8_t(f.value_);
        *p = uint8_t(f.value_);
        break;
    }
}

// --- drawing -----------------------------------------------------------------------------
void EntryScreen::drawField(pc::Machine& m, EntryField& f) {
    if (!shown() || !visibleRow(f.row_)) return;
    // Only switches take the Current colour; a text field is edited through a LineEntry, which is
    // given colours of its own.
    bool cur = &f == current_ && (f.kind_ == FieldKind::YesNo || f.kind_ == FieldKind::Choice);
    int p = (f.options_ & fopt::Protected) ? entry_pair::ProtectedField : cur ? entry_pair::Current : entry_pair::Field;
    CountedString<EntryField::kTextLen> t;
    switch (f.kind_) {
    case FieldKind::YesNo: t = f.value_ ? "Y" : "N"; break;
    case FieldKind::Choice: t = f.choiceName(int(f.value_)); break;
    default: t = f.text(); break;
    }
    // The padding wipes what a longer earlier value left on the screen; substr() below cuts text
    // wider than the field.
    str::padRight(t, f.width_);
    writePage(m, f.row_, f.col_, t.view().substr(0, f.width_), attr(m, p));
}

void EntryScreen::drawPageRow(pc::Machine& m, int pageRow) {
    // Several fields may share a row, so the search does not stop at the first match.
    for (EntryField* f = fields_.first(); f; f = fields_.next(f))
        if (f->row_ == pageRow) drawField(m, *f);
}

}  // namespace toolkit
