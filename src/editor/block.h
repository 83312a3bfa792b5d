// The block commands: marking the block and the markers, jumping to them, copying and pasting
// blocks and the clipboard. Changing a block in place is block_edit.h.
#pragma once
#include <cstdint>
#include <string_view>

#include "editor/edwin_core.h"

namespace editor {

inline constexpr const char* kNoBlock = "No block defined";
inline constexpr const char* kNoRoomBlock = "Insuffecient memory for block operation";

// Hands out the pieces (lines) of a block being pasted, in order.
struct PieceSource {
    virtual std::string_view next() = 0;

protected:
    ~PieceSource() = default;
};

struct BlockCommands {
    // Carries out command `c` when it is a block, marker or clipboard command; false when it
    // is not one.
    static bool command(EdwinCore& e, pc::Machine& m, uint8_t c);

    // The shown block's text into `list` (emptied first); false, and told why when memory is
    // short, when there is no block.
    static bool copyBlockToList(EdwinCore& e, pc::Machine& m, LineList& list);
    // The lines of `list` into the text at the cursor, marked as the new block.
    static void pasteList(EdwinCore& e, pc::Machine& m, const LineList& list);

private:
    static void markBegin(EdwinCore& e);
    static void markEnd(EdwinCore& e);
    static void markWord(EdwinCore& e);
    static void jumpBlock(EdwinCore& e, pc::Machine& m, bool end);
    static void setMarker(EdwinCore& e, int n);
    static void jumpMarker(EdwinCore& e, int n);
    static void copyBlock(EdwinCore& e, pc::Machine& m);
    static uint32_t blockCost(const EdwinCore& e);
    static bool pasteFrom(EdwinCore& e, pc::Machine& m, PieceSource& src, int32_t count);
};

}  // namespace editor
