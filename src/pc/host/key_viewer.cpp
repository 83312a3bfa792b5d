#include "pc/host/key_viewer.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "pc/bios/bios_data.h"
#include "pc/dos/instance.h"
#include "pc/host/pc_escape.h"
#include "pc/vector_hook.h"

namespace pc::host {

namespace {
// The viewer's instance data, in its own memory: the scan bytes that led to each key word
// the BIOS stored, in a ring read in step with INT 16h.
#pragma pack(push, 1)
struct KeyRecord {
    uint8_t count;
    uint8_t bytes[14];
    uint8_t shift;  // 0040:0017 right after the last make code of a non-shift key
};
struct ViewerData {
    VectorHook int09;
    KeyRecord current;
    uint8_t head, tail;  // ring of finished records
    KeyRecord ring[16];
};
#pragma pack(pop)
static_assert(sizeof(KeyRecord) == 16);
static_assert(sizeof(ViewerData) == 10 + 16 + 2 + 16 * 16);
static_assert(offsetof(ViewerData, ring) == 28);

// The handler's code lives in the paragraph reserved right after the PSP.
constexpr uint16_t kHandlerOffset = 0x0100;

bool isShiftMake(uint8_t b) { return b == 0x1D || b == 0x2A || b == 0x36 || b == 0x38; }

// The viewer's INT 09h handler: records the scan bytes, chains to the BIOS and files the record
// when the BIOS stored a key word for them.
void onKeyboard(Machine& m, Regs& r) {
    auto& d = m.data<ViewerData>();
    uint8_t b = m.in(0x60);
    KeyRecord& cur = d.current;
    if (cur.count < sizeof cur.bytes) cur.bytes[cur.count++] = b;
    uint16_t headBefore = bda(m).kbdHead, tailBefore = bda(m).kbdTail;
    d.int09.chain(m, r);
    if (b < 0x80 && !isShiftMake(b))  // not a prefix (E0h), a break or a shift
        cur.shift = bda(m).kbdFlags1;
    // The BIOS stored a key word for these bytes. Ctrl+Break empties the buffer before storing
    // its word, which can leave the tail where it was: the head moved then.
    if (bda(m).kbdTail != tailBefore || bda(m).kbdHead != headBefore) {
        uint8_t next = uint8_t((d.tail + 1) % 16);
        if (next != d.head) {
            d.ring[d.tail] = cur;
            d.tail = next;
        }
        cur = KeyRecord{};
        cur.shift = bda(m).kbdFlags1;
    }
}

void print(Machine& m, const std::string& s) {
    for (char c : s) {
        if (c == '\n') {
            Regs cr = ahRegs(0x0E, '\r');
            m.interrupt(0x10, cr);
        }
        Regs r = ahRegs(0x0E, uint8_t(c));
        m.interrupt(0x10, r);
    }
}

std::string describe(const KeyRecord& d, uint16_t word) {
    std::string makes;
    char buf[16];
    for (int i = 0; i < d.count; ++i) {
        uint8_t b = d.bytes[i];
        bool prefixed = i > 0 && d.bytes[i - 1] == 0xE0;
        if (b >= 0x80 || isShiftMake(b)) continue;  // prefixes (E0h), breaks, shifts
        std::snprintf(buf, sizeof buf, prefixed ? "E0 %02X" : "%02X", b);
        if (!makes.empty()) makes += ' ';
        makes += buf;
    }
    if (makes.empty()) makes = "--";
    char line[96];
    std::snprintf(line, sizeof line, "make %-8s shift %02X   key word %04X\n", makes.c_str(), d.shift, word);
    return line;
}
}  // namespace

int KeyViewer::main(Machine& m, dos::ProgramContext& ctx) {
    if (!m.hasEntry(m.vector(0x16)) || !m.hasEntry(m.vector(0x09))) {
        print(m, "vpc keys: this PC has no keyboard BIOS\n");
        return 1;
    }
    Segment saved = m.dataSegment();
    if (!dos::Instance::create<ViewerData>(m, ctx.psp, dos::InstanceLayout{1, 4096})) {
        print(m, "vpc keys: not enough memory\n");
        return 8;
    }
    auto& d = m.data<ViewerData>();
    int result = 0;
    {
        CodeRef code{m.code().define("vpc keys", {onKeyboard}), 0};
        ScopedVectorHook hook(m, Far(uint16_t(offsetof(ViewerData, int09)), m.dataSegment().value), 0x09,
                              Far(kHandlerOffset, ctx.psp.value), code);
        print(m, "Press keys to see what the PC receives; Esc twice in a row ends.\n");
        print(m, pcEscapeHelp(escape_));
        bool lastWasEsc = false;
        for (;;) {
            Regs r = ahRegs(0x10);
            m.interrupt(0x16, r);
            KeyRecord rec{};
            rec.shift = bda(m).kbdFlags1;
            if (d.head != d.tail) {
                rec = d.ring[d.head];
                d.head = uint8_t((d.head + 1) % 16);
            }
            print(m, describe(rec, r.ax()));
            bool esc = r.ax() == 0x011B;
            if (esc && lastWasEsc) break;
            lastWasEsc = esc;
        }
    }
    m.setDataSegment(saved);
    return result;
}

}  // namespace pc::host
