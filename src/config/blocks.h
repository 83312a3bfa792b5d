// The configuration blocks carried as initialised data inside the executable, each directly
// after its counted identification string. The program reads them at run time from that
// data, so patching the bytes in the file changes what it does. Both programs see these
// blocks; neither writes them: MORINST edits copies and writes those into the file.
// Each identification string must occur once in the executable: code never spells one out
// as a literal, it takes block(id).ident or identText() instead.
#pragma once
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

// Every block, in the order they lie in the image.
std::span<const BlockInfo> blocks();
const BlockInfo& block(BlockId id);

// The shipped blocks as the running executable holds them.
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
