// The PC's ROM BIOS: timer, keyboard, video, time of day and the slow services (print screen,
// disk, serial, absolute disk access). Every service is an entry in ROM segment F000h.
#pragma once
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "pc/bios/video.h"
#include "pc/machine.h"
#include "pc/settings.h"

namespace pc::bios {

// Entry points of the BIOS services in segment F000h, at the offsets PC compatibles use.
namespace rom {
constexpr Far int05{0xFF54, kBiosRomSeg};
constexpr Far int08{0xFEA5, kBiosRomSeg};
constexpr Far int09{0xE987, kBiosRomSeg};
constexpr Far int10{0xF065, kBiosRomSeg};
constexpr Far int11{0xF84D, kBiosRomSeg};
constexpr Far int12{0xF841, kBiosRomSeg};
constexpr Far int13{0xEC59, kBiosRomSeg};
constexpr Far int14{0xE739, kBiosRomSeg};
constexpr Far int15{0xF859, kBiosRomSeg};
constexpr Far int16{0xE82E, kBiosRomSeg};
constexpr Far int1a{0xFE6E, kBiosRomSeg};
constexpr Far iret{0xFF53, kBiosRomSeg};  // a lone IRET: the default INT 1Bh and 1Ch
constexpr Far int25{0xE100, kBiosRomSeg};
constexpr Far int26{0xE110, kBiosRomSeg};
constexpr Far configTable{0xE6F5, kBiosRomSeg};  // INT 15h AH=C0h system configuration
}  // namespace rom

// The adapter's registers that the BIOS data area does not hold.
struct VideoHardware {
    VideoAdapter adapter = VideoAdapter::Vga;
    int selectedScanLines = 400;       // VGA text: 200/350/400 (INT 10h AH=12h BL=30h)
    int scanLines = 400;               // of the current mode
    std::array<uint8_t, 0x19> crtc{};  // CRTC registers (cursor 0Ah/0Bh/0Eh/0Fh, start 0Ch/0Dh)
    uint8_t crtcIndex = 0;
    std::array<uint8_t, 17> palette{};  // EGA/VGA attribute palette 0-15 and overscan
    bool blink = true;                  // attribute bit 7 blinks (false: bright background)
    bool retrace = false;               // last state read from the input status port
    bool screenTaken = false;           // a program has called a drawing INT 10h function
    TextSize display;                   // the display's text size (supportedTextSize)
};

// The BIOS as a machine component: the hardware state above and the knobs tests turn.
class Bios {
public:
    explicit Bios(const Settings& s) { video.adapter = s.adapter; }

    VideoHardware video;
    std::array<DriveMapping, 26> drives;  // which drives exist (diskette classes for INT 13h)

    // Makes every later call of a slow service (INT 05h, 13h, 14h, 25h, 26h) take `ticks`
    // timer ticks, during which it idles with interrupts enabled; 0 makes it immediate again.
    void setBusyTicks(uint8_t intNo, unsigned ticks) { busy_[intNo] = ticks; }
    unsigned busyTicks(uint8_t intNo) const { return busy_[intNo]; }

    // The host's wall clock (seconds since the epoch); the real-time clock follows it.
    using Clock = std::function<std::time_t()>;
    void setClock(Clock c) { clock_ = std::move(c); }
    std::time_t now() const { return clock_ ? clock_() : std::time(nullptr); }
    // Seconds the real-time clock runs ahead of the host clock (set by INT 1Ah AH=03h/05h).
    long long rtcOffset = 0;

    // Beside each keyboard-buffer slot (by offset / 2): the shift flags its key was typed
    // with, kept on the host side for readers that need more than the key word.
    struct TypedShift {
        uint16_t word = 0;
        uint8_t shift = 0;
        bool typed = false;
        bool pasted = false;  // stored while the host's paste came in
    };
    std::array<TypedShift, 128> typedShift{};
    bool lastReadPasted = false;  // the key INT 16h AH=00h/10h last returned was pasted

    // Timer hooks resting between the ticks they need (INT 1Ah AH=A0h, timer.h).
    struct TickRest {
        Far entry;  // the hook's entry, as the vector holds it
        Far next;   // where it chains
        Far need;   // a word that is nonzero while the hook needs every tick
    };
    std::vector<TickRest> tickRests;

private:
    std::array<unsigned, 256> busy_{};
    Clock clock_;
};

// Installs the BIOS on a machine whose BIOS data area is initialised: vectors, ROM entries,
// equipment word, the start-up video mode (with the 8x8 font for 43/50 rows) and the tick
// count read from the real-time clock.
void installBios(Machine& m, const Settings& s);

// Runs the busy period configured for a slow service: idles with IF set until that many
// ticks have been raised, then returns with IF as it was.
void stayBusy(Machine& m, uint8_t intNo);

}  // namespace pc::bios
