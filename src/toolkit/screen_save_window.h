// A window over the whole screen that keeps what another program left there: showing it
// saves the cells beneath and the BIOS cursor (position on every page, shape, active page),
// erasing it puts both back, so the program's screen comes back exactly as it was.
#pragma once
#include "toolkit/command_window.h"
#include "toolkit/screen.h"

namespace toolkit {

class ScreenSaveWindow : public CommandWindow {
public:
    uint16_t draw(pc::Machine& m) override;
    void erase(pc::Machine& m) override;

private:
    SavedCursor cursor_{};  // the cursor as it was when the window was shown
};

}  // namespace toolkit
