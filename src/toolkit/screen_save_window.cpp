#include "toolkit/screen_save_window.h"

namespace toolkit {

uint16_t ScreenSaveWindow::draw(pc::Machine& m) {
    if (!shown()) cursor_ = saveCursor(m);
    return CommandWindow::draw(m);
}

void ScreenSaveWindow::erase(pc::Machine& m) {
    if (!shown()) return;
    CommandWindow::erase(m);
    restoreCursor(m, cursor_);
}

}  // namespace toolkit
