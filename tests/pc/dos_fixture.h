// A booted headless PC for the DOS tests, with a scripted keyboard service.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "pc/boot.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/program.h"
#include "pc/machine.h"

namespace pc::test {

inline Settings dosSettings(uint8_t major = 5, uint8_t minor = 0) {
    Settings s;
    s.drives[2].hostDir = "/";
    s.dosMajor = major;
    s.dosMinor = minor;
    s.hostPath = "/usr/local/bin:/usr/bin:/bin";
    return s;
}

// A program whose main is a lambda.
class LambdaProgram : public dos::Program {
public:
    using Body = std::function<int(Machine&, dos::ProgramContext&)>;
    explicit LambdaProgram(Body b, uint32_t minBytes = 0, uint32_t maxBytes = 0xFFFFF)
        : body_(std::move(b)), min_(minBytes), max_(maxBytes) {}
    int main(Machine& m, dos::ProgramContext& ctx) override { return body_(m, ctx); }
    uint32_t minimumBytes() const override { return min_; }
    uint32_t maximumBytes() const override { return max_; }

private:
    Body body_;
    uint32_t min_, max_;
};

class DosTest : public ::testing::Test {
protected:
    explicit DosTest(Settings s = dosSettings()) : settings_(std::move(s)) {
        boot(m, settings_);
        installKeyboard();
    }

    // INT 16h functions 00h/01h over `keys`: what the BIOS would return.
    void installKeyboard() {
        Far at(0x0100, 0xF000);
        m.defineEntry(at, [this](Machine& mm, Regs& r) {
            switch (r.ah()) {
            case 0x00: case 0x10:
                while (keys.empty()) mm.idle();
                r.a = keys.front();
                keys.pop_front();
                break;
            case 0x01: case 0x11:
                r.setZf(keys.empty());
                if (!keys.empty()) r.a = keys.front();
                break;
            default: break;
            }
        }, Segment());
        m.setVector(0x16, at);
        Far video(0x0200, 0xF000);
        m.defineEntry(video, [this](Machine&, Regs& r) {
            if (r.ah() == 0x0E) screen.push_back(char(r.al()));
        }, Segment());
        m.setVector(0x10, video);
    }

    // Keys arriving while the machine waits: one script step each.
    void type(const std::string& text) {
        for (char c : text) m.script().call([this, c](Machine&) { keys.push_back(uint8_t(c)); });
    }
    void typeWord(uint16_t word) {
        m.script().call([this, word](Machine&) { keys.push_back(word); });
    }

    void addProgram(const std::string& name, LambdaProgram::Body body, uint32_t minBytes = 0,
                    uint32_t maxBytes = 0xFFFFF) {
        m.component<dos::ProgramRegistry>().add(name, [=] {
            return std::make_unique<LambdaProgram>(body, minBytes, maxBytes);
        });
    }

    Regs int21(Regs r) {
        m.interrupt(0x21, r);
        return r;
    }
    Regs int21(uint8_t ah, uint8_t al = 0) { return int21(ahRegs(ah, al)); }

    Settings settings_;
    Machine m;
    std::deque<uint16_t> keys;
    std::string screen;
};

}  // namespace pc::test
