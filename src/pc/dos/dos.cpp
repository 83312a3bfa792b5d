#include "pc/dos/dos.h"

#include <cstring>

#include "pc/bios/bios_data.h"
#include "pc/dos/arena.h"
#include "pc/dos/console.h"
#include "pc/dos/critical.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/dos_state.h"
#include "pc/dos/environment.h"
#include "pc/dos/functions.h"
#include "pc/dos/loader.h"
#include "pc/dos/termination.h"

namespace pc::dos {

namespace {
constexpr uint16_t kCommandParagraphs = 0x00A0;  // the resident command interpreter

// Functions DOS 3+ answers before it counts itself busy, so resident programs may call
// them at any time.
bool quickFunction(const Machine& m, uint8_t ah) {
    if (dosData(m).vars.versionMajor < 3) return false;
    return ah == 0x33 || ah == 0x50 || ah == 0x51 || ah == 0x62;
}

// In-DOS count and the caller's registers for the duration of one INT 21h call.
class CallScope {
public:
    CallScope(Machine& m, const Regs& r) : m_(m) {
        uint8_t& f = inDosFlag(m);
        if (f < 0xFF) ++f;
        dosState(m).callers.push_back(r);
    }
    ~CallScope() {
        uint8_t& f = inDosFlag(m_);
        if (f) --f;
        dosState(m_).callers.pop_back();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    Machine& m_;
};

void int21(Machine& m, Regs& r) {
    m.sti();  // DOS runs with interrupts enabled
    const Kernel& k = m.component<Kernel>();
    if (quickFunction(m, r.ah())) {
        k.dispatch(m, r);
        return;
    }
    CallScope scope(m, r);
    // Character functions look for Ctrl-C themselves; BREAK ON makes every call look.
    if (r.ah() > 0x0C && dosData(m).sda.breakChecking) checkBreak(m);
    k.dispatch(m, r);
}

// DOS's stubs that are a single IRET; INT 22h's address is where a program returns to DOS,
// reached only through the loader (a halt byte: control never arrives there).
void writeCode(Machine& m) {
    for (uint16_t off : {dos_entry::Int28, dos_entry::Iret}) m.mem().write8(Far(off, kDosCodeSeg), kIretByte);
    m.mem().write8(Far(dos_entry::Int22, kDosCodeSeg), 0xF4);
}

void int20(Machine& m, Regs&) { terminateCurrent(m, 0, Termination::Normal); }

// INT 27h: the old terminate-and-stay-resident, DX = bytes to keep from the PSP.
void int27(Machine& m, Regs& r) {
    auto paragraphs = uint16_t((uint32_t(r.dx()) + 15) / 16);
    if (!dosState(m).running.empty()) throw TerminateResident{paragraphs, 0};
}

// INT 29h: fast console output of AL.
void int29(Machine& m, Regs& r) { consoleWrite(m, r.al()); }

void installVectors(Machine& m) {
    Segment ds(kDosDataSeg);
    uint16_t program = m.code().define("DOS", {int20, int21, int27, int29});
    struct Install {
        uint8_t intNo;  // 0: an entry no vector points at
        uint16_t at;
        uint16_t handler;
    };
    static constexpr Install entries[] = {
        {0x20, dos_entry::Int20, 0}, {0x21, dos_entry::Int21, 1}, {0, dos_entry::CpmCall, 1},
        {0x27, dos_entry::Int27, 2}, {0x29, dos_entry::Int29, 3},
    };
    for (const Install& e : entries) {
        m.writeEntry(Far(e.at, kDosCodeSeg), CodeRef{program, e.handler}, ds);
        if (e.intNo) m.setVector(e.intNo, Far(e.at, kDosCodeSeg));
    }
    m.setVector(0x22, Far(dos_entry::Int22, kDosCodeSeg));
    m.setVector(0x28, Far(dos_entry::Int28, kDosCodeSeg));
    for (uint8_t n : {uint8_t(0x2A), uint8_t(0x2F)}) m.setVector(n, Far(dos_entry::Iret, kDosCodeSeg));
    installBreakHandlers(m);
    installCriticalErrorHandler(m);
}
}  // namespace

void install(Machine& m, const Settings& s) {
    m.mem().fill(Far(0, kDosDataSeg).linear(), 0, sizeof(DosData));
    DosData& d = dosData(m);
    d.vars.versionMajor = s.dosMajor;
    d.vars.versionMinor = s.dosMinor;
    d.vars.trueMajor = s.dosMajor;
    d.vars.trueMinor = s.dosMinor;
    d.vars.netwareLogin = s.netwareLogin ? 1 : 0;
    d.sda.currentDrive = 2;  // C:
    m.addComponent<DosState>(s);
    if (!m.find<ProgramRegistry>()) m.addComponent<ProgramRegistry>();
    Kernel& k = m.find<Kernel>() ? m.component<Kernel>() : m.addComponent<Kernel>();
    registerSystemFunctions(k);
    registerClockFunctions(k);
    registerConsoleFunctions(k);
    registerMemoryFunctions(k);
    registerProcessFunctions(k);
    writeCode(m);
    installVectors(m);
    initArena(m, Segment(kFirstMcb), Segment(uint16_t(bda(m).memoryKb * 64)));
}

void startCommandInterpreter(Machine& m) {
    ArenaResult block = allocateBlock(m, kCommandParagraphs, Segment());
    if (!block.ok()) throw std::logic_error("no memory for the command interpreter");
    Segment psp = block.block;
    arenaHeader(m, psp).owner = psp.value;
    setArenaName(m, psp, "COMMAND");
    std::vector<uint8_t> env = environmentBlock(m, masterEnvironment(m), "C:\\COMMAND.COM");
    // The master environment keeps room to grow, as the command interpreter's does.
    auto envParagraphs = uint16_t((std::max<size_t>(env.size(), 512) + 15) / 16);
    ArenaResult envBlock = allocateBlock(m, envParagraphs, psp);
    if (!envBlock.ok()) throw std::logic_error("no memory for the master environment");
    m.mem().fill(uint32_t(envBlock.block.value) << 4, 0, size_t(envParagraphs) * 16);
    m.mem().copyIn(uint32_t(envBlock.block.value) << 4, env.data(), env.size());
    buildPsp(m, psp, kCommandParagraphs, psp, envBlock.block);
    setCommandTail(m, psp, "");
    dosData(m).vars.rootPsp = psp.value;
    setCurrentPsp(m, psp);
    setCurrentDta(m, Far(0x80, psp.value));
    DosState& st = dosState(m);
    if (st.hooks.inheritHandles) st.hooks.inheritHandles(m, Segment(), psp);
}

}  // namespace pc::dos
