/*
 * Tests printing through INT 17h to host destinations, which are either files or shell commands
 * marked by a leading bar. Each test boots a machine with three destinations, sends bytes and
 * checks both the status in AH and what reached the host. Destroying the machine acts as power-off
 * and ends the commands, so output of a command is read after that. Files live in a temporary
 * directory made for each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pc/boot.h"
#include "pc/drivers/printer.h"

namespace pc::drivers {
namespace {

// Reads in binary so that CR LF pairs compare unchanged. A file that cannot be opened gives an
// empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "lptXXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // The machine goes first, so that its commands have ended before their directory is
        // deleted.
        m.reset();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void bootWith(std::array<std::string, 3> lpt) {
        m = std::make_unique<Machine>();
        Settings s;
        s.lpt = std::move(lpt);
        boot(*m, s);
    }
    // AH selects the function, AL carries the byte and DX the port, counted from 0, so port 0 is
    // LPT1.
    uint8_t int17(uint8_t ah, uint8_t al, uint16_t port) {
        Regs r = ahRegs(ah, al);
        r.d = port;
        m->interrupt(0x17, r);
        return r.ah();
    }
    // Returns the status of the last byte only; an empty text sends nothing and gives 0.
    uint8_t print(const std::string& text, uint16_t port = 0) {
        uint8_t st = 0;
        for (char c : text) st = int17(0x00, uint8_t(c), port);
        return st;
    }
    std::string dir;
    std::unique_ptr<Machine> m;
};

TEST_F(PrinterTest, Int17AppendsToAFileDestination) {
    std::string file = dir + "/lpt1.prn";
    { std::ofstream(file) << "earlier\n"; }
    bootWith({file, "", ""});
    EXPECT_EQ(int17(0x02, 0, 0), lptStatus::Ready);
    EXPECT_EQ(int17(0x01, 0, 0), lptStatus::Ready);
    EXPECT_EQ(print("line one\r\n"), lptStatus::Ready);
    // The literal is split because E is a hex digit and would otherwise become part of the \x1B
    // escape.
    EXPECT_EQ(print("\x1B"
                    "E tail"),
              lptStatus::Ready);
    EXPECT_EQ(readFile(file),
              "earlier\nline one\r\n\x1B"
              "E tail")
        << "every byte is out at once";
}

TEST_F(PrinterTest, CommandDestinationGetsTheBytesThroughAPipe) {
    std::string out = dir + "/piped.txt";
    bootWith({"", "|cat > '" + out + "'", ""});
    EXPECT_EQ(print("to the second port\n", 1), lptStatus::Ready);
    EXPECT_EQ(print("no newline", 1), lptStatus::Ready);
    m.reset();  // power-off closes the pipe and waits for the command
    EXPECT_EQ(readFile(out), "to the second port\nno newline");
}

TEST_F(PrinterTest, CommandStartsWithDefaultSignals) {
    std::string out = dir + "/status";
    bootWith({"|grep SigIgn /proc/self/status > '" + out + "'; cat > /dev/null", "", ""});
    // An ignored signal stays ignored across exec, so the command sees the default only if the
    // driver restores it for the child.
    auto old = std::signal(SIGPIPE, SIG_IGN);  // as the PC's process has it
    EXPECT_EQ(print("x"), lptStatus::Ready);
    m.reset();
    std::signal(SIGPIPE, old);
    std::string status = readFile(out);
    ASSERT_EQ(status.rfind("SigIgn:", 0), 0u) << status;
    // Bit n - 1 stands for signal n. SIGPIPE is 13 on Linux, so its bit is 1000h. The number
    // starts after the 7 characters of "SigIgn:".
    unsigned long long ignored = std::stoull(status.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE is not ignored by the command";
}

TEST_F(PrinterTest, PortsWithoutAPrinterAndFaultyDestinations) {
    bootWith({dir, "", "|exit 0"});  // LPT1 names a directory; LPT3's command reads nothing
    struct Case {
        const char* what;
        uint16_t port;
        uint8_t status;
    };
    for (const Case& c : {Case{"no destination", 1, lptStatus::NoPrinter},
                          Case{"port number 3 does not exist", 3, lptStatus::NoPrinter},
                          Case{"port number 0xFFFF", 0xFFFF, lptStatus::NoPrinter},
                          Case{"a fresh command port", 2, lptStatus::Ready}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(int17(0x02, 0, c.port), c.status);
        uint8_t st = int17(0x00, 'x', c.port);
        if (c.status == lptStatus::NoPrinter) {
            EXPECT_TRUE(printerFailed(st));
            EXPECT_EQ(printerCriticalError(st), 0x09) << "DOS reports out of paper";
        }
    }
    uint8_t st = int17(0x00, 'x', 0);
    EXPECT_TRUE(printerFailed(st)) << "a directory cannot be printed to";
    EXPECT_EQ(printerCriticalError(st), 0x0A);
    EXPECT_TRUE(st & lptStatus::IoError);
    EXPECT_EQ(int17(0x02, 0, 0) & lptStatus::IoError, lptStatus::IoError) << "the fault stays";

    // A command that has gone: writes fail once the pipe is closed, and the PC survives.
    bool failed = false;
    // The first writes may succeed while the command is still exiting or the pipe still takes
    // bytes, so it keeps printing until one fails. The limit ends the test if none does.
    for (int i = 0; i < 20000 && !failed; ++i) failed = printerFailed(print("0123456789abcdef\n", 2));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(int17(0x02, 0, 2) & lptStatus::IoError);
}

// A command that never reads: once the pipe is full the printer is "not ready" (time-out,
// no fault) instead of hanging the PC, and power-off ends the command.
TEST_F(PrinterTest, ACommandThatTakesNoBytesIsNotReady) {
    std::string pidFile = dir + "/pid";
    // exec keeps the process number that echo wrote, so the file names the sleeping process
    // itself.
    bootWith({"|echo $$ > '" + pidFile + "'; exec sleep 600", "", ""});
    uint8_t st = lptStatus::Ready;
    int sent = 0;
    // The limit of 1 MiB is far above a pipe's usual capacity, so a driver that never reports a
    // full pipe fails the test instead of looping forever.
    while (!printerFailed(st) && sent < 1 << 20) {
        st = int17(0x00, 'x', 0);
        ++sent;
    }
    EXPECT_EQ(st & lptStatus::TimeOut, lptStatus::TimeOut);
    EXPECT_EQ(printerCriticalError(st), 0x02) << "DOS reports not ready";
    EXPECT_EQ(int17(0x02, 0, 0), lptStatus::Ready) << "not a fault: the byte can be sent again";
    EXPECT_TRUE(printerFailed(int17(0x00, 'x', 0))) << "and is not ready again while nothing reads";
    pid_t pid = std::stoi(readFile(pidFile));
    m.reset();  // power-off: the command is ended, not waited for
    // Signal 0 only asks whether the process exists. An ended child that was not waited for would
    // still count, so power-off must also collect it.
    EXPECT_NE(kill(pid, 0), 0) << "the command is gone";
}

TEST_F(PrinterTest, InitClearsAFaultOnceTheDestinationWorks) {
    std::string sub = dir + "/later";
    // The directory does not exist yet, so the file cannot be created.
    bootWith({sub + "/lpt1.prn", "", ""});
    EXPECT_TRUE(printerFailed(print("lost\n")));
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    EXPECT_TRUE(printerFailed(print("x"))) << "no retry until the port is initialised";
    EXPECT_EQ(int17(0x01, 0, 0), lptStatus::Ready);
    EXPECT_EQ(print("kept\n"), lptStatus::Ready);
    // Neither "lost" nor "x" appears: bytes refused during the fault are not kept for later.
    EXPECT_EQ(readFile(sub + "/lpt1.prn"), "kept\n");
}

TEST_F(PrinterTest, SlowPrinterTakesTicksWithInterruptsEnabled) {
    bootWith({dir + "/slow.prn", "", ""});
    int ticks = 0;
    m->addEntry(
        "test", Far(0, 0x5000),
        [&](Machine& mm, Regs&) {
            // The end of interrupt is needed for the next tick to arrive; without it the count
            // would stay at 1.
            ++ticks;
            mm.out(0x20, 0x20);
        },
        Segment());
    m->setVector(0x08, Far(0, 0x5000));
    // One byte now keeps the printer busy for three ticks. They can arrive only if the driver
    // enables interrupts while it waits inside INT 17h.
    m->component<PrinterPorts>().setBusyTicks(3);
    EXPECT_EQ(int17(0x00, 'a', 0), lptStatus::Ready);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(m->interruptsEnabled());
}

}  // namespace
}  // namespace pc::drivers
