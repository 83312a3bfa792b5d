// The mouse driver (INT 33h). Host mouse events arrive in text cells through the machine's
// mouse sink; the driver keeps the pointer in virtual pixels (8 per 80-column text cell, 16
// per 40-column cell, 8 per row), draws the software text pointer into video memory while
// it is shown and calls the program's event handler for the events of its mask.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/machine.h"
#include "pc/settings.h"

namespace pc::drivers {

namespace mouseEvent {
constexpr uint16_t Moved = 0x01;
constexpr uint16_t LeftPressed = 0x02;
constexpr uint16_t LeftReleased = 0x04;
constexpr uint16_t RightPressed = 0x08;
constexpr uint16_t RightReleased = 0x10;
constexpr uint16_t MiddlePressed = 0x20;
constexpr uint16_t MiddleReleased = 0x40;
}  // namespace mouseEvent

#pragma pack(push, 1)
// Everything 0016h saves and 0017h restores, byte for byte.
struct MouseState {
    uint16_t magic;                     // 00 kMagic: a buffer that never held a state is not restored
    int16_t hideCount;                  // 02 0 = shown; reset gives -1
    uint16_t x, y;                      // 04 pointer in virtual pixels
    uint8_t buttons;                    // 08 bit 0 left, 1 right, 2 middle
    uint8_t hardwareCursor;             // 09 000Ah BX: 0 software text pointer, 1 hardware cursor
    uint16_t screenMask;                // 0A AND mask applied to the cell word
    uint16_t cursorMask;                // 0C XOR mask applied after it
    uint16_t eventMask;                 // 0E events that call the handler
    Far handler;                        // 10 the program's event routine, 0:0 = none
    uint16_t minX, maxX;                // 14 range
    uint16_t minY, maxY;                // 18
    uint16_t mickeysX;                  // 1C mickeys per 8 pixels
    uint16_t mickeysY;                  // 1E
    uint16_t threshold;                 // 20 double-speed threshold, mickeys a second
    uint16_t speedX, speedY;            // 22 sensitivity
    int16_t motionX;                    // 26 mickeys since the last 000Bh
    int16_t motionY;                    // 28
    uint16_t presses[3];                // 2A counts since the last 0005h, per button
    uint16_t releases[3];               // 30
    uint16_t pressX[3], pressY[3];      // 36 where each button was last pressed
    uint16_t releaseX[3], releaseY[3];  // 42
    uint16_t lineStart, lineEnd;        // 4E hardware cursor scan lines
};
#pragma pack(pop)
static_assert(sizeof(MouseState) == 0x52);
static_assert(offsetof(MouseState, handler) == 0x10);
static_assert(offsetof(MouseState, presses) == 0x2A);
static_assert(offsetof(MouseState, releaseX) == 0x42);

constexpr uint16_t kMouseDriverSeg = 0xCA00;
constexpr Far kInt33Entry{0x0010, kMouseDriverSeg};

class Mouse {
public:
    static constexpr uint16_t kMagic = 0x534D;  // "MS"
    static constexpr uint16_t kButtons = 3;

    // `stateSize` is what 0015h reports: 0 means the state cannot be saved; a non-zero size
    // smaller than MouseState is raised to it.
    Mouse(Machine& m, unsigned stateSize);

    void hostEvent(const MouseEvent& e);  // the machine's mouse sink

    void reset();  // 0000h and 0021h
    void show();
    void hide();
    void setPosition(int x, int y);
    void setRangeX(int lo, int hi);
    void setRangeY(int lo, int hi);
    void setTextPointer(bool hardware, uint16_t a, uint16_t b);
    void setHandler(uint16_t mask, Far routine);
    void setMickeyRatio(uint16_t x, uint16_t y);
    void setSensitivity(uint16_t x, uint16_t y, uint16_t threshold);
    // 0005h/0006h for button 0-2: count since the last call (then cleared) and position.
    struct ButtonReport {
        uint16_t count = 0, x = 0, y = 0;
    };
    ButtonReport takePresses(unsigned button);
    ButtonReport takeReleases(unsigned button);
    void takeMotion(int16_t& x, int16_t& y);

    // 0010h: the pointer hides once it is (or comes) inside this rectangle of virtual pixels,
    // until the next show (0001h) or reset.
    void hideInside(int x1, int y1, int x2, int y2);
    void setDoubleSpeed(uint16_t threshold);  // 0013h; 0 = the default 64 mickeys a second
    void setPage(uint16_t page);              // 001Dh: the display page the pointer is on
    uint16_t page() const;                    // 001Eh
    // 001Fh / 0020h: a disabled driver draws no pointer and ignores the host's mouse.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // The largest virtual coordinates of the current mode (0026h).
    int maxX() const { return geometry().width - 1; }
    int maxY() const { return geometry().height - 1; }

    uint16_t stateSize() const { return stateSize_; }
    void saveState(Far buffer, uint16_t size);
    void restoreState(Far buffer, uint16_t size);

    const MouseState& state() const { return st_; }
    // A program uses the mouse: the pointer is shown, or an event handler is installed.
    bool inUse() const { return enabled_ && (st_.hideCount >= 0 || (st_.eventMask != 0 && !st_.handler.isNull())); }

    Far previousVector;  // INT 33h before the driver was installed (001Fh hands it back)

private:
    struct Geometry {
        bool text = true;
        int cellW = 8, cellH = 8;
        int width = 640, height = 200;
        int columns = 80, rows = 25;
        uint32_t cellsLinear = 0xB8000;  // first cell of the active page
    };
    Geometry geometry() const;
    void defaults();
    int clampX(int x) const;
    int clampY(int y) const;
    void place(int x, int y);  // clamps, truncates to a cell, redraws
    void erasePointer();
    void drawPointer();
    void callHandler(uint16_t events);
    bool insideHideRegion() const;

    Machine& m_;
    MouseState st_{};
    uint16_t stateSize_;
    // The cell under the drawn pointer: where, what was there, what the pointer shows.
    bool drawn_ = false;
    uint32_t drawnAt_ = 0;
    uint16_t savedCell_ = 0, shownCell_ = 0;
    bool hostSeen_ = false;
    int hostX_ = 0, hostY_ = 0;
    bool inHandler_ = false;
    struct Region {
        bool on = false;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    } hideRegion_;
    int page_ = -1;  // -1: the active display page
    bool enabled_ = true;
};

// Installs the driver when the settings enable a mouse: the Mouse component, the machine's
// mouse sink and INT 33h. Without it the vector is left alone and 0000h answers AX = 0.
void installMouse(Machine& m, const Settings& s);

}  // namespace pc::drivers
