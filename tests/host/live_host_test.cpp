#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>

#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/host/live_host.h"
#include "pc/power_off.h"

namespace pc::host {
namespace {

// Stops once nothing has come for 50 ms, because a terminal that stays open gives no end of file;
// a read that ends or fails stops it too. Output that comes after such a pause is left for the
// next call.
std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    return out;
}

// Compares the flag words and the control characters; the line discipline and the speeds are not
// looked at.
bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Gives each test a pseudo-terminal of 30 rows by 100 columns and notes its modes before a
// Terminal touches them. The test keeps both ends open until TearDown, so it can still read the
// detach output and ask the slave for its modes after the Terminal is gone.
struct PtyTest : ::testing::Test {
    int master = -1, slave = -1;
    termios before{};
    void SetUp() override {
        winsize ws{};
        ws.ws_row = 30;
        ws.ws_col = 100;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        tcgetattr(slave, &before);
    }
    void TearDown() override {
        close(master);
        close(slave);
    }
};

TEST_F(PtyTest, ConsoleLinesThenTheScreenThenTheTerminalAsFound) {
    {
        // The scope ends the host and the terminal before the checks on what they leave behind.
        // Locals go in reverse order, so the machine is destroyed while the host it was given
        // still exists.
        Terminal t(slave, slave);
        LiveHost h(t, "xterm-256color");
        t.enterRaw();
        termios raw{};
        tcgetattr(slave, &raw);
        EXPECT_FALSE(raw.c_lflag & ECHO);
        EXPECT_FALSE(raw.c_lflag & ISIG) << "Ctrl+C is a key for the PC";
        Machine m;
        initBiosData(m, 25);
        m.setHost(&h);
        // CR and LF go out as two bytes on a terminal; into a pipe they become a single LF, as the
        // last test shows. 0xB1 is U+2592 in code page 437, hence the three UTF-8 bytes.
        for (uint8_t c : {uint8_t('h'), uint8_t('i'), uint8_t(0x0D), uint8_t(0x0A), uint8_t(0xB1)}) h.teletype(m, c);
        h.flush();
        EXPECT_EQ(readAll(master), "hi\r\n\xE2\x96\x92") << "plain console text, CP437 as UTF-8";

        h.screenTaken(m);
        std::string attach = readAll(master);
        // In these private modes h sets and l resets: 1049 is the alternate screen, 1000 mouse
        // button reports and 7 auto-wrap.
        EXPECT_NE(attach.find("\x1b[?1049h"), std::string::npos);
        EXPECT_EQ(attach.find("\x1b[?1000h"), std::string::npos) << "no mouse reports unasked";
        EXPECT_NE(attach.find("\x1b[?7l"), std::string::npos) << "no auto-wrap";

        // A key sequence typed on the terminal becomes scan bytes for the keyboard controller.
        ASSERT_EQ(write(master, "\x1b[1;5D", 6), 6);
        h.idle(m, {});
        EXPECT_TRUE(m.keyboardBusy());

        // A caller's descriptor ends the wait too.
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        // The byte is in the pipe before idle is called, so p[0] is readable from the start and
        // idle has to return without further input from the terminal.
        ASSERT_EQ(write(p[1], "x", 1), 1);
        int fds[] = {p[0]};
        h.idle(m, fds);
        close(p[0]);
        close(p[1]);
    }
    std::string detach = readAll(master);
    EXPECT_NE(detach.find("\x1b[?1049l"), std::string::npos);
    // Mouse reports are turned off on the way out even though this run never turned them on.
    EXPECT_NE(detach.find("\x1b[?1000l"), std::string::npos);
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_TRUE(sameModes(before, after)) << "terminal modes restored";
}

// A character the PC cannot type beeps and types nothing. Typed alone it is only the beep;
// arriving with other input, as a paste, it is counted for the PC, with one beep for them all.
TEST_F(PtyTest, CharactersThePcLacksBeepAndAPasteOfThemIsCounted) {
    Terminal t(slave, slave);
    LiveHost h(t, "xterm-256color");
    t.enterRaw();
    const struct Case {
        const char* what;
        std::string input;
        bool keys;
        int beeps, counted;
    } cases[] = {
        {"a Euro sign typed", "\xE2\x82\xAC", false, 1, 0},
        {"a paste with three", "\xE2\x80\x9Chi\xE2\x80\x9D \xE2\x80\x94 na\xC3\xAFve", true, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        initBiosData(m, 25);
        m.setHost(&h);
        readAll(master);
        ASSERT_EQ(write(master, c.input.data(), c.input.size()), ssize_t(c.input.size()));
        h.idle(m, {});
        EXPECT_FALSE(h.inputWaiting());
        std::string out = readAll(master);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), c.beeps);
        EXPECT_EQ(m.takeRefusedPasted(), c.counted);
        EXPECT_EQ(m.keyboardBusy(), c.keys);
        m.setHost(nullptr);
    }
}

// The terminal's bracketed-paste markers are taken out of the input, also when a read cuts
// one, and the keys between them reach the BIOS marked as pasted.
TEST_F(PtyTest, BracketedPasteMarkersMarkThePastesKeys) {
    Terminal t(slave, slave);
    LiveHost h(t, "xterm-256color");
    t.enterRaw();
    Machine m;
    m.setHost(&h);
    std::string error;
    boot(m, *Settings::fromEnvironment(error, [](const char*) -> const char* { return nullptr; }));
    auto send = [&](std::string_view bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        h.idle(m, {});  // reads it
        for (int i = 0; i < 200 && (h.inputWaiting() || m.keyboardBusy()); ++i) {
            m.poll();
            if (h.inputWaiting()) h.idle(m, {});  // input queued: back within 50 ms
        }
    };
    send("a\x1b[200~x\r");
    send("y\x1b[20");
    send("1~c");
    EXPECT_FALSE(m.pasting());
    std::string keys, pasted;
    auto waiting = [&] {
        Regs r = ahRegs(0x11);
        r.setZf(true);
        m.interrupt(0x16, r);
        return !r.zf();
    };
    while (waiting()) {
        Regs r = ahRegs(0x10);
        m.interrupt(0x16, r);
        keys += char(r.al());
        r = ahRegs(0xE2);
        m.interrupt(0x16, r);
        pasted += r.ax() ? 'p' : 't';
    }
    EXPECT_EQ(keys, "ax\ryc");
    EXPECT_EQ(pasted, "tpppt");
    m.setHost(nullptr);
}

// Control reaching scribbled code stops the PC: the stop unwinds through the host, which gives
// the terminal back as it found it.
TEST_F(PtyTest, APcStoppedByScribbledCodeGivesTheTerminalBack) {
    std::string message;
    try {
        Terminal t(slave, slave);
        LiveHost h(t, "xterm-256color");
        t.enterRaw();
        Machine m;
        initBiosData(m, 25);
        m.setHost(&h);
        h.screenTaken(m);
        h.flush();
        readAll(master);
        Far at(0x0000, 0x3000);
        m.addEntry("test", at, [](Machine&, Regs&) {});
        m.mem().fill(at.linear(), 0xFF, 16);
        m.setVector(0x60, at);
        Regs r;
        m.interrupt(0x60, r);
    } catch (const MachineStopped& e) { message = e.what(); }
    EXPECT_NE(message.find("3000:0000"), std::string::npos) << message;
    std::string detach = readAll(master);
    EXPECT_NE(detach.find("\x1b[?1049l"), std::string::npos) << "the screen is left";
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_TRUE(sameModes(before, after)) << "terminal modes restored";
}

// Each way the host sees the PC's end coming raises the power-off notice, without a terminal
// to ask, before the signal ends the process. Run in a child: the signal is its own.
TEST(LiveHostPowerOff, SignalsAndAClosedTerminalRaiseTheNotice) {
    struct Case {
        const char* what;
        int sig;  // 0: the terminal is closed
        PowerOffReason why;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, PowerOffReason::Terminated},
        {"SIGHUP", SIGHUP, PowerOffReason::HangUp},
        {"SIGINT", SIGINT, PowerOffReason::Interrupted},
        {"the terminal closed", 0, PowerOffReason::TerminalClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int master = -1, slave = -1, report[2];
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(pipe(report), 0);
        pid_t pid = fork();
        if (pid == 0) {
            // The child must not keep the master open: a terminal hangs up only when the last
            // descriptor for its master is closed, and the parent's close is meant to be that one.
            close(master);
            close(report[0]);
            // The exit code tells the parent what happened: 9 if the idle loop ran out without
            // HostSignalled, 8 if that carried another signal, 0 if it was the expected one. A
            // closed terminal counts as SIGHUP.
            int status = 9;
            try {
                Terminal t(slave, slave);
                LiveHost h(t, "xterm-256color");
                t.enterRaw();
                Machine m;
                initBiosData(m, 25);
                m.setHost(&h);
                m.addEntry(
                    "test", Far(0x0000, 0x3000),
                    [&](Machine&, Regs& r) {
                        // Sent from the hook on the power-off vector: AL holds the reason and BL
                        // the flags, which the parent checks for the terminal bit.
                        char line[2] = {char(r.al()), char(r.bl())};
                        ssize_t n = write(report[1], line, 2);
                        (void)n;
                    },
                    Segment());
                m.setVector(kPowerOffVector, Far(0x0000, 0x3000));
                ssize_t n = write(report[1], "R", 1);  // set up: the terminal may go now
                (void)n;
                if (c.sig) raise(c.sig);
                // Idling is where the host is to notice the signal or the hang-up. The repeats
                // leave the parent time to close the master after it has read the R.
                for (int i = 0; i < 200; ++i) h.idle(m, {});
            } catch (const HostSignalled& e) { status = e.signal == (c.sig ? c.sig : SIGHUP) ? 0 : 8; }
            // Leaves without running the exit handlers inherited from the test process. The
            // objects in the try block are already destroyed by now.
            _exit(status);
        }
        close(slave);
        // While the parent held a write end itself, the pipe could never reach end of file after
        // the child's death.
        close(report[1]);
        char ready = 0;
        pollfd p{report[0], POLLIN, 0};
        if (poll(&p, 1, 5000) > 0) { EXPECT_EQ(read(report[0], &ready, 1), 1); }
        EXPECT_EQ(ready, 'R');
        if (!c.sig) close(master);  // the terminal's window is closed: the PC's input hangs up
        char line[2] = {0, 0};
        if (poll(&p, 1, 5000) > 0) { EXPECT_EQ(read(report[0], line, 2), 2); }
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(line[0], char(c.why));
        EXPECT_EQ(line[1] & kPowerOffTerminal, 0);
        close(report[0]);
        // With no signal the master was closed above already; a second close could hit a
        // descriptor number given out again since.
        if (c.sig) close(master);
    }
}

// An ending signal that comes during a notice after which the PC stays on (a session's
// program whose caller went away) is not lost: once that notice is over, the PC raises the
// signal's own notice and ends by it.
TEST(LiveHostPowerOff, ASignalDuringANoticeThePcOutlivesEndsItAfterwards) {
    int master = -1, slave = -1, report[2];
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(pipe(report), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(master);
        close(report[0]);
        int status = 9;
        try {
            Terminal t(slave, slave);
            LiveHost h(t, "xterm-256color");
            t.enterRaw();
            Machine m;
            initBiosData(m, 25);
            m.setHost(&h);
            m.addEntry(
                "test", Far(0x0000, 0x3000),
                [&](Machine& mm, Regs& r) {
                    char al = char(r.al());
                    ssize_t n = write(report[1], &al, 1);
                    (void)n;
                    // The hook runs for both notices. The first, CallerGone, raises SIGTERM and
                    // idles inside the hook; the second, Terminated, only reports its byte and
                    // returns here, or it would raise the signal again.
                    if (r.al() != uint8_t(PowerOffReason::CallerGone)) return;
                    raise(SIGTERM);
                    mm.idle();  // the signal arrives while this hook runs
                },
                Segment());
            m.setVector(kPowerOffVector, Far(0x0000, 0x3000));
            raisePowerOff(m, PowerOffReason::CallerGone, false);
            // Reached only if raisePowerOff returns. The catch turns 7 into 0 or 8, so a
            // HostSignalled that cuts the first notice short leaves 9 and fails the test.
            status = 7;  // the notice is over and the PC still runs
            h.idle(m, {});
        } catch (const HostSignalled& e) {
            if (status == 7) status = e.signal == SIGTERM ? 0 : 8;
        }
        _exit(status);
    }
    close(slave);
    close(report[1]);
    std::string seen;
    char c;
    // One byte comes for each notice, possibly at different times, so they are read singly with up
    // to five seconds for each.
    pollfd p{report[0], POLLIN, 0};
    while (seen.size() < 2 && poll(&p, 1, 5000) > 0 && read(report[0], &c, 1) == 1) seen += c;
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(seen, std::string({char(PowerOffReason::CallerGone), char(PowerOffReason::Terminated)}));
    close(report[0]);
    close(master);
}

// Mouse reports are asked from the terminal only while a PC program uses the mouse.
TEST_F(PtyTest, MouseReportsOnlyWhileAProgramUsesTheMouse) {
    Terminal t(slave, slave);
    LiveHost h(t, "xterm-256color");
    t.enterRaw();
    Machine m;
    std::string error;
    // The steps below call INT 33h, so this test boots the PC instead of setting up the BIOS data
    // alone.
    boot(m, *Settings::fromEnvironment(error, [](const char*) -> const char* { return nullptr; }));
    m.setHost(&h);
    m.setLiveClock(true);  // each idle wakes by the next tick at the latest
    h.screenTaken(m);
    h.idle(m, {});
    EXPECT_EQ(readAll(master).find("\x1b[?1000h"), std::string::npos) << "no program uses the mouse";
    // Each step is one INT 33h call with AX as the function; CX matters for 0x000C, where it is
    // the event mask. Reports are wanted while the pointer is shown or a handler with a non-empty
    // mask is installed.
    struct Step {
        const char* what;
        uint16_t ax, cx;
        bool reports;
    } steps[] = {
        {"pointer shown", 0x0001, 0, true},
        {"pointer hidden", 0x0002, 0, false},
        {"event handler installed", 0x000C, 0x0002, true},
        {"driver reset", 0x0000, 0, false},
        {"handler with an empty mask", 0x000C, 0x0000, false},
    };
    bool was = false;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        Regs r;
        r.a = s.ax;
        r.c = s.cx;
        // ES:DX is the handler address for function 0x000C, here 2000:0100.
        r.d = 0x0100;
        r.es = 0x2000;
        m.interrupt(0x33, r);
        h.idle(m, {});
        std::string out = readAll(master);
        bool on = out.find("\x1b[?1000h\x1b[?1002h\x1b[?1006h") != std::string::npos;
        bool off = out.find("\x1b[?1006l\x1b[?1002l\x1b[?1000l") != std::string::npos;
        // The sequences may be written only when the state changes. Over the five steps that means
        // on, off, on, off and then neither, because the last step finds reports off and leaves
        // them off.
        EXPECT_EQ(on, s.reports && !was) << out;
        EXPECT_EQ(off, !s.reports && was) << out;
        was = s.reports;
    }
}

// Even a process killed outright leaves the terminal as it was found: its guardian puts back
// the modes, leaves the alternate screen and turns mouse reports off.
TEST_F(PtyTest, AfterSigkillTheGuardianGivesTheTerminalBack) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        // SIGKILL cannot be caught, so this child's destructors never run, and whatever restores
        // the terminal must come from another process.
        Terminal t(slave, slave);
        t.enterRaw();
        t.enterScreen();
        t.setMouseReports(true);
        (void)!write(ready[1], "r", 1);
        for (;;) pause();
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    std::string attach = readAll(master);
    EXPECT_NE(attach.find("\x1b[?1000h"), std::string::npos);
    termios raw{};
    tcgetattr(slave, &raw);
    // Without this check, a Terminal that never changed the modes would pass the comparison at the
    // end.
    EXPECT_FALSE(sameModes(before, raw)) << "the terminal was raw";

    kill(pid, SIGKILL);
    int st;
    waitpid(pid, &st, 0);
    std::string detach;
    termios after{};
    for (int i = 0; i < 200; ++i) {  // the guardian runs on its own: wait for it a while
        // Appended rather than replaced, since the detach output may be spread over several
        // rounds. A quiet round takes 50 ms in readAll, so 200 of them give the guardian about ten
        // seconds.
        detach += readAll(master);
        tcgetattr(slave, &after);
        if (sameModes(before, after) && detach.find("\x1b[?1049l") != std::string::npos) break;
    }
    EXPECT_TRUE(sameModes(before, after)) << "terminal modes restored";
    EXPECT_NE(detach.find("\x1b[?1049l"), std::string::npos) << "the alternate screen is left";
    EXPECT_NE(detach.find("\x1b[?1000l"), std::string::npos) << "mouse reports are off";
}

TEST(LiveHostPipe, ConsoleTextGoesIntoAPipeAndTheScreenIsNotTaken) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    {
        Terminal t(in[0], out[1]);
        LiveHost h(t, "xterm");
        t.enterRaw();
        Machine m;
        initBiosData(m, 25);
        for (char c : std::string("usage: x\r\n")) h.teletype(m, uint8_t(c));
        h.screenTaken(m);
        // With a pipe as output there is no screen to take over, so the host must stay with
        // console text after screenTaken.
        EXPECT_FALSE(h.showingScreen());
        h.flush();
    }
    close(out[1]);
    // The comparison covers the whole output, so it also shows that raw mode, the screen request
    // and the destructors put no escape sequence into the pipe.
    EXPECT_EQ(readAll(out[0]), "usage: x\n");
    close(out[0]);
    close(in[0]);
    close(in[1]);
}

}  // namespace
}  // namespace pc::host
