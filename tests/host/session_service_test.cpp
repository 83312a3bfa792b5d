#include <gtest/gtest.h>

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include "pc/boot.h"
#include "pc/dos/dos_data.h"
#include "pc/dos/exec.h"
#include "pc/dos/file_system.h"
#include "pc/dos/memory_map.h"
#include "pc/dos/process.h"
#include "pc/dos/program.h"
#include "pc/host/pc_escape.h"
#include "pc/host/programs.h"
#include "pc/host/session.h"
#include "pc/host/session_service.h"
#include "pc/host/session_wire.h"
#include "pc/power_off.h"
#include "pc/vector_hook.h"
#include "program_files.h"

namespace pc::host {
namespace {

// A DOS program that prints its command tail through DOS, scribbles on the screen and
// ends with exit code 42.
class EchoProgram : public dos::Program {
public:
    // Asks DOS for the drive and directory instead of using `ctx`, so the output shows the state
    // that DOS calls really see.
    int main(Machine& m, dos::ProgramContext& ctx) override {
        Regs r = ahRegs(0x19);
        m.interrupt(0x21, r);
        // Function 19h returns the drive in AL counting from 0 for A, so 2 becomes "C:\". Function
        // 47h leaves out the drive and the leading backslash, which is why they are added here.
        std::string cwd = std::string(1, char('A' + r.al())) + ":\\";
        r = ahRegs(0x47);
        r.d = 0;
        r.ds = ctx.psp.value;
        // The PSP takes the first 100h bytes of the segment, so the 64-byte buffer that function
        // 47h fills starts right behind it.
        r.si = 0x100;
        m.interrupt(0x21, r);
        cwd += m.mem().readString(Far(0x100, ctx.psp.value), 64);
        for (char c : "tail=[" + ctx.commandTail + "] cwd=" + cwd + "\r\n") {
            // The registers are set up again for each character, since a DOS call may change them.
            Regs r = ahRegs(0x02);
            r.d = uint8_t(c);
            m.interrupt(0x21, r);
        }
        // Character 21h with attribute 4Fh in the top left cell, which the test later expects to
        // have been replaced by the foreground's own cell.
        m.mem().write16(Far(0, 0xB800), 0x4F21);
        return 42;
    }
};

// What a program's power-off hook was told.
struct NoticeSeen {
    int notices = 0;
    uint8_t al = 0, bl = 0;
    // Clock ticks between entering and leaving the hook: 0 when it answers at once.
    uint64_t ticksInHook = 0;
};

// A program that hooks the power-off notice (its hook and record in its own block) and then
// waits for keys for good, as an editor does. Its hook answers at once, or never.
class WaitingProgram : public dos::Program {
public:
    // Only a reference to `seen` is kept, so it must outlive the program.
    WaitingProgram(NoticeSeen& seen, bool answers) : seen_(seen), answers_(answers) {}
    int main(Machine& m, dos::ProgramContext& ctx) override {
        // The first paragraph behind the PSP. The hook record lies at its offset 0 and the entry
        // point at 10h, both inside the program's block, so a vector still pointing here after the
        // program ends would point into freed memory.
        Segment own(uint16_t(ctx.psp.value + dos::kPspParagraphs));
        Far record(0, own.value), at(0x10, own.value);
        CodeRef code = m.code().add("waiting program", [this, record](Machine& mm, Regs& r) {
            ++seen_.notices;
            seen_.al = r.al();
            seen_.bl = r.bl();
            uint64_t start = mm.clockTicks();
            // With `answers_` false the loop below has no exit of its own, and the hook is left
            // only by unwinding out of idle(). A destructor records the ticks on that path too,
            // where a statement after the loop would not run.
            struct Count {
                Machine& mm;
                uint64_t start, &out;
                ~Count() { out = mm.clockTicks() - start; }
            } count{mm, start, seen_.ticksInHook};
            while (!answers_) mm.idle();
            mm.mem().at<VectorHook>(record).chain(mm, r);
        });
        // A local of main, so its destructor runs when the endless wait below is unwound.
        ScopedVectorHook hook(m, record, kPowerOffVector, at, code);
        for (;;) m.idleForInput();
    }

private:
    NoticeSeen& seen_;
    bool answers_;
};

class SessionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto s = Settings::fromEnvironment(error, [](const char*) -> const char* { return nullptr; });
        ASSERT_TRUE(s) << error;
        boot(m, *s);
        m.component<dos::ProgramRegistry>().addProgram(
            "ECHOTEST", [](const dos::ProgramImage&) { return std::make_unique<EchoProgram>(); });
        char tmpl[] = "/tmp/vpc-svc-XXXXXX";
        dir = mkdtemp(tmpl);
        // Host executables of this system, as the PC's loader recognises them.
        const dos::ProgramIdBlock ids[] = {dos::programIdBlock("ECHOTEST"), dos::programIdBlock("WAITTEST")};
        const char* names[] = {"echotest", "waittest"};
        for (size_t i = 0; i < 2; ++i) {
            std::vector<uint8_t> id;
            test_programs::append(id, ids[i]);
            test_programs::writeFile(dir + "/" + names[i], test_programs::elfWithData(id));
        }
        out = memfd_create("out", MFD_CLOEXEC);
    }
    void TearDown() override {
        ::close(out);
        std::filesystem::remove_all(dir);
    }
    // Sends `r` from another thread and serves it on the machine; returns the requester's
    // result and output.
    std::optional<int> roundTrip(const SessionRequest& r, std::string& output, std::string& error) {
        SessionServer server;
        auto result = std::async(std::launch::async, [&] { return runInSession(server.path(), r, out, error); });
        SessionService service(server);
        std::vector<int> fds;
        service.fds(fds);
        EXPECT_EQ(fds, std::vector<int>{server.fd()});
        for (int i = 0; i < 500 && result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; ++i)
            service.serve(m);
        auto rc = result.get();
        output.clear();
        char buf[4096];
        ssize_t n;
        lseek(out, 0, SEEK_SET);
        while ((n = ::read(out, buf, sizeof buf)) > 0) output.append(buf, size_t(n));
        return rc;
    }
    Machine m;
    std::string dir;
    int out = -1;
};

TEST_F(SessionServiceTest, ProgramRunsInThePcWithItsOutputAndExitCode) {
    // A light grey 'A' on black marks the foreground's screen in the very cell that EchoProgram
    // overwrites.
    m.mem().write16(Far(0, 0xB800), 0x0741);
    SessionRequest r;
    r.program = dir + "/echotest";
    r.cwd = dir;
    r.args = {"/U", "two words"};
    std::string output, error;
    auto rc = roundTrip(r, output, error);
    ASSERT_TRUE(rc) << error;
    EXPECT_EQ(*rc, 42);
    auto dosDir = dos::dosPathOfHost(m, dir);
    ASSERT_TRUE(dosDir);
    EXPECT_EQ(output, "tail=[ /U \"two words\"] cwd=" + *dosDir + "\n")
        << "the program runs in the requester's directory";
    EXPECT_EQ(m.mem().read16(Far(0, 0xB800)), 0x0741) << "the foreground's screen comes back";
}

// A requester that goes away (killed: its socket closes) while its program runs: the
// program's hooks get the power-off notice with reason CallerGone and no terminal, within
// the usual two seconds, then the program ends as a break ends one and the PC goes on.
TEST_F(SessionServiceTest, AProgramWhoseRequesterWentAwayIsEnded) {
    struct Case {
        const char* what;
        bool answers;
        int waitsFirst;   // the program's waits before the requester goes
        bool poppedOver;  // it goes while another program has made itself the current one
        uint64_t ticksInHook;
    };
    const Case cases[] = {
        {"gone before the program waits", true, 0, false, 0},
        {"gone while the program waits", true, 3, false, 0},
        {"a hook that never answers is cut off", false, 0, false, kPowerOffTicks},
        {"gone during a pop-up: ended once the program waits again", true, 2, true, 0},
    };
    const Far noticeVector = m.vector(kPowerOffVector);
    const uint32_t freeBefore = dos::memoryMap(m).largestFreeBytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeSeen seen;
        m.component<dos::ProgramRegistry>().addProgram(
            "WAITTEST", [&](const dos::ProgramImage&) { return std::make_unique<WaitingProgram>(seen, c.answers); });
        SessionServer server;
        int requester = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, server.path().c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::connect(requester, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        SessionRequest r{SessionRequest::Kind::Run, dir + "/waittest", dir, {}};
        ASSERT_TRUE(wire::send(requester, wire::Frame::Request, wire::encode(r)));
        auto goAway = [&] { ::close(requester); };
        int noticesDuringPopup = -1;
        if (c.waitsFirst == 0) goAway();
        for (int i = 1; i < c.waitsFirst; ++i) m.script().ticks(1);
        if (c.poppedOver) {
            m.script().call([&](Machine& mm) {
                Segment program = dos::currentPsp(mm);
                Regs set = ahRegs(0x50);
                set.b = dos::dosData(mm).vars.rootPsp;
                mm.interrupt(0x21, set);
                goAway();
                for (int i = 0; i < 3; ++i) mm.idle();
                noticesDuringPopup = seen.notices;
                set.b = program.value;
                mm.interrupt(0x21, set);
            });
        } else if (c.waitsFirst > 0) {
            m.script().call([&](Machine&) { goAway(); });
        }
        for (int i = 0; i < 60; ++i) m.script().ticks(1);

        SessionService service(server);
        service.serve(m);
        m.script().clear();
        EXPECT_EQ(seen.notices, 1);
        EXPECT_EQ(seen.al, uint8_t(PowerOffReason::CallerGone));
        EXPECT_EQ(seen.bl & kPowerOffTerminal, 0) << "nobody to ask";
        EXPECT_EQ(seen.ticksInHook, c.ticksInHook);
        if (c.poppedOver) { EXPECT_EQ(noticesDuringPopup, 0) << "nothing while the other program runs"; }
        Regs code = ahRegs(0x4D);
        m.interrupt(0x21, code);
        EXPECT_EQ(code.ax(), 0x0100) << "ended as a break ends a program";
        EXPECT_TRUE(dos::runningPrograms(m).empty());
        EXPECT_EQ(dos::currentPsp(m), Segment(dos::dosData(m).vars.rootPsp));
        EXPECT_EQ(m.vector(kPowerOffVector), noticeVector) << "the hook into freed memory is gone";
        EXPECT_EQ(dos::memoryMap(m).largestFreeBytes, freeBefore);
        EXPECT_FALSE(m.inPowerOffNotice());
    }
    // The session's PC goes on serving.
    SessionRequest echo{SessionRequest::Kind::Run, dir + "/echotest", dir, {}};
    std::string output, error;
    auto rc = roundTrip(echo, output, error);
    ASSERT_TRUE(rc) << error;
    EXPECT_EQ(*rc, 42);
}

// Waits on the descriptors it is given, as the live host does, without a terminal.
struct PollingHost : Host {
    // The 20 ms limit gives control back to the caller even when no descriptor becomes readable.
    void idle(Machine&, std::span<const int> fds) override {
        std::vector<pollfd> p;
        for (int fd : fds) p.push_back({fd, POLLIN, 0});
        ::poll(p.data(), nfds_t(p.size()), 20);
    }
};

// The shell ending is the PC's end with a terminal still there to ask: one notice, with the
// terminal flag, then the PC gone (function 02h), and the session returns the shell's status.
TEST_F(SessionServiceTest, TheShellEndingRaisesTheNoticeWithATerminal) {
    PollingHost host;
    m.setHost(&host);
    const std::string shell = dir + "/shell";
    std::ofstream(shell) << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
    std::vector<std::pair<uint8_t, uint8_t>> notices;  // AL, BL
    int gone = 0;
    m.addEntry(
        "test", Far(0x0000, 0x3000),
        [&](Machine&, Regs& r) {
            if (r.ah() == kPowerOffGone) ++gone;
            else notices.emplace_back(r.al(), r.bl());
        },
        Segment());
    m.setVector(kPowerOffVector, Far(0x0000, 0x3000));
    EXPECT_EQ(runShellSession(m, shell), 3);
    m.setHost(nullptr);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, uint8_t(PowerOffReason::ShellEnded));
    EXPECT_EQ(notices[0].second & kPowerOffTerminal, kPowerOffTerminal);
    EXPECT_EQ(gone, 1) << "then the PC is gone";
}

TEST_F(SessionServiceTest, RequestsThatCannotRunAreErrors) {
    struct Case {
        const char* what;
        SessionRequest request;
        // Looked for as a part of the error, so the text may go on, for instance with a name.
        std::string message;
    };
    SessionRequest unknown{SessionRequest::Kind::Run, dir + "/nothing", dir, {}};
    // DOS keeps the command tail in 128 bytes of the PSP, together with its length byte and
    // closing CR, so 130 characters cannot fit.
    SessionRequest longTail{SessionRequest::Kind::Run, dir + "/echotest", dir, {std::string(130, 'a')}};
    const Case cases[] = {
        {"a program the PC does not have", unknown, "cannot run "},
        {"a command line DOS cannot hold", longTail, "the command line is longer than DOS allows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output, error;
        // An empty result means that the request failed; a program that ran gives a value,
        // whatever its exit code.
        EXPECT_FALSE(roundTrip(c.request, output, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// `vpc keys` typed in a session: the viewer runs in the session's PC and sees the keys as
// that PC's keyboard gives them, the ones typed with the PC escape key included.
TEST_F(SessionServiceTest, KeyViewerRunsOnTheSessionsOwnKeyboard) {
    std::string error;
    auto s = Settings::fromEnvironment(error, [](const char*) -> const char* { return nullptr; });
    ASSERT_TRUE(s) << error;
    registerHostPrograms(m, *s);
    PcEscape escape;
    std::vector<uint8_t> scan;
    // Ctrl+] b (Ctrl+Break), Ctrl+] n (Num Lock: the viewer shows its make code with the key
    // after it), a, Esc, Esc, as the session's host passes them.
    const KeyPress ctrlBracket{0x1B, false, mods::Ctrl};
    for (char letter : {'b', 'n'}) {
        ASSERT_EQ(escape.take(ctrlBracket, scan), PcEscape::Action::Swallow);
        ASSERT_EQ(escape.take(*asciiKey(char32_t(letter)), scan), PcEscape::Action::Scan);
        m.script().call([scan](Machine& m) { m.queueScanBytes(scan); });
    }
    m.script().key(KeyPress{0x1E, false, 0});
    m.script().key(KeyPress{0x01, false, 0});
    m.script().key(KeyPress{0x01, false, 0});
    SessionRequest r{SessionRequest::Kind::Keys, "", dir, {}};
    std::string output;
    auto rc = roundTrip(r, output, error);
    ASSERT_TRUE(rc) << error;
    EXPECT_EQ(*rc, 0);
    EXPECT_NE(output.find("Ctrl+] and then"), std::string::npos) << output;
    EXPECT_NE(output.find("make E0 46    shift 04   key word 0000\n"), std::string::npos) << output;
    EXPECT_NE(output.find("make 45 1E    shift 20   key word 1E61\n"), std::string::npos) << output;
    EXPECT_NE(output.find("make 01       shift 20   key word 011B\n"), std::string::npos) << output;
}

TEST_F(SessionServiceTest, MemoryMapOfTheSessionsPc) {
    SessionRequest r{SessionRequest::Kind::Memory, "", dir, {}};
    std::string output, error;
    auto rc = roundTrip(r, output, error);
    ASSERT_TRUE(rc) << error;
    EXPECT_EQ(*rc, 0);
    EXPECT_NE(output.find("Conventional memory:"), std::string::npos) << output;
    // 256 pages of 16K are 4 MB of expanded memory.
    EXPECT_NE(output.find("256 pages of 16K, 0 in use"), std::string::npos) << output;
}

}  // namespace
}  // namespace pc::host
