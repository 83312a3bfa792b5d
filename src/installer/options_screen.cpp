// The options screen: the configuration record's fields in one scrolling entry screen.
#include <cctype>
#include <optional>
#include <string>

#include "installer/editors.h"
#include "installer/main_shell.h"
#include "installer/morinst_data.h"
#include "installer/prompt_line.h"
#include "toolkit/entry_screen.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/string_utils.h"

namespace installer {

namespace {

// An extended key word: the scan code 44h is in the high byte and the character byte is zero.
constexpr uint16_t kF10 = 0x4400;
// kPageRows must reach the last row addFields uses, which is 27. The window is usually shorter
// than that, so the page scrolls.
constexpr int kPromptCol = 2, kFieldCol = 25, kPageRows = 27;
constexpr uint16_t kBadHotKey = 7002;
constexpr char kBadHotKeyText[] = "High byte must be $01-$0F, low byte $01..$54, $57..$58";

// Indexed by field number, so the order must match the order in which addFields adds the fields.
// The section headings take no number: the hotkey is field 0 although three headings are added
// before it.
constexpr const char* kHelp[] = {
    "Enter primary hotkey, or <F10> to select",
    "Enter hotkey prompt to display when going resident",
    "Enter path for swap files",
    "Enter name for first swap file",
    "Enter name for second swap file",
    "Use EMS for swapping if possible?",
    "Display \"Swapping in...\" message?",
    "Use mouse if one is installed?",
    "Press <+>, <->, or <Space> to select",
    "Auto-indent when starting a new line?",
    "Allow <Del> to join lines?",
    "Should indentation signal a new paragraph (when reformatting)?",
    "Use smart tabs rather than fixed tabs?",
    "Enter size for fixed tabs",
    "Enable word wrap at right margin?",
    "Wrap to previous line from column 1 on <Left>?",
    "Make backup files when saving?",
    "Enter default file extension",
    "Enter default path and filename or mask",
    "Enter the default Lpt port for the printer (1-3)",
    "Keep new files as CP437 or UTF-8? <+>, <->, or <Space> to select",
};

// The bounds check leaves the prompt line as it was for a field that has no help text.
void beforeField(pc::Machine& m, toolkit::EntryScreen&, toolkit::EntryField& f) {
    if (f.number() < std::size(kHelp)) showPrompt(m, kHelp[f.number()]);
}

// The flag is only ever set here, so leaving a later field untouched cannot hide an earlier change
// from the main menu's Quit.
void afterField(pc::Machine& m, toolkit::EntryScreen&, toolkit::EntryField& f) {
    if (f.modified()) morinstData(m).changed = 1;
}

// The text of "Primary hotkey" as a number ("$" marks hexadecimal); nullopt when it is none.
std::optional<long> hotKeyNumber(std::string_view text) {
    // Works on a copy so that the spaces around the number can be cut off; spaces inside it still
    // make it invalid.
    std::string t(text);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    int base = 10;
    // For example, "$0441" is read in base 16 as 0441h, which is 1089, the same value as the text
    // "1089". A "$" alone leaves nothing behind and is refused by the next test.
    if (!t.empty() && t[0] == '$') base = 16, t.erase(0, 1);
    if (t.empty()) return std::nullopt;
    long v = 0;
    for (char c : t) {
        int digit = std::isdigit(uint8_t(c))                  ? c - '0'
                    : base == 16 && std::isxdigit(uint8_t(c)) ? std::toupper(uint8_t(c)) - 'A' + 10
                                                              : -1;
        // A letter is a digit only after "$", so "4A" is refused while "$4A" gives 74.
        if (digit < 0) return std::nullopt;
        v = v * base + digit;
        // Testing after each digit keeps v small however long the text is, and guarantees that the
        // result fits the 16-bit hotkey: "$FFFF" passes, "$10000" does not.
        if (v > 0xFFFF) return std::nullopt;
    }
    return v;
}

// Zero accepts the field; any other value is an error code that goes with the text put in message.
// Only the hotkey, field 0, is checked here, since the other fields rely on the limits given in
// addFields.
uint16_t validate(pc::Machine&, toolkit::EntryScreen&, toolkit::EntryField& f, toolkit::CountedString<80>& message) {
    if (f.number() != 0) return 0;
    std::optional<long> v = hotKeyNumber(f.text());
    if (!v) {
        message = "Invalid number";
        return toolkit::err::InvalidNumber;
    }
    // The cast loses nothing, because hotKeyNumber returns no value above FFFFh. Being a number is
    // not enough: 1089 (0441h) has 04h and 41h, both within the ranges of kBadHotKeyText, while 65
    // (0041h) has a zero high byte.
    if (!config::validHotKey(uint16_t(*v))) {
        message = kBadHotKeyText;
        return kBadHotKey;
    }
    return 0;
}

// Each field is given the address of its value in the record, so the record must outlive the
// screen. The chain through ok stops adding at the first failure, and the caller then drops the
// whole screen.
bool addFields(pc::Machine& m, toolkit::EntryScreen& s, config::ConfigRecord& c) {
    // One "!" for each character of the two 64-character fields, just as the 12-character swap
    // names have twelve.
    const std::string upper64(64, '!');
    const uint32_t none = 0;
    bool ok = s.addText(m, 1, kPromptCol, "TSR Related Options") && s.addText(m, 11, kPromptCol, "Display Options") &&
              s.addText(m, 15, kPromptCol, "Editor Options");
    // The toolkit's range check is switched off because the valid hotkeys are not one continuous
    // range; validate tests the two bytes separately instead.
    ok = ok && s.addWord(m, 2, kPromptCol, "Primary hotkey", kFieldCol, &c.HotKey, "cKKKK", 0, 0xFFFF,
                         toolkit::fopt::NoRangeCheck);
    ok = ok && s.addString(m, 3, kPromptCol, "Hotkey string", kFieldCol, c.HotKeyPrompt, 32, 7);
    ok = ok && s.addString(m, 5, kPromptCol, "Path for swap files", kFieldCol, c.SwapPath, 32, 64, upper64,
                           toolkit::fopt::Upper);
    ok = ok && s.addString(m, 6, kPromptCol, "Swap name #1", kFieldCol, c.SwapName1, 12, 12, "!!!!!!!!!!!!",
                           toolkit::fopt::Upper);
    ok = ok && s.addString(m, 7, kPromptCol, "Swap name #2", kFieldCol, c.SwapName2, 12, 12, "!!!!!!!!!!!!",
                           toolkit::fopt::Upper);
    ok = ok && s.addYesNo(m, 8, kPromptCol, "Use EMS if available", kFieldCol, &c.UseEms);
    ok = ok && s.addYesNo(m, 9, kPromptCol, "Show swap message", kFieldCol, &c.ShowSwapMessage);
    ok = ok && s.addYesNo(m, 12, kPromptCol, "Enable mouse support", kFieldCol, &c.UseMouse);
    ok = ok && s.addChoice(m, 13, kPromptCol, "Color selection", kFieldCol, &c.ColorChoice, "XXXXX", "Auto|Color|Mono");
    ok = ok && s.addYesNo(m, 16, kPromptCol, "Auto indent", kFieldCol, &c.AutoIndent);
    ok = ok && s.addYesNo(m, 17, kPromptCol, "Delete joins lines", kFieldCol, &c.DeleteJoinsLines);
    ok = ok && s.addYesNo(m, 18, kPromptCol, "Indent starts para", kFieldCol, &c.IndentStartsPara);
    ok = ok && s.addYesNo(m, 19, kPromptCol, "Smart tabs", kFieldCol, &c.SmartTabs);
    ok = ok && s.addByte(m, 20, kPromptCol, "Tab size", kFieldCol, &c.TabSize, "99", 1, 72);
    ok = ok && s.addYesNo(m, 21, kPromptCol, "Word wrap", kFieldCol, &c.WordWrap);
    ok = ok && s.addYesNo(m, 22, kPromptCol, "Wrap at column 1", kFieldCol, &c.WrapAtColumn1);
    ok = ok && s.addYesNo(m, 23, kPromptCol, "Make backup files", kFieldCol, &c.MakeBackups);
    // Three characters of capacity: the fourth character byte is the new-text encoding's. A
    // four-character extension (never MORINST's) is cut as the field would cut it, and its
    // fourth character no longer reads as an encoding.
    if (c.DefaultExtension.len > 3) {
        // For example, "TEXT" becomes "TEX", and the byte that held the last "T" is set to the
        // CP437 value before the encoding field shows it.
        c.DefaultExtension.len = 3;
        *config::textEncodingByte(c) = uint8_t(config::TextEncoding::Cp437);
    }
    // The address of the length byte and an explicit capacity of 3 are passed instead of the
    // string itself, whose declared capacity would take in the fourth byte. That byte belongs to
    // the "New file encoding" field on row 27.
    ok = ok && s.addString(m, 24, kPromptCol, "Default extension", kFieldCol, &c.DefaultExtension.len, 3, 3, 3, "!!!",
                           toolkit::fopt::Upper);
    ok = ok && s.addString(m, 25, kPromptCol, "Default Path/Filename", kFieldCol, c.DefaultFileSpec, 32, 64, upper64,
                           toolkit::fopt::Upper);
    ok = ok && s.addByte(m, 26, kPromptCol, "Default Printer Port", kFieldCol, &c.PrinterPort, "9", 1, 3);
    ok = ok && s.addChoice(m, 27, kPromptCol, "New file encoding", kFieldCol, config::textEncodingByte(c), "XXXXX",
                           "CP437|UTF-8");
    (void)none;
    return ok;
}

}  // namespace

// Runs the entry screen directly on the working configuration record, so there is no separate copy
// to store at the end or to go back to.
void editOptions(pc::Machine& m) {
    MorinstData& d = morinstData(m);
    auto* s = toolkit::make<toolkit::EntryScreen>(m);
    // On a 25-line screen this gives 22, so the window covers rows 4 to 22 and shows 19 of the 27
    // rows at a time; a taller screen shows more.
    int bottom = toolkit::screenHeight(m) - 3;
    if (!s || s->create(m, toolkit::Rect{4, 12, bottom, 68}, ownColorSet(),
                        toolkit::wopt::Framed | toolkit::wopt::Clear, d.entryKeys, kPageRows) != 0) {
        delete s;
        return showMessage(m, kNoMemory);
    }
    useOwnFrame(*s);
    s->setErrorProc(reportToolkitError);
    s->setHeader(toolkit::hpos::TopCentre, " Configuration Options ");
    s->setScrollBars(true, false);
    s->setDefaultFieldOptions(toolkit::fopt::ReplaceOnType | toolkit::fopt::Trim);
    if (!addFields(m, *s, d.config)) {
        delete s;
        return showMessage(m, kNoMemory);
    }
    s->setPreEditProc(beforeField);
    s->setPostEditProc(afterField);
    s->setValidateProc(validate);
    // The processor is shared and outlives this screen, so F10 is given its command only while the
    // screen runs and loses it again after the loop.
    d.entryKeys->addCommand(kF10, config::cmd::morinst::ChooseHotKey);
    for (;;) {
        uint8_t c = s->process(m);
        if (c == config::cmd::Done || c == config::cmd::Error) break;
        // On a field other than the hotkey, F10 does nothing and the loop simply resumes the
        // screen.
        if (c == config::cmd::morinst::ChooseHotKey && s->currentField() && s->currentField()->number() == 0) {
            // Leaving either list gives no value and keeps the old hotkey. A chosen key needs no
            // change mark here, because chooseHotKey sets the changed flag itself.
            if (auto key = chooseHotKey(m, d.config.HotKey)) {
                d.config.HotKey = *key;
                // The record was changed behind the screen's back, so the fields have to be loaded
                // from it again to show the new key.
                s->reload(m);
            }
            // Needed whether or not a key was chosen, because the pick lists were the active
            // windows in the meantime.
            s->select(m);
        }
    }
    // The loop ends only by its break, so every way out of it passes through here and command 0
    // takes F10 out of use.
    d.entryKeys->addCommand(kF10, 0);
    s->erase(m);
    delete s;
}

}  // namespace installer
