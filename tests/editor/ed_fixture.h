// A headless editor engine for tests: an EdwinCore in an image heap inside a Machine's
// memory, with a scripted command stream, scripted prompt answers and a captured view.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "editor/edwin_core.h"
#include "pc/boot.h"
#include "pc/image_heap.h"
#include "pc/machine.h"
#include "pc/settings.h"

namespace editor::test {

struct Script {
    std::deque<std::pair<uint8_t, uint8_t>> commands;  // (command, character)
    std::deque<std::string> strings;                   // answers of ReadString and ReadNumber
    std::deque<uint8_t> answers;                       // answers of AskYesNo
    std::deque<std::string> fileNames;
    std::deque<uint16_t> rawKeys;
    std::vector<std::pair<uint16_t, std::string>> errors;
    std::vector<int32_t> linesAtError;  // the text's line count when each error was reported
    std::vector<std::string> messages;
    std::vector<std::string> prompts;
    int keysWaiting = 0;  // keyWaiting() answers true while this is above 0
    int waitsForKey = 0;
    int postRedraws = 0;
    std::vector<int32_t> statusLines;  // line numbers the status line showed during a search
    // The text area as last drawn.
    std::vector<std::string> chars;
    std::vector<std::vector<uint8_t>> attrs;
    int rowsDrawn = 0;
    int cursorRow = -1, cursorCol = -1;
    std::vector<std::vector<uint8_t>> attrsAtWait;  // the view when a search waited for a key
    int hRange = -1;
    int32_t vRange = -1, vPos = -1;
    int hPos = -1;
    bool insertShape = false;
};

class TestEd : public EdwinCore {
public:
    explicit TestEd(Script& s) : s_(&s) {}
    using EdwinCore::cursorLine_;
    using EdwinCore::lineBuf_;
    using EdwinCore::markers_;
    using EdwinCore::scratch_;
    using EdwinCore::text_;

    void place(int32_t line, int col) {
        if (line <= viewHeight()) {
            topLine_ = text_->first;
            topLineNo_ = 1;
            cursorRow_ = int16_t(line - 1);
            cursorLine_ = text_->nth(line);
            setCol(col);
        } else {
            gotoLine(line, col);
        }
    }

protected:
    void putRow(pc::Machine&, int row, const uint8_t* ch, const uint8_t* at) override {
        s_->chars[size_t(row)] = std::string(reinterpret_cast<const char*>(ch), size_t(viewWidth()));
        s_->attrs[size_t(row)].assign(at, at + viewWidth());
        ++s_->rowsDrawn;
    }
    bool keyWaiting(pc::Machine&) override { return s_->keysWaiting > 0; }
    uint8_t readCommand(pc::Machine&, uint8_t& ch) override {
        if (s_->commands.empty()) {
            ch = 0;
            return cmd::Quit;
        }
        auto [c, k] = s_->commands.front();
        s_->commands.pop_front();
        ch = k;
        return c;
    }
    uint16_t readRawKey(pc::Machine&) override {
        if (s_->rawKeys.empty()) return 0;
        uint16_t k = s_->rawKeys.front();
        s_->rawKeys.pop_front();
        return k;
    }
    void waitForKey(pc::Machine&) override {
        ++s_->waitsForKey;
        s_->attrsAtWait = s_->attrs;
    }
    void setScrollRanges(pc::Machine&, int hMax, int32_t vMax) override {
        s_->hRange = hMax;
        s_->vRange = vMax;
    }
    void setScrollPositions(pc::Machine&, int h, int32_t v) override {
        s_->hPos = h;
        s_->vPos = v;
    }
    void reportError(pc::Machine&, uint16_t code, std::string_view msg) override {
        s_->errors.emplace_back(code, std::string(msg));
        s_->linesAtError.push_back(lineCount());
    }
    void placeCursor(pc::Machine&, int row, int col, bool insert) override {
        s_->cursorRow = row;
        s_->cursorCol = col;
        s_->insertShape = insert;
    }

private:
    Script* s_;
};

inline bool stringHook(pc::Machine&, EdwinCore&, uint16_t, std::string_view prompt, uint8_t, uint8_t maxLen,
                       Counted<255>& text);
inline Script*& hookScript() {
    static Script* s = nullptr;
    return s;
}

inline bool stringHook(pc::Machine&, EdwinCore&, uint16_t, std::string_view prompt, uint8_t, uint8_t maxLen,
                       Counted<255>& text) {
    Script& s = *hookScript();
    s.prompts.emplace_back(prompt);
    if (s.strings.empty()) return false;
    std::string a = s.strings.front();
    s.strings.pop_front();
    if (a == "\x1b") return false;  // Esc
    text = std::string_view(a).substr(0, maxLen);
    return true;
}

inline uint8_t yesNoHook(pc::Machine&, EdwinCore&, uint16_t, std::string_view prompt, bool, bool) {
    Script& s = *hookScript();
    s.prompts.emplace_back(prompt);
    if (s.answers.empty()) return EdwinCore::QuitAnswer;
    uint8_t a = s.answers.front();
    s.answers.pop_front();
    return a;
}

inline bool fileNameHook(pc::Machine&, EdwinCore&, uint16_t, std::string_view prompt, bool, bool, Counted<79>& name) {
    Script& s = *hookScript();
    s.prompts.emplace_back(prompt);
    if (s.fileNames.empty()) return false;
    name = s.fileNames.front();
    s.fileNames.pop_front();
    return true;
}

inline void messageHook(pc::Machine&, EdwinCore&, std::string_view text) { hookScript()->messages.emplace_back(text); }

inline void postRedrawHook(pc::Machine&, EdwinCore&) { ++hookScript()->postRedraws; }

inline EdColours testColours() {
    EdColours c;
    c.text = AttrPair{0x1E, 0x0F};
    c.control = AttrPair{0x1C, 0x07};
    c.highlight = AttrPair{0x4F, 0x70};
    c.block = AttrPair{0x3E, 0x70};
    c.marker = AttrPair{0x5F, 0x70};
    return c;
}

// One engine over a heap of `heapBytes` at 2000:0000, with a view of width x height.
class Ed {
public:
    static constexpr uint32_t kHeapBase = 0x20000;

    explicit Ed(int width = 78, int height = 19, uint32_t heapBytes = 0x40000,
                uint32_t options = opt::Initial | opt::WordWrap, const pc::Settings* bootWith = nullptr) {
        uint32_t base = kHeapBase;
        if (bootWith) {  // a PC with DOS: the heap lies far above DOS and its arena's blocks
            pc::boot(m, *bootWith);
            base = 0x50000;
        }
        heap = &pc::ImageHeap::create(m.mem(), base, base + heapBytes);
        shared = new (heap->allocate(sizeof(EdShared))) EdShared();
        ed = new (heap->allocate(sizeof(TestEd))) TestEd(script);
        script.chars.assign(size_t(height), std::string());
        script.attrs.assign(size_t(height), {});
        hookScript() = &script;
        bool ok = ed->initCore(*heap, *shared, width, height, options, testColours(), 8, "*");
        EXPECT_TRUE(ok);
        ed->setStringHook(stringHook);
        ed->setYesNoHook(yesNoHook);
        ed->setFileNameHook(fileNameHook);
        ed->setMessageHook(messageHook);
        ed->setPostRedrawHook(postRedrawHook);
    }
    ~Ed() {
        ed->doneCore();
        if (hookScript() == &script) hookScript() = nullptr;
    }
    Ed(const Ed&) = delete;

    // Replaces the text by exactly these lines, unchanged (the last one is the final line).
    void setLines(const std::vector<std::string>& lines) {
        ed->clearText();
        LineStore st(*heap);
        EdLine* old = ed->text_->first;
        for (const auto& s : lines) ed->text_->append(st.create(s, 0));
        if (!lines.empty()) {
            ed->text_->unlink(old);
            st.destroy(old);
        }
        ed->place(1, 1);
        ed->requestRedraw();
    }
    // Cursor on line `line`, absolute column `col`, line 1 on top when the line is in view.
    void at(int32_t line, int col) { ed->place(line, col); }
    bool run(uint8_t c, uint8_t ch = 0) { return ed->execute(m, c, ch); }
    void type(std::string_view s) {
        for (char c : s) run(cmd::Char, uint8_t(c));
    }
    void runAll(std::initializer_list<uint8_t> cs) {
        for (uint8_t c : cs) run(c);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        for (const EdLine* l = ed->text().first; l; l = l->next) v.emplace_back(l->view());
        return v;
    }
    std::string line(int32_t n) const { return std::string(ed->text().nth(n)->view()); }
    int32_t no(const EdLine* l) const { return l ? ed->text().indexOf(l) : 0; }
    std::pair<int32_t, int> pos(const Anchor& a) const { return {no(a.line), a.col}; }
    std::pair<int32_t, int> cursor() const { return {ed->cursorLineNo(), ed->col()}; }
    std::vector<uint16_t> errorCodes() const {
        std::vector<uint16_t> v;
        for (auto& e : script.errors) v.push_back(e.first);
        return v;
    }
    bool blockOn() const { return ed->testOption(opt::BlockValid) && ed->testOption(opt::BlockShown); }
    // The view's consistency: the top line number and cursor row agree with the list.
    void checkView() const {
        ASSERT_EQ(ed->text().indexOf(ed->topLine()), ed->topLineNo());
        ASSERT_EQ(ed->text().indexOf(ed->cursorLine()), ed->cursorLineNo());
        ASSERT_GE(ed->cursorViewRow(), 0);
        ASSERT_LE(ed->cursorViewRow(), ed->viewHeight() - 1);
    }

    pc::Machine m;
    Script script;
    pc::ImageHeap* heap;
    EdShared* shared;
    TestEd* ed;
};

}  // namespace editor::test

namespace editor::test {

// One step of a scripted edit: a command, or a text typed character by character.
struct Step {
    Step(uint8_t command) : c(command) {}     // NOLINT: tables read better without the wrapper
    Step(const char* typed) : text(typed) {}  // NOLINT
    uint8_t c = 0;
    std::string text;
};

inline void play(Ed& e, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.text.empty()) e.run(s.c);
        else e.type(s.text);
    }
}

// A small text, a cursor, a command sequence and what the text and cursor must become.
struct EditCase {
    const char* name;
    std::vector<std::string> text;
    std::pair<int32_t, int> cursor;
    std::vector<Step> steps;
    std::vector<std::string> expect;
    std::pair<int32_t, int> expectCursor;
    uint32_t setOpts = 0;
    uint32_t clearOpts = 0;
};

inline void runCases(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ed e;
        e.ed->enableOption(c.setOpts);
        e.ed->clearOption(c.clearOpts);
        e.setLines(c.text);
        e.at(c.cursor.first, c.cursor.second);
        play(e, c.steps);
        EXPECT_EQ(e.lines(), c.expect);
        EXPECT_EQ(e.cursor(), c.expectCursor);
        e.checkView();
    }
}

}  // namespace editor::test
