/*
 * Moves the PC to a host directory through INT 21h calls, and reads directories back from DOS or
 * from /proc links. Entering maps the host path to a DOS path, selects its drive, then changes
 * directory with the path held in a DOS memory block freed on return.
 */
#include "pc/host/working_directory.h"

#include <unistd.h>

#include <cctype>
#include <climits>

#include "pc/dos/directory_ops.h"
#include "pc/dos/environment.h"

namespace pc::host {

namespace {
// Scratch paragraphs from DOS for a string passed to an INT 21h function.
class DosString {
public:
    DosString(Machine& m, const std::string& s) : m_(m) {
        Regs r = ahRegs(0x48);
        // Rounds up with one byte to spare for a terminator: 15 characters take 1 paragraph, 16
        // take 2.
        r.b = uint16_t((s.size() + 16) / 16);
        m.interrupt(0x21, r);
        if (r.cf()) return;
        seg_ = r.ax();
        m.mem().writeString(Far(0, seg_), s);
    }
    ~DosString() {
        if (!seg_) return;
        Regs r = ahRegs(0x49);
        r.es = seg_;
        m_.interrupt(0x21, r);
    }
    // A copy would free the same segment twice.
    DosString(const DosString&) = delete;
    DosString& operator=(const DosString&) = delete;
    bool ok() const { return seg_ != 0; }
    uint16_t seg() const { return seg_; }

private:
    Machine& m_;
    uint16_t seg_ = 0;
};

std::string linkTarget(const std::string& link) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    // A result that fills the buffer may be cut short, so it counts as failure.
    if (n <= 0 || size_t(n) >= sizeof buf) return {};
    return std::string(buf, size_t(n));
}
}  // namespace

bool enterHostDirectory(Machine& m, const std::string& hostDir) {
    auto dir = dos::dosDirectoryOf(m, hostDir);
    if (!dir || dir->size() < 2 || (*dir)[1] != ':') return false;
    Regs r = ahRegs(0x0E);
    // DOS numbers drives from 0 here: C gives 2.
    r.d = uint16_t(std::toupper(uint8_t((*dir)[0])) - 'A');
    m.interrupt(0x21, r);
    DosString path(m, *dir);
    if (!path.ok()) return false;
    r = ahRegs(0x3B);
    r.ds = path.seg();
    r.d = 0;
    m.interrupt(0x21, r);
    return !r.cf();
}

std::string dosCurrentDirectory(Machine& m) {
    uint8_t drive = dos::currentDrive(m);
    auto dir = dos::currentDirectory(m, uint8_t(drive + 1));
    std::string out{char('A' + drive), ':', '\\'};
    if (dir.ok()) out += dir.value;
    return out;
}

std::string foregroundDirectory(int ptyMaster, pid_t fallback) {
    // The group's id is its leader's pid; if that process has gone, the link fails and `fallback`
    // is tried.
    pid_t group = ptyMaster >= 0 ? tcgetpgrp(ptyMaster) : -1;
    if (group > 0) {
        std::string dir = linkTarget("/proc/" + std::to_string(group) + "/cwd");
        if (!dir.empty()) return dir;
    }
    return fallback > 0 ? linkTarget("/proc/" + std::to_string(fallback) + "/cwd") : std::string();
}

}  // namespace pc::host
