// A booted headless machine with one program's data segment and image heap, and helpers
// that read the screen back.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/image_heap.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit_data.h"

namespace toolkit::test {

constexpr uint16_t kDataSeg = 0x2000;
constexpr uint32_t kHeapBegin = 0x30000;
constexpr uint32_t kHeapEnd = 0x90000;

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override { bootWith(pc::Settings{}); }

    void bootWith(const pc::Settings& s) {
        pc::boot(m, s);
        m.setDataSegment(pc::Segment(kDataSeg));
        heap = &pc::ImageHeap::create(m.mem(), kHeapBegin, kHeapEnd);
        initToolkit(m, *heap);
    }

    // Characters of a screen row (1-based), columns [from, to].
    std::string text(int row, int from = 1, int to = 0) {
        if (to == 0) to = screenWidth(m);
        std::string s;
        for (int c = from; c <= to; ++c) s += char(readCell(m, pc::Row(row), pc::Col(c)) & 0xFF);
        return s;
    }
    uint8_t attrAt(int row, int col) { return uint8_t(readCell(m, pc::Row(row), pc::Col(col)) >> 8); }
    uint8_t charAt(int row, int col) { return uint8_t(readCell(m, pc::Row(row), pc::Col(col))); }

    // Every cell of the screen, for before/after comparisons.
    std::vector<uint16_t> snapshot() {
        std::vector<uint16_t> v;
        for (int r = 1; r <= screenHeight(m); ++r)
            for (int c = 1; c <= screenWidth(m); ++c) v.push_back(readCell(m, pc::Row(r), pc::Col(c)));
        return v;
    }
    // Fills the screen with a pattern of characters and attributes.
    void paintPattern() {
        for (int r = 1; r <= screenHeight(m); ++r)
            for (int c = 1; c <= screenWidth(m); ++c)
                writeCell(m, pc::Row(r), pc::Col(c), uint16_t(((r * 7 + c) & 0x7F) << 8 | ('A' + (r + c) % 26)));
    }

    pc::Machine m;
    pc::ImageHeap* heap = nullptr;
};

}  // namespace toolkit::test
