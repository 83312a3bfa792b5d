// Screen services: mode and size from the BIOS, attribute writes straight into text video
// memory, saved rectangles in the image heap, cursor, blink and beep. Rows and columns are
// 1-based screen cells; writes are clipped to the screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/machine.h"
#include "pc/types.h"

namespace toolkit {

// Reads the video mode, columns, rows and page the BIOS reports (another program may have
// left a different mode) into the toolkit data.
void refreshScreen(pc::Machine& m);
int screenWidth(pc::Machine& m);
int screenHeight(pc::Machine& m);
uint8_t videoMode(pc::Machine& m);
bool isTextMode(uint8_t mode);
// The EGA/VGA 8x8 font (43 or 50 rows) is active.
bool font8x8(pc::Machine& m);
// Switches the 8x8 font on (INT 10h 1112h) or off (mode reset, keeping video memory).
void setFont8x8(pc::Machine& m, bool on);
// Makes the text screen `columns` x `rows`, keeping video memory (the PC's text-size service,
// INT 10h AH=E0h) and refreshes the screen data; false when the BIOS cannot.
bool setTextSize(pc::Machine& m, int columns, int rows);
// Sets a video mode through the BIOS and refreshes the screen data.
void setVideoMode(pc::Machine& m, uint8_t mode);

// Cell access (character low byte, attribute high byte).
uint16_t readCell(pc::Machine& m, pc::Row r, pc::Col c);
void writeCell(pc::Machine& m, pc::Row r, pc::Col c, uint16_t cell);

void writeString(pc::Machine& m, pc::Row r, pc::Col c, std::string_view s, uint8_t attr);
// Each character with the attribute at the same index (the last attribute repeats).
void writeAttrString(pc::Machine& m, pc::Row r, pc::Col c, std::string_view s, std::span<const uint8_t> attrs);
// Each 0x01 switches between attrA and attrB and takes no cell.
void writeToggled(pc::Machine& m, pc::Row r, pc::Col c, std::string_view s, uint8_t attrA, uint8_t attrB);
// Width of s written by writeToggled (the 0x01 characters excluded).
int toggledWidth(std::string_view s);
void fillRow(pc::Machine& m, pc::Row r, pc::Col c, int count, uint8_t ch, uint8_t attr);
// Changes only the attributes of `count` cells.
void fillAttr(pc::Machine& m, pc::Row r, pc::Col c, int count, uint8_t attr);
void fillRect(pc::Machine& m, pc::Row top, pc::Col left, pc::Row bottom, pc::Col right, uint8_t ch, uint8_t attr);
// Scrolls the rectangle one line up (or down) and blanks the line that opens.
void scrollRect(pc::Machine& m, pc::Row top, pc::Col left, pc::Row bottom, pc::Col right, bool up, uint8_t attr);

// A saved rectangle of cells, a block of the image heap: this header, then `capacity`
// cells (character low byte, attribute high byte).
#pragma pack(push, 1)
struct SavedRect {
    uint8_t top, left, bottom, right;  // 1-based, inclusive, clipped to the screen when saved
    uint16_t capacity;                 // cells the block holds
    uint8_t* cells() { return reinterpret_cast<uint8_t*>(this) + sizeof(SavedRect); }
    const uint8_t* cells() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(SavedRect); }
    bool empty() const { return bottom < top || right < left; }
};
#pragma pack(pop)
static_assert(sizeof(SavedRect) == 6);
// nullptr when the image heap is short; an empty rectangle yields a block with no cells.
SavedRect* saveRect(pc::Machine& m, pc::Row top, pc::Col left, pc::Row bottom, pc::Col right);
void restoreRect(pc::Machine& m, const SavedRect* s);
void releaseRect(SavedRect* s);
SavedRect* saveRow(pc::Machine& m, pc::Row r);
// A buffer for rows x cols cells (nullptr when memory is short), and capturing a rectangle
// into one made large enough for it.
SavedRect* allocRect(pc::Machine& m, int rows, int cols);
void captureRect(pc::Machine& m, SavedRect* into, pc::Row top, pc::Col left, pc::Row bottom, pc::Col right);
// Bytes saveRect needs for the rectangle (to check memory before changing a window).
uint32_t savedRectBytes(int rows, int cols);

#pragma pack(push, 1)
// The BIOS cursor as a program left it: its position on each of the eight pages (row in the
// high byte, column in the low, 0-based), the shape's scan lines (start line high, end line
// low) and the active page.
struct SavedCursor {
    uint16_t position[8];
    uint16_t lines;
    uint8_t page;
};
#pragma pack(pop)
static_assert(sizeof(SavedCursor) == 19);
static_assert(offsetof(SavedCursor, lines) == 16 && offsetof(SavedCursor, page) == 18);
// Read and set through the video BIOS, so the adapter shows what is set.
SavedCursor saveCursor(pc::Machine& m);
void restoreCursor(pc::Machine& m, const SavedCursor& c);

enum class CursorShape : uint8_t { Normal = 0, Insert = 1, Block = 2, Hidden = 3 };
void setCursor(pc::Machine& m, pc::Row r, pc::Col c);
pc::Row cursorRow(pc::Machine& m);
pc::Col cursorCol(pc::Machine& m);
void setCursorShape(pc::Machine& m, CursorShape s);
CursorShape cursorShape(pc::Machine& m);

// Attribute bit 7: blink (true) or bright background (false). EGA/VGA through the BIOS,
// CGA/MDA through the mode control register.
void setBlink(pc::Machine& m, bool blink);
bool blinkEnabled(pc::Machine& m);

void beep(pc::Machine& m);

// Keeps the mouse pointer off the screen while a group of writes runs (nests).
class PointerGuard {
public:
    explicit PointerGuard(pc::Machine& m);
    ~PointerGuard();
    PointerGuard(const PointerGuard&) = delete;
    PointerGuard& operator=(const PointerGuard&) = delete;

private:
    pc::Machine& m_;
};

}  // namespace toolkit
