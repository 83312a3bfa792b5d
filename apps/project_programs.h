// What every executable of this project gives the PC it boots: every program of the project,
// whichever of them booted it, so MORVA and MORINST run in any session.
#pragma once
#include "installer/morinst.h"
#include "pc/machine.h"
#include "startup/morva.h"

namespace apps {

inline void registerProjectPrograms(pc::Machine& m) {
    startup::registerMorva(m);
    installer::registerMorinst(m);
}

}  // namespace apps
