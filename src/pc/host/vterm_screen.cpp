#include "pc/host/vterm_screen.h"

#include <algorithm>
#include <array>
#include <climits>

#include "pc/host/cp437.h"
#include "pc/host/renderer.h"

namespace pc::host {

namespace {
// libvterm overflows its stack on very large writes.
constexpr size_t kChunk = 4096;

// The PC palette in PC order (6 is brown, not dark yellow).
constexpr std::array<std::array<int, 3>, 16> kPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

uint8_t nearestPcColour(int r, int g, int b) {
    int best = 0, bestDist = INT_MAX;
    for (int i = 0; i < 16; ++i) {
        int dr = r - kPalette[size_t(i)][0], dg = g - kPalette[size_t(i)][1], db = b - kPalette[size_t(i)][2];
        int dist = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (dist < bestDist) bestDist = dist, best = i;
    }
    return uint8_t(best);
}

// Colours 16-255 of the xterm palette: a 6x6x6 cube, then 24 greys.
std::array<int, 3> xtermColour(uint8_t i) {
    static constexpr int kSteps[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
    if (i >= 232) {
        int g = 8 + 10 * (i - 232);
        return {g, g, g};
    }
    int n = i - 16;
    return {kSteps[n / 36], kSteps[n / 6 % 6], kSteps[n % 6]};
}

// Bytes at the end of `s` that start a UTF-8 sequence not yet complete.
size_t incompleteTail(std::string_view s) {
    size_t n = s.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        auto c = uint8_t(s[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte: keep looking for the lead
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0;
}
}  // namespace

VtermScreen::VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &VtermScreen::onOutput, this);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = {
        &VtermScreen::onDamage, &VtermScreen::onMoveRect, &VtermScreen::onMoveCursor,
        &VtermScreen::onTermProp, nullptr, nullptr, nullptr, nullptr,
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    // Must precede the first input: without it the first write crashes.
    vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::write(std::string_view bytes) {
    std::string joined;
    if (!held_.empty()) {
        joined = held_ + std::string(bytes);
        held_.clear();
        bytes = joined;
    }
    size_t keep = incompleteTail(bytes);
    if (keep) {
        held_.assign(bytes.substr(bytes.size() - keep));
        bytes.remove_suffix(keep);
    }
    while (!bytes.empty()) {
        size_t n = std::min(bytes.size(), kChunk);
        vterm_input_write(vt_, bytes.data(), n);
        bytes.remove_prefix(n);
    }
    vterm_screen_flush_damage(screen_);
}

void VtermScreen::resize(int rows, int cols) {
    if (rows == rows_ && cols == cols_) return;
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
    dirty_ = true;
}

uint8_t VtermScreen::pcColour(VTermColor c, bool foreground) const {
    if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&c)) return 7;
    if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        uint8_t i = c.indexed.idx;
        if (i < 16) return uint8_t((i & 8) | pcToAnsiColour(i & 7));
        // Programs pick colours 16-255 from the xterm palette (libvterm's own cube differs).
        auto rgb = xtermColour(i);
        return nearestPcColour(rgb[0], rgb[1], rgb[2]);
    }
    vterm_screen_convert_color_to_rgb(screen_, &c);
    return nearestPcColour(c.rgb.red, c.rgb.green, c.rgb.blue);
}

Cell VtermScreen::cell(int row, int col, bool blink) const {
    VTermScreenCell vc;
    if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &vc)) return Cell{};
    uint32_t ch = vc.chars[0];
    // A combining mark after its letter makes the precomposed letter where CP437 has one.
    for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i] && ch != 0xFFFFFFFFu; ++i)
        ch = composeWith(ch, vc.chars[i]);
    uint8_t glyph = (ch == 0 || ch == 0xFFFFFFFFu) ? uint8_t(' ') : unicodeToCp437(ch);
    uint8_t fg = pcColour(vc.fg, true), bg = pcColour(vc.bg, false);
    if (vc.attrs.bold) fg |= 8;  // bold shows as the bright colour
    if (vc.attrs.reverse) std::swap(fg, bg);
    uint8_t attr = uint8_t(fg | (bg & 7) << 4);
    if (blink ? bool(vc.attrs.blink) : bool(bg & 8)) attr |= 0x80;
    return Cell{glyph, attr};
}

void VtermScreen::key(VTermKey k, VTermModifier mods) { vterm_keyboard_key(vt_, k, mods); }
void VtermScreen::unichar(uint32_t c, VTermModifier mods) { vterm_keyboard_unichar(vt_, c, mods); }

std::string VtermScreen::takeOutput() {
    std::string out;
    out.swap(output_);
    return out;
}

int VtermScreen::onDamage(VTermRect, void* self) {
    static_cast<VtermScreen*>(self)->dirty_ = true;
    return 1;
}

int VtermScreen::onMoveRect(VTermRect, VTermRect, void* self) {
    static_cast<VtermScreen*>(self)->dirty_ = true;
    return 0;  // let libvterm turn the move into damage
}

int VtermScreen::onMoveCursor(VTermPos pos, VTermPos, int visible, void* self) {
    auto* s = static_cast<VtermScreen*>(self);
    s->cursor_ = pos;
    s->cursorVisible_ = visible;
    s->dirty_ = true;
    return 1;
}

int VtermScreen::onTermProp(VTermProp prop, VTermValue* val, void* self) {
    auto* s = static_cast<VtermScreen*>(self);
    if (prop == VTERM_PROP_CURSORVISIBLE) s->cursorVisible_ = val->boolean;
    else if (prop == VTERM_PROP_CURSORSHAPE) s->cursorBlock_ = val->number == VTERM_PROP_CURSORSHAPE_BLOCK;
    else return 1;
    s->dirty_ = true;
    return 1;
}

void VtermScreen::onOutput(const char* s, size_t len, void* self) {
    static_cast<VtermScreen*>(self)->output_.append(s, len);
}

}  // namespace pc::host
