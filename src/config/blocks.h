// The configuration blocks carried as initialised data inside the executable, each directly
// after its counted identification string. The program reads them at run time from that
// data, so patching the bytes in the file changes what it does. Both programs see these
// blocks; neither writes them: MORINST edits copies and writes those into the file.
// Each identification string must occur once in the executable: code never spells one out
// as a literal, it takes block(id).ident or identText() instead.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "config/key_table.h"
#include "config/records.h"

namespace config {

enum class BlockId : uint8_t {
    Config,          // ConfigRecord, 184 bytes
    Colors,          // ColorRecord, 322 bytes
    CalendarKeys,    // area 140, block 141
    CalculatorKeys,  // area 160, block 162
    EditorKeys,      // area 500, block 502
    QuickRefKeys,    // area 160, block 161
    PickKeys,        // area 160, block 161
    MenuKeys,        // area 110, block 111
    HelpKeys,        // area 210, block 211
    EntryKeys,       // area 180, block 181
};
constexpr int kBlockCount = 10;

struct BlockInfo {
    BlockId id;
    std::span<const uint8_t> ident;  // the identification string, length byte first
    std::span<const uint8_t> data;   // the block's bytes in this program's image
    uint16_t area;                   // key tables: bytes for entries; 0 for the records
    bool installable;                // one of the six blocks MORINST edits

    std::string_view identText() const {
        return std::string_view(reinterpret_cast<const char*>(ident.data()) + 1, ident.size() - 1);
    }
};

#pragma pack(push, 1)
// A block's identification string: its length, then its characters.
template <size_t N>
struct Ident {
    uint8_t length;
    char text[N];
};
#pragma pack(pop)

// The ten blocks as a program file holds them, back to back, each right after its
// identification string.
#pragma pack(push, 1)
struct BlockImage {
    Ident<21> configId;
    ConfigRecord config;
    Ident<17> colorsId;
    ColorRecord colors;
    Ident<10> calendarId;
    std::array<uint8_t, 141> calendar;
    Ident<11> calculatorId;
    std::array<uint8_t, 162> calculator;
    Ident<17> editorId;
    std::array<uint8_t, 502> editor;
    Ident<12> quickRefId;
    std::array<uint8_t, 161> quickRef;
    Ident<11> pickId;
    std::array<uint8_t, 161> pick;
    Ident<16> menuId;
    std::array<uint8_t, 111> menu;
    Ident<16> helpId;
    std::array<uint8_t, 211> help;
    Ident<15> entryId;
    std::array<uint8_t, 181> entry;
};
#pragma pack(pop)
static_assert(alignof(BlockImage) == 1);
static_assert(sizeof(BlockImage) == 2292);
static_assert(offsetof(BlockImage, config) == 22);
static_assert(offsetof(BlockImage, colors) == 224);
static_assert(offsetof(BlockImage, entry) == 2111);

// The blocks this executable was built with.
const BlockImage& builtInBlocks();
// Where each block lies in `image`.
BlockInfo blockIn(const BlockImage& image, BlockId id);
// The blocks of a program file's initialised data: the first place in `data` where all ten
// identification strings lie at their places, copied into `out`. False when there is none
// (an identification string alone, or blocks cut short, are not taken).
bool findBlocks(std::span<const uint8_t> data, BlockImage& out);

// Every block of this executable, in the order they lie in the image.
std::span<const BlockInfo> blocks();
const BlockInfo& block(BlockId id);

// The shipped blocks as this executable holds them: its built-in defaults. A running program
// reads its own copy, loaded from its file (toolkit/settings.h).
const ConfigRecord& configRecord();
const ColorRecord& colorRecord();
KeyTableView keyTable(BlockId id);  // a key-table block

// The six blocks MORINST edits, in the order it finds them: configuration record, calendar,
// calculator, editor and quick-reference keys, colour record.
constexpr BlockId kInstallOrder[6] = {BlockId::Config,     BlockId::CalendarKeys, BlockId::CalculatorKeys,
                                      BlockId::EditorKeys, BlockId::QuickRefKeys, BlockId::Colors};

// Occurrences of a block's identification string (length byte included) in a file image,
// and the offset of the data after the first one (meaningful when count > 0).
struct BlockLocation {
    size_t count = 0;
    size_t dataOffset = 0;
};
BlockLocation locate(std::span<const uint8_t> file, BlockId id);

}  // namespace config
