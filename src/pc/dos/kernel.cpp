#include "pc/dos/kernel.h"

namespace pc::dos {

void Kernel::dispatch(Machine& m, Regs& r) const {
    const Function& f = table_[r.ah()];
    if (!f) {
        r.a.setL(0);
        fail(r, Error::InvalidFunction);
        return;
    }
    f(m, r);
}

}  // namespace pc::dos
