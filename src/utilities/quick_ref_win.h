// The programmer's quick-reference chart: 256 lines of 78 columns, one per byte value, in a
// window that scrolls both ways, moves, resizes and zooms, with a switch between blinking
// and bright backgrounds. Its scroll position and blink setting persist between openings.
#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "toolkit/command_window.h"
#include "utilities/chart_lines.h"

namespace utilities {

class QuickRefWin : public toolkit::CommandWindow {
public:
    static constexpr uint16_t kPageArrows = 0x0001;  // vertical arrow clicks move by a page
    static constexpr uint16_t kBlinking = 0x0002;    // attribute bit 7 blinks

    // The chart area over columns x1..x2, rows y1+2..y2, with the headings and a separator
    // in two frame rows above it, and both scroll bars.
    uint16_t create(pc::Machine& m, toolkit::CommandProcessor* keys, int x1, int y1, int x2, int y2);
    void setChartAttrs(toolkit::AttrPair chart, toolkit::AttrPair alt);

    // Sets the display's blink state, draws, and runs the chart's commands until 4, an exit
    // command or a command of 200 and above (also a click outside the window).
    uint8_t process(pc::Machine& m) override;
    void drawContents(pc::Machine& m) override;
    bool handleCommand(pc::Machine& m, uint8_t command) override;
    bool mouseCommand(pc::Machine& m, uint8_t command) override;

    int topCode() const { return topCode_; }
    int leftCol() const { return leftCol_; }
    int maxTop() const { return maxTop_; }
    int maxLeft() const { return maxLeft_; }
    bool blinking() const { return (chartFlags_ & kBlinking) != 0; }

protected:
    void geometryChanged(pc::Machine& m) override;

private:
    void computeLimits();
    void writeLine(pc::Machine& m, int interiorRow, const chart::Line& line);
    void writeChartRow(pc::Machine& m, int textRow);
    void scrollBy(pc::Machine& m, int lines);
    void scrollColumns(pc::Machine& m, int columns);
    chart::Attrs lineAttrs(pc::Machine& m) const;

    uint16_t chartFlags_ = kPageArrows | kBlinking;
    uint8_t pageRows_ = 0;
    uint8_t pageCols_ = 0;
    int16_t topCode_ = 0;
    int16_t leftCol_ = 0;
    int16_t maxTop_ = -1;
    int16_t maxLeft_ = -1;
    toolkit::AttrPair chartAttr_{}, altAttr_{};
};

}  // namespace utilities
