// Terminal input as the live host takes it: the bytes arrive in reads of a size the input
// picks, are decoded (the sequence guard, libtermkey, the translation to PC keys) with the
// wait for a cut-off sequence ending where the input says, and each key goes to a PC through
// the escape key, the keyboard controller, INT 09h and INT 16h. No byte sequence may crash
// any of it, the library must never read outside its own tables, and every keystroke must be
// one a PC keyboard can make.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string_view>

#include "pc/boot.h"
#include "pc/host/key_decoder.h"
#include "pc/host/key_delivery.h"
#include "pc/host/pc_escape.h"

namespace {

using namespace pc;

constexpr const char* kTerms[] = {"xterm-256color", "xterm", "tmux-256color", "rxvt-unicode", "linux"};
constexpr size_t kTermCount = sizeof kTerms / sizeof kTerms[0];

struct InputEnded {};

// Gives the PC the decoded input one piece at a time whenever it waits, as the live host
// does (the BIOS waits in Pause until the next key).
class FuzzHost : public Host {
public:
    std::deque<host::HostInput> queue;
    host::PcEscape escape;
    void idle(Machine& m, std::span<const int>) override {
        if (m.somethingPending() && m.interruptsEnabled()) return;
        if (queue.empty()) throw InputEnded{};
        host::HostInput in = queue.front();
        queue.pop_front();
        if (in.kind == host::HostInput::Kind::Key && (in.key.make == 0 || in.key.make >= 0x80)) std::abort();
        host::deliverToPc(m, escape, in, 25, 80);
    }
};

// One PC for all inputs, booted again when an input left it restarted (Ctrl+Alt+Del: the
// escape key and d) or paused.
std::unique_ptr<Machine>& pc(FuzzHost& host) {
    static std::unique_ptr<Machine> m;
    if (!m) {
        m = std::make_unique<Machine>();
        m->setHost(&host);
        boot(*m, Settings{});
    }
    return m;
}

// Lets the BIOS take every queued scan byte, then empties its keyboard buffer through INT 16h
// (keys beyond what the buffer holds are dropped with a beep, as on a PC).
void typeInto(Machine& m) {
    for (int bytes = 0; m.keyboardBusy(); ++bytes) {
        if (bytes > 100000) std::abort();  // the keyboard never took its bytes
        m.poll();
    }
    for (;;) {
        Regs r = ahRegs(0x11);
        r.setZf(true);
        m.interrupt(0x16, r);
        if (r.zf()) return;
        r = ahRegs(0x10);
        m.interrupt(0x16, r);
    }
}

// Runs the PC until it has taken all the input.
void play(FuzzHost& host) {
    try {
        Machine& m = *pc(host);
        for (;;) {
            typeInto(m);
            if (host.queue.empty()) return;
            m.idle({});
        }
    } catch (const MachineRestart&) { pc(host).reset(); } catch (const InputEnded&) {
        pc(host).reset();
    }
    host.queue.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // A decoder per terminal type, kept: each input is drained to the end, so none of it
    // reaches the next one.
    static std::unique_ptr<host::KeyDecoder> decoders[kTermCount];
    const size_t term = data[0] % kTermCount;
    const size_t forceEvery = (data[0] >> 4) & 0x0F;  // 0: the wait ends only at the end
    const size_t chunk = (data[1] & 0x3F) + 1u;
    data += 2;
    size -= 2;
    if (!decoders[term]) decoders[term] = std::make_unique<host::KeyDecoder>(kTerms[term]);
    host::KeyDecoder& keys = *decoders[term];
    static FuzzHost pcHost;
    host::HostInput in;
    pcHost.escape = host::PcEscape();
    auto take = [&](bool force) {
        while (keys.next(in, force)) pcHost.queue.push_back(in);
    };

    size_t reads = 0;
    for (size_t at = 0; at < size; at += chunk) {
        keys.push(std::string_view(reinterpret_cast<const char*>(data) + at, std::min(chunk, size - at)));
        take(false);
        if (forceEvery && ++reads % forceEvery == 0) take(true);
    }
    take(false);
    take(true);
    play(pcHost);
    if (keys.pending() || keys.strayKeys() != 0) std::abort();
    return 0;
}
