#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <future>

#include "pc/boot.h"
#include "pc/dos/file_system.h"
#include "pc/dos/program.h"
#include "pc/host/session.h"
#include "pc/host/session_service.h"

namespace pc::host {
namespace {

// A DOS program that prints its command tail through DOS, scribbles on the screen and
// ends with exit code 42.
class EchoProgram : public dos::Program {
public:
    int main(Machine& m, dos::ProgramContext& ctx) override {
        Regs r = ahRegs(0x19);
        m.interrupt(0x21, r);
        std::string cwd = std::string(1, char('A' + r.al())) + ":\\";
        r = ahRegs(0x47);
        r.d = 0;
        r.ds = ctx.psp.value;
        r.si = 0x100;
        m.interrupt(0x21, r);
        cwd += m.mem().readString(Far(0x100, ctx.psp.value), 64);
        for (char c : "tail=[" + ctx.commandTail + "] cwd=" + cwd + "\r\n") {
            Regs r = ahRegs(0x02);
            r.d = uint8_t(c);
            m.interrupt(0x21, r);
        }
        m.mem().write16(Far(0, 0xB800), 0x4F21);
        return 42;
    }
};

class SessionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto s = Settings::fromEnvironment(error, [](const char*) -> const char* { return nullptr; });
        ASSERT_TRUE(s) << error;
        boot(m, *s);
        m.component<dos::ProgramRegistry>().add("ECHOTEST.EXE", [] { return std::make_unique<EchoProgram>(); });
        char tmpl[] = "/tmp/vpc-svc-XXXXXX";
        dir = mkdtemp(tmpl);
        std::ofstream(dir + "/echotest") << "#!/bin/sh\n";
        std::filesystem::permissions(dir + "/echotest", std::filesystem::perms::owner_all);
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

TEST_F(SessionServiceTest, RequestsThatCannotRunAreErrors) {
    struct Case {
        const char* what;
        SessionRequest request;
        std::string message;
    };
    SessionRequest unknown{SessionRequest::Kind::Run, dir + "/nothing", dir, {}};
    SessionRequest longTail{SessionRequest::Kind::Run, dir + "/echotest", dir, {std::string(130, 'a')}};
    const Case cases[] = {
        {"a program the PC does not have", unknown, "cannot run "},
        {"a command line DOS cannot hold", longTail, "the command line is longer than DOS allows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output, error;
        EXPECT_FALSE(roundTrip(c.request, output, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(SessionServiceTest, MemoryMapOfTheSessionsPc) {
    SessionRequest r{SessionRequest::Kind::Memory, "", dir, {}};
    std::string output, error;
    auto rc = roundTrip(r, output, error);
    ASSERT_TRUE(rc) << error;
    EXPECT_EQ(*rc, 0);
    EXPECT_NE(output.find("Conventional memory:"), std::string::npos) << output;
    EXPECT_NE(output.find("256 pages of 16K, 0 in use"), std::string::npos) << output;
}

}  // namespace
}  // namespace pc::host
