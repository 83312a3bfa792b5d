// The virtual PC: memory, code entries, interrupt dispatch, the PIC, ports, keyboard
// controller, virtual clock and the idle loop through which the host feeds events.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pc/code_entry.h"
#include "pc/keys.h"
#include "pc/memory.h"
#include "pc/regs.h"
#include "pc/types.h"

namespace pc {

class Cpu;

// Thrown through everything when a headless machine waits for input its script does not have.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("headless machine waited with an empty script") {}
};

// Thrown through everything when the PC is restarted (Ctrl+Alt+Del): whoever runs the
// machine ends it. `afterStop`: the PC had been stopped by a fatal error (Machine::stop).
struct MachineRestart : std::runtime_error {
    explicit MachineRestart(bool stopped)
        : std::runtime_error(stopped ? "the PC was restarted after a fatal error"
                                     : "the PC was restarted (Ctrl+Alt+Del)"),
          afterStop(stopped) {}
    bool afterStop;
};

// What the machine needs from its surroundings. The live host renders video memory and waits
// on the terminal; the headless host plays a script.
class Host {
public:
    virtual ~Host() = default;
    // Called when the running program has nothing to do. May block until host input, one of
    // `fds` becomes readable, or the next timer tick; injects whatever arrived into `m`.
    virtual void idle(Machine& m, std::span<const int> fds) = 0;
    // Called between batches of real code's instructions: takes in what arrived without
    // waiting, so a program that never waits still gets its keys.
    virtual void takeInput(Machine&) {}
    // A character written by BIOS teletype output (shown as plain lines until a program
    // takes the screen).
    virtual void teletype(Machine&, uint8_t) {}
    // A program started drawing full-screen.
    virtual void screenTaken(Machine&) {}
    virtual void beep(Machine&) {}
    virtual bool live() const { return false; }
    // The terminal was given back with the PC still running (a fault in the host process, its
    // unsaved data being saved): from now on nothing is drawn on it or read from it, and a
    // wait only lets the clock run.
    virtual void leaveTerminal(Machine&) {}
    // Input taken from the host that the PC has not been given yet (a paste on its way).
    virtual bool inputWaiting() const { return false; }
};

// Something outside the PC served at every wait, whatever program waits (a session socket
// taking connections while a pop-up is open). It never blocks and never runs PC code.
class WaitService {
public:
    virtual ~WaitService() = default;
    // Descriptors that end a wait when readable.
    virtual void fds(std::vector<int>& out) = 0;
    // Called after each wait.
    virtual void serve() = 0;
};

// Headless host: plays scripted events one at a time whenever the machine idles.
class ScriptHost : public Host {
public:
    using Step = std::function<void(Machine&)>;
    void key(KeyPress k);
    void mouse(MouseEvent e);
    void ticks(int n);
    void call(Step s);  // runs when reached, e.g. to look at the screen mid-run
    bool empty() const { return steps_.empty(); }
    size_t size() const { return steps_.size(); }
    void clear() { steps_.clear(); }
    void idle(Machine& m, std::span<const int> fds) override;
    // Plays the next step while nothing is pending, as a busy program polls between steps.
    void takeInput(Machine& m) override;
    void beep(Machine&) override { ++beeps; }
    int beeps = 0;

private:
    std::deque<Step> steps_;
};

class Machine {
public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Memory& mem() { return mem_; }
    const Memory& mem() const { return mem_; }

    // --- code entries -------------------------------------------------------------------
    // Code is bytes (see code_entry.h): an entry written at an address runs its handler with
    // its data segment when control reaches that address. Programs register their handler
    // tables once in code() and write entries where their code lives.
    CodeRegistry& code() { return code_; }
    const CodeRegistry& code() const { return code_; }
    void writeEntry(Far at, CodeRef handler, Segment ds);
    void writeEntry(Far at, CodeRef handler) { writeEntry(at, handler, dataSegment()); }
    // Appends `fn` to program `program`'s table and writes its entry at `at`: for code made
    // at run time, such as a test program's probes.
    CodeRef addEntry(std::string_view program, Far at, Handler fn, Segment ds) {
        CodeRef c = code_.add(program, std::move(fn));
        writeEntry(at, c, ds);
        return c;
    }
    CodeRef addEntry(std::string_view program, Far at, Handler fn) {
        return addEntry(program, at, std::move(fn), dataSegment());
    }
    // The entry whose bytes lie at `at`, if they are one that names a registered handler.
    std::optional<EntryBytes> entryAt(Far at) const;
    bool hasEntry(Far at) const { return entryAt(at).has_value(); }

    // INT n: looks up vector n and transfers control there (IF cleared during the call,
    // restored on return as IRET does).
    void interrupt(uint8_t n, Regs& r);
    // PUSHF; CALL FAR: how a hook chains to the vector it saved. At the target an entry runs
    // with its data segment and an IRET byte returns at once; any other bytes run on the CPU
    // as real code until they return (bytes that are no code stop the PC: MachineStopped
    // naming the address).
    void callFar(Far target, Regs& r);
    // The processor real code runs on, made when it is first needed (cpu/cpu.h).
    Cpu& cpu();
    bool hasCpu() const { return cpu_ != nullptr; }
    Far vector(uint8_t n) const { return mem_.readFar(Far(uint16_t(n * 4), 0)); }
    void setVector(uint8_t n, Far v) { mem_.writeFar(Far(uint16_t(n * 4), 0), v); }

    // --- interrupt flag and hardware interrupts -----------------------------------------
    bool interruptsEnabled() const { return if_; }
    void cli() { if_ = false; }
    void sti();  // enables and delivers what is pending
    void setInterruptFlag(bool on) { on ? sti() : cli(); }
    // Sets IF as IRET or POPF restores it, delivering nothing until the next delivery point.
    void restoreInterruptFlag(bool on) { if_ = on; }
    void raiseIrq(int irq) { pendingIrq_ |= uint8_t(1u << irq); }
    // A delivery point: raises due ticks, latches keyboard bytes and delivers IRQs while IF.
    void poll();
    uint8_t irqInService() const { return inService_; }

    // --- ports --------------------------------------------------------------------------
    using PortIn = std::function<uint8_t(Machine&)>;
    using PortOut = std::function<void(Machine&, uint8_t)>;
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t v);
    void setPort(uint16_t port, PortIn in, PortOut out);
    int keyboardAcks() const { return kbdAcks_; }  // 61h bit-7 pulses seen

    // --- keyboard controller ------------------------------------------------------------
    // Queues the scan bytes of a keystroke: modifier makes, key make, key break, modifier
    // breaks. Each byte raises IRQ1 at a delivery point.
    void pressKey(KeyPress k);
    void queueScanBytes(std::span<const uint8_t> bytes);
    bool keyboardBusy() const { return !kbdQueue_.empty() || (pendingIrq_ & 2) || (inService_ & 2); }
    // Characters of text pasted on the host that the PC has no key for: the host counts them
    // here, the keyboard service tells them (INT 16h AH=E1h) and starts counting anew.
    void refusePasted() {
        if (refusedPasted_ < 0xFFFF) ++refusedPasted_;
    }
    uint16_t takeRefusedPasted() { return std::exchange(refusedPasted_, uint16_t(0)); }
    // A paste on the host is coming in: keys the keyboard BIOS stores meanwhile are marked as
    // pasted (INT 16h AH=E2h tells it of the key last read). The host sets it once the keys
    // before the paste are stored and clears it once the paste's own are.
    void setPasting(bool on) { pasting_ = on; }
    bool pasting() const { return pasting_; }

    // --- mouse hardware -----------------------------------------------------------------
    using MouseSink = std::function<void(Machine&, const MouseEvent&)>;
    void setMouseSink(MouseSink s) { mouseSink_ = std::move(s); }
    void postMouse(const MouseEvent& e);  // delivered to the sink at a delivery point

    // --- clock --------------------------------------------------------------------------
    // Live: 18.2065 ticks a second of host time. Headless: only tick(n) raises ticks.
    void setLiveClock(bool live);
    bool liveClock() const { return liveClock_; }
    void tick(int n = 1);
    uint64_t ticksRaised() const { return ticksRaised_; }
    // Ticks that came due (tick(n), or the host time passed on a live clock), delivered or
    // not: the clock of waits that must end whatever the program does with IF.
    uint64_t clockTicks() const { return clockTicks_; }
    // Host milliseconds until the next live tick is due (-1 when the clock is not live).
    int msUntilNextTick() const;

    // --- idling -------------------------------------------------------------------------
    // A wait point: delivers what is pending, then lets the host render and wait (or play
    // the next scripted event), then delivers again. `fds` are watched only for this wait.
    void idle(std::span<const int> fds = {});
    // The same for a caller that waits for input alone (keys, mouse, signals, `fds`), not for
    // time: while no program needs the timer's ticks (bios::ticksWanted), the host may sleep
    // through ticks and the machine raises them on waking.
    void idleForInput(std::span<const int> fds = {});
    bool waitingForInputOnly() const { return inputOnlyWait_; }
    // A program stopped the PC after a fatal error: from now on it only waits, taking
    // interrupts with IF set and using no CPU between them, until it is restarted.
    [[noreturn]] void stop();
    bool stopped() const { return stopped_; }
    // The power-off notice (power_off.h): while a deadline is set, a wait that ends at or
    // past it throws PowerOffTimeUp.
    bool inPowerOffNotice() const { return inPowerOff_; }
    void setInPowerOffNotice(bool on) { inPowerOff_ = on; }
    std::optional<uint64_t> powerOffDeadline() const { return powerOffDeadline_; }
    void setPowerOffDeadline(std::optional<uint64_t> tick) { powerOffDeadline_ = tick; }
    Host& host() { return *host_; }
    void setHost(Host* h) { host_ = h ? h : &script_; }
    // Served at every wait until removed.
    void addWaitService(WaitService* s) { waitServices_.push_back(s); }
    void removeWaitService(WaitService* s) { std::erase(waitServices_, s); }
    ScriptHost& script() { return script_; }
    bool somethingPending() const;

    // --- instance data segment ----------------------------------------------------------
    Segment dataSegment() const { return ds_; }
    void setDataSegment(Segment s) { ds_ = s; }
    // The instance's data-segment struct at DS:0. A segment is paragraph aligned, so T may
    // have natural alignment up to 16.
    template <class T>
    T& data() {
        static_assert(alignof(T) <= 16, "a data segment starts on a paragraph");
        return *reinterpret_cast<T*>(mem_.ptr(Far(0, ds_.value)));
    }

    // --- components (BIOS, DOS, drivers) owned by the machine ---------------------------
    template <class T, class... A>
    T& addComponent(A&&... args) {
        auto p = std::make_shared<T>(std::forward<A>(args)...);
        T& ref = *p;
        for (Component& c : components_)
            if (*c.type == typeid(T)) {
                c.object = std::move(p);
                return ref;
            }
        components_.push_back({&typeid(T), std::move(p)});
        return ref;
    }
    // A few components, looked up on every interrupt they serve: a short scan comparing
    // type_info, not a hash of the type's name.
    template <class T>
    T* find() {
        for (const Component& c : components_)
            if (*c.type == typeid(T)) return static_cast<T*>(c.object.get());
        return nullptr;
    }
    template <class T>
    T& component() {
        T* p = find<T>();
        if (!p) throw std::logic_error(std::string("machine has no component ") + typeid(T).name());
        return *p;
    }

private:
    void deliver(int irq);
    void latchKeyboard();
    void raiseDueTicks();
    void portOut20(uint8_t v);

    Memory mem_;
    CodeRegistry code_;
    std::unique_ptr<Cpu> cpu_;
    std::map<uint16_t, std::pair<PortIn, PortOut>> ports_;
    struct Component {
        const std::type_info* type;
        std::shared_ptr<void> object;
    };
    std::vector<Component> components_;  // destroyed last added first
    ScriptHost script_;
    Host* host_ = &script_;
    std::vector<WaitService*> waitServices_;

    bool if_ = true;
    uint8_t pendingIrq_ = 0;
    uint8_t inService_ = 0;
    uint8_t picMask_ = 0;
    uint8_t port60_ = 0;
    uint8_t port61_ = 0;
    int kbdAcks_ = 0;
    uint16_t refusedPasted_ = 0;
    bool pasting_ = false;
    std::deque<uint8_t> kbdQueue_;
    std::deque<MouseEvent> mouseQueue_;
    MouseSink mouseSink_;

    bool stopped_ = false;
    bool inPowerOff_ = false;
    std::optional<uint64_t> powerOffDeadline_;
    bool liveClock_ = false;
    bool inputOnlyWait_ = false;
    uint64_t pendingTicks_ = 0;
    uint64_t ticksRaised_ = 0;
    uint64_t clockTicks_ = 0;
    int64_t liveStartUs_ = 0;
    uint64_t liveTicksCounted_ = 0;
    Segment ds_{};
};

}  // namespace pc
