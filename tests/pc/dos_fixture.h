// A booted headless PC for the DOS tests: real BIOS, keys typed through the keyboard
// controller, console output recorded from BIOS teletype.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "pc/boot.h"
#include "pc/dos/exec.h"
#include "pc/dos/program.h"
#include "pc/keys.h"
#include "pc/machine.h"
#include "typing.h"

namespace pc::test {

inline Settings dosSettings(uint8_t major = 5, uint8_t minor = 0) {
    Settings s;
    s.drives[2].hostDir = "/";
    s.dosMajor = major;
    s.dosMinor = minor;
    s.hostPath = "/usr/bin:relative/bin:/usr/bin/";  // relative entries are left out
    s.home = "/home/user";
    return s;
}

struct TeletypeHost : ScriptHost {
    void teletype(Machine&, uint8_t ch) override { tty += char(ch); }
    std::string tty;
};

// A program whose main is a lambda.
class LambdaProgram : public dos::Program {
public:
    using Body = std::function<int(Machine&, dos::ProgramContext&)>;
    LambdaProgram(Body b, uint32_t minBytes, uint32_t maxBytes) : body_(std::move(b)), min_(minBytes), max_(maxBytes) {}
    int main(Machine& m, dos::ProgramContext& ctx) override { return body_(m, ctx); }
    uint32_t minimumBytes() const override { return min_; }
    uint32_t maximumBytes() const override { return max_; }

private:
    Body body_;
    uint32_t min_, max_;
};

using ::test_keys::typing;

constexpr KeyPress kCtrlC{0x2E, false, mods::Ctrl};
constexpr KeyPress kCtrlBreak{0x46, true, mods::Ctrl};

class DosTest : public ::testing::Test {
protected:
    explicit DosTest(Settings s = dosSettings()) : settings(std::move(s)) {
        m.setHost(&host);
        boot(m, settings);
    }

    // Keys arriving while the machine waits: one script step each.
    void type(const std::string& text) {
        for (char c : text) host.key(typing(c));
    }
    void press(KeyPress k) { host.key(k); }

    void addProgram(const std::string& name, LambdaProgram::Body body, uint32_t minBytes = 0,
                    uint32_t maxBytes = 0xFFFFF) {
        m.component<dos::ProgramRegistry>().addBuiltIn(
            name, [=] { return std::make_unique<LambdaProgram>(body, minBytes, maxBytes); });
    }

    Regs int21(Regs r) {
        m.interrupt(0x21, r);
        return r;
    }
    Regs int21(uint8_t ah, uint8_t al = 0) { return int21(ahRegs(ah, al)); }

    Settings settings;
    TeletypeHost host;
    Machine m;
};

}  // namespace pc::test
