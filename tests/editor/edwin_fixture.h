// Edwin on a booted headless machine: the shipped editor key table, the editor colour set,
// the standard 78 x 19 text area, scripted keys and the screen read back from video memory.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "config/blocks.h"
#include "editor/edwin.h"
#include "pc/boot.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "toolkit/command_processor.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace editor::test {

constexpr uint16_t kEdDataSeg = 0x2000;
constexpr uint32_t kEdHeapBegin = 0x30000;
constexpr uint32_t kEdHeapEnd = 0x90000;
constexpr uint16_t kAltX = 0x2D00;

inline pc::KeyPress keyFor(char c) {
    static const std::string rows[4] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t starts[4] = {0x02, 0x10, 0x1E, 0x2C};
    for (int r = 0; r < 4; ++r)
        if (auto p = rows[r].find(char(std::tolower(uint8_t(c)))); p != std::string::npos)
            return pc::KeyPress{uint8_t(starts[r] + p), false,
                                uint8_t(std::isupper(uint8_t(c)) ? pc::mods::Shift : 0)};
    if (c == ',') return pc::KeyPress{0x33, false, 0};
    if (c == '.') return pc::KeyPress{0x34, false, 0};
    return pc::KeyPress{0x39, false, 0};  // space
}

namespace keys {
constexpr pc::KeyPress Enter{0x1C, false, 0};
constexpr pc::KeyPress Up{0x48, true, 0}, Down{0x50, true, 0}, Left{0x4B, true, 0},
    Right{0x4D, true, 0}, Home{0x47, true, 0}, End{0x4F, true, 0};
constexpr pc::KeyPress F7{0x41, false, 0}, F8{0x42, false, 0};
constexpr pc::KeyPress AltX{0x2D, false, pc::mods::Alt};
inline pc::KeyPress ctrl(char letter) {
    pc::KeyPress k = keyFor(letter);
    k.mods = pc::mods::Ctrl;
    return k;
}
}  // namespace keys

class EdwinTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::boot(m, pc::Settings{});
        m.setDataSegment(pc::Segment(kEdDataSeg));
        heap = &pc::ImageHeap::create(m.mem(), kEdHeapBegin, kEdHeapEnd);
        toolkit::initToolkit(m, *heap);
        const config::BlockInfo& b = config::block(config::BlockId::EditorKeys);
        uint16_t e = 0;
        processor = toolkit::CommandProcessor::create(m, b.data, b.area,
                                                      toolkit::cpopt::FoldControl, &e);
        ASSERT_EQ(e, 0);
        ASSERT_EQ(processor->addCommand(kAltX, 204), 0);
        shared = new (heap->allocate(sizeof(EdShared))) EdShared();
        ed = Edwin::init(m, toolkit::Rect{5, 2, 23, 79}, config::colorRecord().Editor, 0x0507,
                         opt::Initial | opt::WordWrap, processor, *shared, 8, "*");
        ASSERT_NE(ed, nullptr);
    }
    void TearDown() override {
        if (ed) {
            ed->release(m);
            delete ed;
        }
    }

    void type(std::string_view s) {
        for (char c : s) m.script().key(keyFor(c));
    }
    void press(pc::KeyPress k) { m.script().key(k); }
    // Runs the command loop over the scripted keys, ended by Alt+X.
    uint8_t run() {
        press(keys::AltX);
        return ed->process(m);
    }

    // Text-area row r (0-based) and column c (1-based) on the screen.
    static int screenRow(int r) { return 5 + r; }
    static int screenCol(int c) { return 1 + c; }
    std::string row(int r, int width = 78) {
        std::string s;
        for (int c = 1; c <= width; ++c)
            s += char(toolkit::readCell(m, pc::Row(screenRow(r)), pc::Col(screenCol(c))) & 0xFF);
        return s;
    }
    uint8_t attr(int r, int c) {
        return uint8_t(toolkit::readCell(m, pc::Row(screenRow(r)), pc::Col(screenCol(c))) >> 8);
    }

    pc::Machine m;
    pc::ImageHeap* heap = nullptr;
    toolkit::CommandProcessor* processor = nullptr;
    EdShared* shared = nullptr;
    Edwin* ed = nullptr;
};

}  // namespace editor::test
