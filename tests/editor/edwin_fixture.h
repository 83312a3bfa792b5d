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
#include "typing.h"

namespace editor::test {

constexpr uint16_t kEdDataSeg = 0x2000;
constexpr uint32_t kEdHeapBegin = 0x30000;
constexpr uint32_t kEdHeapEnd = 0x90000;
constexpr uint16_t kAltX = 0x2D00;

namespace keys {
using namespace ::test_keys;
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
        processor = toolkit::CommandProcessor::create(m, b.data, b.area, config::key_option::FoldControl, &e);
        ASSERT_EQ(e, 0);
        ASSERT_EQ(processor->addCommand(kAltX, cmd::popup::Leave), 0);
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
        for (char c : s) m.script().key(keys::typing(c));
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
