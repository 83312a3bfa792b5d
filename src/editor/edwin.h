// Edwin: the editor engine as a command window. The window supplies the screen, keys, mouse
// and error display; the engine (EdwinCore) holds the text and carries out the commands.
#pragma once
#include <cstdint>
#include <string_view>

#include "editor/edwin_core.h"
#include "toolkit/command_window.h"

namespace editor {

class Edwin : public toolkit::CommandWindow, public EdwinCore {
public:
    Edwin() = default;
    ~Edwin() override;

    // Init: creates the window with its text area at `textArea`, the editor state with
    // `options` (plus OwnsText), the configured tab size and default extension. When the
    // command window cannot be created it writes "Error <code> initing CommandWindow" to
    // the console; nullptr on any failure.
    static Edwin* init(pc::Machine& m, toolkit::Rect textArea, const toolkit::ColorSet& colors, uint16_t windowOptions,
                       uint32_t options, toolkit::CommandProcessor* processor, EdShared& shared, uint8_t tabSize,
                       std::string_view defaultExtension);
    // Done: releases the scratch list, the text when owned, then the window.
    void release(pc::Machine& m) override;

    uint8_t process(pc::Machine& m) override;
    void drawContents(pc::Machine& m) override;

    void reportError(pc::Machine& m, uint16_t code, std::string_view message) override;

protected:
    void putRow(pc::Machine& m, int row, const uint8_t* chars, const uint8_t* attrs) override;
    bool keyWaiting(pc::Machine& m) override;
    uint8_t readCommand(pc::Machine& m, uint8_t& ch) override;
    uint16_t readRawKey(pc::Machine& m) override;
    bool keyPasted(pc::Machine& m) override;
    void waitForKey(pc::Machine& m) override;
    void placeCursor(pc::Machine& m, int row, int col, bool insertShape) override;
    void setBlockCursor(pc::Machine& m) override;
    void setScrollRanges(pc::Machine& m, int hMax, int32_t vMax) override;
    void setScrollPositions(pc::Machine& m, int h, int32_t v) override;
    uint8_t attribute(pc::Machine& m, AttrPair p) const override;
    bool takeStreamText(pc::Machine& m, Counted<255>& text) override;
    void setLastCommand(uint8_t c) override;
    bool beginLoop(pc::Machine& m) override;
    void endLoop(pc::Machine& m) override;
    void beep(pc::Machine& m) override;
    MouseHit evaluateClick(pc::Machine& m) override;
};

}  // namespace editor
