#include "pc/host/crash_save.h"

#include <sys/mman.h>
#include <unistd.h>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pc/host/terminal.h"
#include "pc/machine.h"
#include "pc/power_off.h"

namespace pc::host {

namespace {

constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The handlers' own stack: the save runs the PC's programs, which need room, and a stack
// overflow leaves none on the stack that faulted.
constexpr size_t kHandlerStack = size_t(4) << 20;

// Process-wide by nature: a signal handler cannot reach an object.
struct CrashState {
    bool installed = false;
    struct sigaction before[std::size(kCrashes)] = {};
    Machine* machine = nullptr;
    volatile sig_atomic_t crashing = 0;  // the signal being handled, once one came
    siginfo_t* info = nullptr;           // its details, for the handler chained to
    void* context = nullptr;
};
CrashState g_crash;

const struct sigaction* handlerBefore(int sig) {
    for (size_t i = 0; i < std::size(kCrashes); ++i)
        if (kCrashes[i] == sig) return &g_crash.before[i];
    return nullptr;
}

// The handler found before ours (a sanitizer's report) runs, then the default action.
[[noreturn]] void endBy(int sig) {
    giveTerminalBackNow();
    const struct sigaction* b = handlerBefore(sig);
    if (b && b->sa_handler != SIG_DFL && b->sa_handler != SIG_IGN) {
        if (b->sa_flags & SA_SIGINFO) b->sa_sigaction(sig, g_crash.info, g_crash.context);
        else b->sa_handler(sig);
    }
    endByDefaultAction(sig);
}

void onSaveTimeUp(int) { endBy(g_crash.crashing); }

void writeError(std::string_view line) {
    while (!line.empty()) {
        ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
        if (n <= 0) return;
        line.remove_prefix(size_t(n));
    }
}

void save(Machine& m) {
    m.host().leaveTerminal(m);
    saveUnsavedData(m, PowerOffReason::Crashed);
    announcePowerGone(m);  // a text now in its recovery file lets its swap files go
    try {
        for (const std::string& line : takePowerOffWords(m)) writeError(line + "\n");
    } catch (...) {}  // no memory left for the lines: the files are written
}

void onCrash(int sig, siginfo_t* info, void* context) {
    g_crash.info = info;
    g_crash.context = context;
    if (g_crash.crashing) endBy(sig);  // a fault while saving: no second try
    g_crash.crashing = sig;
    struct sigaction timeUp {};
    timeUp.sa_handler = onSaveTimeUp;
    sigemptyset(&timeUp.sa_mask);
    sigaction(SIGALRM, &timeUp, nullptr);
    alarm(kCrashSaveSeconds);
    giveTerminalBackNow();
    if (g_crash.machine) save(*g_crash.machine);
    endBy(sig);
}

void useHandlerStack() {
    void* stack = mmap(nullptr, kHandlerStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) return;  // the handlers run on the faulting stack
    stack_t s{};
    s.ss_sp = stack;
    s.ss_size = kHandlerStack;
    if (sigaltstack(&s, nullptr) != 0) munmap(stack, kHandlerStack);
}

}  // namespace

void installCrashHandlers() {
    if (g_crash.installed) return;
    g_crash.installed = true;
    useHandlerStack();
    struct sigaction crash {};
    crash.sa_sigaction = onCrash;
    sigemptyset(&crash.sa_mask);
    // NODEFER: a fault inside the handler comes to it again, which then ends at once.
    crash.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    for (size_t i = 0; i < std::size(kCrashes); ++i) sigaction(kCrashes[i], &crash, &g_crash.before[i]);
}

CrashSave::CrashSave(Machine& m) {
    if (g_crash.machine) throw std::logic_error("a machine is already saved on a crash");
    installCrashHandlers();
    g_crash.machine = &m;
}

CrashSave::~CrashSave() { g_crash.machine = nullptr; }

}  // namespace pc::host
