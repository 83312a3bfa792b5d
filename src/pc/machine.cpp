/*
 * Turns queued host events into interrupts and runs the code they reach. Keys, ticks and mouse
 * events pile up until poll() runs with IF set: ticks and scan bytes become IRQ requests, which go
 * by priority through deliver() and interrupt() to callFar(), while mouse events go to a sink. An
 * IRQ stays in service, holding back itself and lower ones, until port 20h receives an EOI. idle()
 * puts the host's wait between two polls, and the scripted host plays at most one step per wait.
 */
#include "pc/machine.h"

#include <chrono>

#include "pc/cpu/cpu.h"
#include "pc/data_segment.h"
#include "pc/power_off.h"

namespace pc {

namespace {
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;  // 18.2065

// A steady clock, so setting the host's time of day cannot make ticks jump or run backwards.
int64_t nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// IRET restores the caller's interrupt flag, also when the handler unwinds. It delivers
// nothing itself: an interrupt taken in a destructor could not unwind (a restart, a halt).
class InterruptFlagScope {
public:
    // The flag is saved in the initializer list, before cli() in the body clears it.
    explicit InterruptFlagScope(Machine& m) : m_(m), saved_(m.interruptsEnabled()) { m.cli(); }
    ~InterruptFlagScope() { m_.restoreInterruptFlag(saved_); }
    InterruptFlagScope(const InterruptFlagScope&) = delete;
    InterruptFlagScope& operator=(const InterruptFlagScope&) = delete;

private:
    Machine& m_;
    bool saved_;
};
}  // namespace

// ---------------------------------------------------------------------------------------
void ScriptHost::key(KeyPress k) {
    steps_.push_back([k](Machine& m) { m.pressKey(k); });
}
void ScriptHost::mouse(MouseEvent e) {
    steps_.push_back([e](Machine& m) { m.postMouse(e); });
}
void ScriptHost::ticks(int n) {
    steps_.push_back([n](Machine& m) { m.tick(n); });
}
void ScriptHost::call(Step s) { steps_.push_back(std::move(s)); }

void ScriptHost::takeInput(Machine& m) {
    if (m.somethingPending() || steps_.empty()) return;
    Step s = std::move(steps_.front());
    steps_.pop_front();
    s(m);
}

void ScriptHost::idle(Machine& m, std::span<const int>) {
    // With IF clear a pending event cannot be delivered, so returning here would make no progress;
    // the next step is played instead.
    if (m.somethingPending() && m.interruptsEnabled()) return;
    if (steps_.empty()) throw ScriptExhausted();
    // The step leaves the queue before it runs, so it may itself append steps or clear the script.
    Step s = std::move(steps_.front());
    steps_.pop_front();
    s(m);
}

// ---------------------------------------------------------------------------------------
Machine::Machine() {
    setPort(
        0x60, [](Machine& m) { return m.port60_; }, nullptr);
    setPort(
        0x61, [](Machine& m) { return m.port61_; },
        [](Machine& m, uint8_t v) {
            // Counts only the rise of bit 7: writing 80h twice in a row is one acknowledgement,
            // and a write with the bit clear arms the next.
            if ((v & 0x80) && !(m.port61_ & 0x80)) ++m.kbdAcks_;
            m.port61_ = v;
        });
    setPort(0x20, nullptr, [](Machine& m, uint8_t v) { m.portOut20(v); });
    setPort(
        0x21, [](Machine& m) { return m.picMask_; }, [](Machine& m, uint8_t v) { m.picMask_ = v; });
}

// Popping from the back fixes the destruction order and runs while the machine's other members
// still exist.
Machine::~Machine() {
    while (!components_.empty()) components_.pop_back();
}

Cpu& Machine::cpu() {
    if (!cpu_) cpu_ = std::make_unique<Cpu>(*this);
    return *cpu_;
}

void Machine::writeEntry(Far at, CodeRef handler, Segment ds) {
    if (!code_.find(handler)) throw std::logic_error("an entry for a handler nobody registered");
    mem_.at<EntryBytes>(at) = EntryBytes::make(handler, ds);
}

std::optional<EntryBytes> Machine::entryAt(Far at) const {
    const EntryBytes& e = mem_.at<EntryBytes>(at);
    // Bytes that look like an entry but name no registered handler are treated as no entry, the
    // same test callFar makes before it falls back to the CPU.
    if (!e.valid() || !code_.find(e.code())) return std::nullopt;
    return e;
}

void Machine::callFar(Far target, Regs& r) {
    const uint8_t* bytes = mem_.ptr(target);
    if (bytes[0] == kIretByte) return;
    const EntryBytes& e = mem_.at<EntryBytes>(target);
    const Handler* fn = e.valid() ? code_.find(e.code()) : nullptr;
    if (!fn) return cpu().call(target, r);
    // Read before running: the handler may overwrite its own bytes. Registered handlers
    // never move, so `fn` stays valid.
    DataSegmentScope ds(*this, Segment(e.ds));
    (*fn)(*this, r);
}

void Machine::interrupt(uint8_t n, Regs& r) {
    {
        InterruptFlagScope flagScope(*this);
        callFar(vector(n), r);
    }
    // The scope above must have closed first: while it is open IF is clear and poll() would
    // deliver nothing. Since deliver() comes through here, poll() can be re-entered from its own
    // loop.
    if (if_) poll();  // back with IF set: what became pending arrives now
}

void Machine::sti() {
    if_ = true;
    poll();
}

// ---------------------------------------------------------------------------------------
uint8_t Machine::in(uint16_t port) {
    auto it = ports_.find(port);
    if (it == ports_.end() || !it->second.first) return 0xFF;
    return it->second.first(*this);
}

void Machine::out(uint16_t port, uint8_t v) {
    auto it = ports_.find(port);
    if (it != ports_.end() && it->second.second) it->second.second(*this, v);
}

void Machine::setPort(uint16_t port, PortIn in, PortOut out) { ports_[port] = {std::move(in), std::move(out)}; }

void Machine::portOut20(uint8_t v) {
    if (v != 0x20) return;  // only the non-specific EOI is modelled
    // Bit 0 is the highest priority, so an EOI ends the most urgent IRQ in service: with IRQ0 and
    // IRQ1 both active (03h) it leaves 02h.
    for (int i = 0; i < 8; ++i) {
        if (inService_ & (1u << i)) {
            inService_ = uint8_t(inService_ & ~(1u << i));
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
void Machine::pressKey(KeyPress k) {
    std::vector<uint8_t> bytes;
    // Modifiers are released in the reverse of the order they were pressed. Shift with make code
    // 1Eh queues 2A 1E 9E AA; an extended key has E0 before both its make and its break.
    if (k.mods & mods::Shift) bytes.push_back(0x2A);
    if (k.mods & mods::Ctrl) bytes.push_back(0x1D);
    if (k.mods & mods::Alt) bytes.push_back(0x38);
    if (k.extended) bytes.push_back(0xE0);
    bytes.push_back(k.make);
    if (k.extended) bytes.push_back(0xE0);
    bytes.push_back(uint8_t(k.make | 0x80));
    if (k.mods & mods::Alt) bytes.push_back(0xB8);
    if (k.mods & mods::Ctrl) bytes.push_back(0x9D);
    if (k.mods & mods::Shift) bytes.push_back(0xAA);
    queueScanBytes(bytes);
}

void Machine::queueScanBytes(std::span<const uint8_t> bytes) {
    kbdQueue_.insert(kbdQueue_.end(), bytes.begin(), bytes.end());
}

// Reading port 60h does not consume the byte; it stays until the next latch. While IRQ1 is masked
// its request stays pending, so the rest of the queue waits too.
void Machine::latchKeyboard() {
    // The controller holds one byte until its IRQ has been handled.
    if (kbdQueue_.empty() || (pendingIrq_ & 2) || (inService_ & 2)) return;
    port60_ = kbdQueue_.front();
    kbdQueue_.pop_front();
    raiseIrq(1);
}

void Machine::postMouse(const MouseEvent& e) { mouseQueue_.push_back(e); }

// ---------------------------------------------------------------------------------------
void Machine::setLiveClock(bool live) {
    liveClock_ = live;
    liveStartUs_ = nowUs();
    liveTicksCounted_ = 0;
}

void Machine::tick(int n) {
    if (n > 0) pendingTicks_ += uint64_t(n), clockTicks_ += uint64_t(n);
}

int Machine::msUntilNextTick() const {
    if (!liveClock_) return -1;
    double nextUs = double(liveTicksCounted_ + 1) * 1e6 / kTicksPerSecond;
    int64_t waitUs = liveStartUs_ + int64_t(nextUs) - nowUs();
    // Rounded up so a sleeper does not wake just before the tick: 44925 us left gives 45 ms.
    return waitUs <= 0 ? 0 : int((waitUs + 999) / 1000);
}

void Machine::raiseDueTicks() {
    if (liveClock_) {
        // Computed from the start time rather than added up per call, so rounding does not
        // accumulate.
        auto due = uint64_t(double(nowUs() - liveStartUs_) * kTicksPerSecond / 1e6);
        if (due > liveTicksCounted_) {
            // After a long stall (a suspended process) deliver a second's worth at most.
            pendingTicks_ += std::min<uint64_t>(due - liveTicksCounted_, 19);
            // The clock takes the full count, uncapped: after a 10 s stall 182 ticks are due, 19
            // are queued for delivery and clockTicks_ grows by 182.
            clockTicks_ += due - liveTicksCounted_;
            liveTicksCounted_ = due;
        }
    }
    // One request at a time; further ticks stay counted until the handler's EOI.
    if (pendingTicks_ && !(pendingIrq_ & 1) && !(inService_ & 1)) {
        --pendingTicks_;
        raiseIrq(0);
    }
}

bool Machine::somethingPending() const {
    return pendingIrq_ || pendingTicks_ || !kbdQueue_.empty() || !mouseQueue_.empty();
}

void Machine::deliver(int irq) {
    pendingIrq_ = uint8_t(pendingIrq_ & ~(1u << irq));
    inService_ = uint8_t(inService_ | (1u << irq));
    if (irq == 0) ++ticksRaised_;
    Regs r;
    interrupt(uint8_t(8 + irq), r);
}

void Machine::poll() {
    // Each pass delivers at most one interrupt, highest priority first; an IRQ waits while
    // one of equal or higher priority is in service (no EOI yet).
    for (int guard = 0; guard < 1024 && if_; ++guard) {
        raiseDueTicks();
        latchKeyboard();
        int chosen = -1;
        for (int i = 0; i < 8; ++i) {
            uint8_t bit = uint8_t(1u << i);
            if (inService_ & bit) break;
            // A masked request is skipped but stays pending, and lower priorities still get their
            // turn.
            if ((pendingIrq_ & bit) && !(picMask_ & bit)) {
                chosen = i;
                break;
            }
        }
        if (chosen >= 0) {
            deliver(chosen);
            continue;
        }
        if (!mouseQueue_.empty()) {
            MouseEvent e = mouseQueue_.front();
            mouseQueue_.pop_front();
            // Without a sink the event is dropped.
            if (mouseSink_) {
                InterruptFlagScope flagScope(*this);
                mouseSink_(*this, e);
            }
            continue;
        }
        break;
    }
}

void Machine::idle(std::span<const int> fds) {
    poll();
    if (waitServices_.empty()) {
        host_->idle(*this, fds);
    } else {
        std::vector<int> all(fds.begin(), fds.end());
        for (WaitService* s : waitServices_) s->fds(all);
        host_->idle(*this, all);
        // Iterates over a copy, so serve() may add or remove services without invalidating the
        // loop.
        for (WaitService* s : std::vector<WaitService*>(waitServices_)) s->serve();
    }
    poll();
    if (powerOffDeadline_) {
        raiseDueTicks();  // counts the live clock even while IF is clear
        if (clockTicks_ >= *powerOffDeadline_) throw PowerOffTimeUp{};
    }
}

void Machine::idleForInput(std::span<const int> fds) {
    struct Flag {
        bool& f;
        explicit Flag(bool& b) : f(b) { f = true; }
        // Cleared in a destructor because idle() may leave by an exception.
        ~Flag() { f = false; }
    } waiting(inputOnlyWait_);
    idle(fds);
}

void Machine::stop() {
    stopped_ = true;
    // Without IF set, no interrupt would be delivered during the endless wait. The loop ends only
    // by an exception, such as ScriptExhausted from the scripted host.
    sti();
    for (;;) idle();
}

}  // namespace pc
