/*
 * Process state is read and written in place, the current PSP and DTA in the machine's DOS data
 * and the handle table fields in each PSP.
 */
#include "pc/dos/process.h"

#include <unistd.h>

#include "pc/dos/dos_data.h"
#include "pc/dos/dos_state.h"

namespace pc::dos {

Segment currentPsp(const Machine& m) { return Segment(dosData(m).sda.psp); }
void setCurrentPsp(Machine& m, Segment psp) { dosData(m).sda.psp = psp.value; }
Far currentDta(const Machine& m) { return dosData(m).sda.dta; }
void setCurrentDta(Machine& m, Far dta) { dosData(m).sda.dta = dta; }

Far handleTable(const Machine& m, Segment psp) { return m.mem().at<Psp>(Far(0, psp.value)).handleTable; }
uint16_t handleCount(const Machine& m, Segment psp) { return m.mem().at<Psp>(Far(0, psp.value)).handleCount; }

// Version 3.30 gives 031Eh: 3 in the high byte, 30 in the low.
uint16_t dosVersion(const Machine& m) {
    const KernelVars& v = dosData(m).vars;
    return uint16_t((v.versionMajor << 8) | v.versionMinor);
}

OwnedFd& OwnedFd::operator=(OwnedFd&& o) noexcept {
    // Without this test, a move onto itself would close the descriptor and keep its stale number.
    if (this != &o) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

OwnedFd::~OwnedFd() {
    if (fd_ >= 0) close(fd_);
}

void setProcessFileHooks(Machine& m, ProcessFileHooks hooks) {
    DosState& st = dosState(m);
    st.hooks = std::move(hooks);
    Segment root(dosData(m).vars.rootPsp);
    // The parameter has been moved from, so the stored hooks are tested and called.
    if (root.value && st.hooks.inheritHandles) st.hooks.inheritHandles(m, Segment(), root);
}

}  // namespace pc::dos
